#pragma once
// One bar of the player's status panel (health, hunger, energy): a filled image showing the share
// of the stat, and a "LOW" warning animation while the stat is exhausted.
#include "platform/animation/AnimatorComponent.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class Indicator : public wk::Component {
 public:
  wk::Ref<wk::Image> fill;
  // Bool parameter "LOW": the warning animation.
  wk::Ref<wk::Animator> anim;
  float value = 0;
  bool panic = false;

  static void Describe(wk::TypeBuilder<Indicator>& t);

  float Value() const { return value; }
  void Value(float v);
  bool Panic() const { return panic; }
  // Touches the animation only when the warning actually changes.
  void Panic(bool on);
};
