/*
 * Ties a slider's press and release to a flag and a recentring, and maps its 0..1 position to
 * -1..1. The subscriptions last from OnEnable to OnDisable.
 */
#include "player/HeightSlider.h"

#include <algorithm>

void HeightSlider::Describe(wk::TypeBuilder<HeightSlider>& t) {
  t.Field("slider", &HeightSlider::slider)
      .Field("interracting", &HeightSlider::interracting)
      .Method("OnPointerDown", &HeightSlider::OnPointerDown)
      .Method("OnPointerUp", &HeightSlider::OnPointerUp);
}

void HeightSlider::OnEnable() {
  if (wk::Slider* s = slider.Get()) {
    down_sub_ = s->onPointerDown.Subscribe([this] { OnPointerDown(); });
    up_sub_ = s->onPointerUp.Subscribe([this] { OnPointerUp(); });
  }
}

void HeightSlider::OnDisable() {
  down_sub_.Disconnect();
  up_sub_.Disconnect();
}

float HeightSlider::Value() const {
  const wk::Slider* s = slider.Get();
  // 0.75 reads as 0.5; a missing slider reads as 0, the same as a centred one.
  return s ? (s->value - 0.5f) * 2.0f : 0.0f;
}

void HeightSlider::Value(float v) {
  // Inverse of the getter: -1 gives 0 and 0 gives 0.5, while 3 would give 2 and is clamped to 1.
  if (wk::Slider* s = slider.Get()) s->set_value(std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f));
}

void HeightSlider::OnPointerDown() {
  interracting = true;
}

void HeightSlider::OnPointerUp() {
  interracting = false;
  Value(0.0f);
}
