#pragma once
// One bar of the player's status panel (health, hunger, energy): a filled image showing the share
// of the stat, and a "LOW" warning animation while the stat is exhausted. While the animator
// plays its "Low" state the bar's background pulses toward `flash_color` in step with the state's
// loop and the `warning` label blinks; both return to rest when the warning ends.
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
  // How the warning shows (optional): the image that pulses, its warning colour, and a label
  // (a Text entity, hidden at rest) that blinks.
  wk::Ref<wk::Image> flash;
  wk::Color flash_color{0.85f, 0.12f, 0.1f, 0.95f};
  wk::EntityRef warning;

  static void Describe(wk::TypeBuilder<Indicator>& t);
  void Start() override;
  void Update() override;

  float Value() const { return value; }
  void Value(float v);
  bool Panic() const { return panic; }
  // Touches the animation only when the warning actually changes.
  void Panic(bool on);

 private:
  wk::Color rest_color_{0, 0, 0, 0.5f};
  bool showing_ = false;
};
