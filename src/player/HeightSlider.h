#pragma once
// The height control next to the stick: a slider that springs back to its middle when let go.
// Nothing moves the player by it yet.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class HeightSlider : public wk::Component {
 public:
  wk::Ref<wk::Slider> slider;
  bool interracting = false;

  static void Describe(wk::TypeBuilder<HeightSlider>& t);
  void OnEnable() override;
  void OnDisable() override;

  // -1..1 around the slider's middle.
  float Value() const;
  void Value(float v);
  bool Interracting() const { return interracting; }

  void OnPointerDown();
  void OnPointerUp();

 private:
  wk::Connection down_sub_;
  wk::Connection up_sub_;
};
