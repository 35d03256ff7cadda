#pragma once
// The red flash over the screen when the player is hurt.
#include "platform/scene/Component.h"

class DamagePopup : public wk::Component {
 public:
  // The entity with the animation controller that has the state "Flash".
  wk::EntityRef anim;

  static void Describe(wk::TypeBuilder<DamagePopup>& t);
  void Show();
  // Animation event at the end of "Flash".
  void AE_Hide();
};
