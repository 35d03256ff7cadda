#pragma once
// Two addresses kept for the whole run: the game's own page and a page of free games, opened by
// menu buttons. It survives scene loads; a later copy removes itself.
#include <string>

#include "platform/scene/Component.h"

class URLsManager : public wk::Component {
 public:
  std::string gameURL;
  std::string freeGamesURL;

  static URLsManager* instance() { return cInstance.Get(); }

  static void Describe(wk::TypeBuilder<URLsManager>& t);
  void Awake() override;

  void OpenGameURL();
  void OpenFreeGamesURL();

 private:
  static inline wk::Ref<URLsManager> cInstance;
};
