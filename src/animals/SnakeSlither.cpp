/*
 * Start stores each body segment's rest offset and the foremost z among them. Update adds up the
 * ground covered plus an idle drift, and Sway turns that sum and a segment's distance behind the
 * front into a sideways offset.
 */
#include "animals/SnakeSlither.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

void SnakeSlither::Describe(wk::TypeBuilder<SnakeSlither>& t) {
  t.Field("amplitude", &SnakeSlither::amplitude)
      .Field("wavelength", &SnakeSlither::wavelength)
      .Field("idle_rate", &SnakeSlither::idle_rate);
}

void SnakeSlither::Start() {
  segments_.clear();
  head_z_ = 0;
  for (wk::Shape* s : entity().GetComponents<wk::Shape>()) {
    if (s->part == "body" || s->part.rfind("seg", 0) == 0) {
      segments_.push_back({s, s->offset});
      head_z_ = std::max(head_z_, s->offset.z);
    }
  }
  last_ = transform().position();
}

float SnakeSlither::Sway(float behind, float travelled) const {
  const float k = 6.2831853f / std::max(wavelength, 0.05f);
  // Still at the neck, full swing from a body length back.
  const float reach = std::clamp(behind / 0.8f, 0.0f, 1.0f);
  // With amplitude 0.2, a segment 0.4 behind has reach 0.5 and swings at most 0.1.
  return amplitude * reach * std::sin(k * (travelled + behind));
}

void SnakeSlither::Update() {
  const wk::Vec3 p = transform().position();
  const float step = glm::length(wk::Vec2(p.x - last_.x, p.z - last_.z));
  last_ = p;
  if (step < 2.0f) travelled_ += step;  // farther in one frame is a placement, not a crawl
  travelled_ += idle_rate * wavelength * wk::Time::Delta();
  // Dropping whole waves, say of 1.6 units, leaves the sine where it was and keeps the float fine
  // enough for small steps.
  if (travelled_ > 1e4f) travelled_ = std::fmod(travelled_, wavelength);
  for (Segment& s : segments_)
    if (wk::Shape* shape = s.shape.Get())
      shape->offset.x = s.base.x + Sway(head_z_ - s.base.z, travelled_);
}
