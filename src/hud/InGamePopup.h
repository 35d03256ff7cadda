#pragma once
// A floating text in the world (damage, gold, food): rises, faces the camera, fades, and goes
// back to the pool under "Popup".
#include <string>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class InGamePopup : public wk::Component {
 public:
  wk::Ref<wk::TextMesh> text;
  float TTL = 2;
  float speed = 1;
  float fade_time = 1;
  wk::Color color{1, 1, 1, 1};
  float special_ttl = 0;

  static constexpr int kSortingOrder = 10;

  static void Describe(wk::TypeBuilder<InGamePopup>& t);
  // ttl 0: the popup's own TTL.
  void Show(wk::Vec3 point, wk::Color col, std::string val, float ttl);

 private:
  wk::Routine cr_Flash();
  // The camera it turns to, looked up again only once it is gone, off or no longer the main one:
  // a search walks every entity of the world and builds a list, each frame of each popup.
  wk::Entity* Camera();
  wk::EntityRef camera_;
};
