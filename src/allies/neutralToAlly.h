#pragma once
// A scene helper that offers the ally button near neutral animals: its sphere trigger stays off
// while `timer` runs down, and an "ally", "neutral" or "misGiver" leaving it forgets what was met
// and hides the button. Its sprites and the rest of its references are scene data read by
// nothing here.
#include "platform/scene/Component.h"

class neutralToAlly : public wk::Component {
 public:
  wk::AssetRef herd_sprite;
  wk::AssetRef baby_sprite;
  wk::EntityRef btnGetAlly;
  wk::EntityRef ally;
  wk::EntityRef allyLover;
  wk::EntityRef misObj;
  wk::EntityRef hChild;
  wk::EntityRef textLvl;
  float timer = 0;
  wk::EntityRef parent;
  wk::EntityRef box;

  static void Describe(wk::TypeBuilder<neutralToAlly>& t);

  void Update() override;
  void OnTriggerExit(wk::Collider& other) override;
  // Bound to a scene button; does nothing.
  void GetOverHere() {}
};
