#pragma once
// The red flash over the screen when the player is hurt. Its animator belongs on the overlay
// entity itself: animation events reach the animator's own entity only, and nothing else hides
// the overlay at the end of "Flash" ("AE_Hide").
#include "platform/animation/AnimatorComponent.h"
#include "platform/scene/Component.h"

class DamagePopup : public wk::Component {
 public:
  // The animation controller with the state "Flash".
  wk::Ref<wk::Animator> anim;

  static void Describe(wk::TypeBuilder<DamagePopup>& t);
  void Show();
  // Animation event at the end of "Flash".
  void AE_Hide();

 private:
  bool reported_ = false;
};
