#pragma once
// A value dragged along a bar, with optional fill and handle parts the layout places.
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace wk {

class Slider : public Component {
 public:
  static constexpr int kLeftToRight = 0;
  static constexpr int kRightToLeft = 1;
  static constexpr int kBottomToTop = 2;
  static constexpr int kTopToBottom = 3;

  float value = 0;
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  bool interactable = true;
  int direction = kLeftToRight;
  // Optional parts: the layout pass stretches the fill and places the handle along the value.
  Ref<RectTransform> fill_rect;
  Ref<RectTransform> handle_rect;

  Event<float> onValueChanged;
  // A press on the slider, and its release (or cancel).
  Event<> onPointerDown;
  Event<> onPointerUp;

  static void Describe(TypeBuilder<Slider>& t);

  // Clamps (and rounds with whole_numbers); raises onValueChanged when the value changes.
  void set_value(float v);
  // Sets without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  float normalized_value() const;
  void set_normalized_value(float t);
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

 private:
  float Constrain(float v) const;
};

}  // namespace wk
