#pragma once
// The loading overlay: every scene change goes through LoadLevel, which raises the backdrop first.
#include <string>

#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class Loading : public wk::Component {
 public:
  wk::EntityRef Back;
  wk::Ref<wk::Slider> Progress;  // wired; our loads are quick and nothing fills it

  static void Describe(wk::TypeBuilder<Loading>& t);
  static Loading* Instance() { return instance.Get(); }
  // Shows the backdrop of Instance (when there is one), then asks for the scene in place of the
  // current one; the backdrop stays until the old scene is gone.
  static void LoadLevel(std::string LevelName);
  void LoadLevelHere(std::string LevelName) { LoadLevel(std::move(LevelName)); }

 private:
  static inline wk::StaticInstance<Loading> instance;
};
