/*
 * Keeps a slider's value inside its bounds and converts it to and from a 0..1 position. Both
 * setters go through Constrain, but only set_value raises the event.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace wk {

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("value", &Slider::value)
      .Field("min_value", &Slider::min_value)
      .Field("max_value", &Slider::max_value)
      .Field("whole_numbers", &Slider::whole_numbers)
      .Field("interactable", &Slider::interactable)
      .Field("direction", &Slider::direction)
      .Field("fill_rect", &Slider::fill_rect)
      .Field("handle_rect", &Slider::handle_rect)
      .Method("set_value", &Slider::set_value);
}

float Slider::Constrain(float v) const {
  if (!(v == v)) v = min_value;
  // The bounds may be given in either order; std::clamp needs the lower one first.
  const float lo = std::min(min_value, max_value);
  const float hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  return v;
}

void Slider::set_value(float v) {
  v = Constrain(v);
  if (v == value) return;
  value = v;
  onValueChanged.Raise(value);
}

void Slider::SetValueWithoutNotify(float v) {
  value = Constrain(v);
}

float Slider::normalized_value() const {
  // Equal bounds would divide by zero.
  if (max_value == min_value) return 0;
  return Clamp01((value - min_value) / (max_value - min_value));
}

// Goes through set_value, so the result is rounded if needed and listeners hear of a change.
void Slider::set_normalized_value(float t) {
  set_value(min_value + (max_value - min_value) * Clamp01(t));
}

}  // namespace wk
