/*
 * Keeps real time, scaled game time and the physics clock in one shared record. BeginFrame
 * advances the first two; BeginFixedStep advances the physics clock and makes Delta and Now read
 * from it until EndFixedStep.
 */
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {
struct Clock {
  float delta = 0;
  float unscaled_delta = 0;
  double now = 0;
  double unscaled_now = 0;
  double fixed_now = 0;
  float scale = 1;
  int64_t frames = 0;
  bool in_fixed = false;
};
Clock& C() {
  static Clock clock;
  return clock;
}
}  // namespace

float Time::Delta() {
  return C().in_fixed ? kFixedStep : C().delta;
}
float Time::UnscaledDelta() {
  return C().unscaled_delta;
}
double Time::Now() {
  return C().in_fixed ? C().fixed_now : C().now;
}
double Time::UnscaledNow() {
  return C().unscaled_now;
}
float Time::Scale() {
  return C().scale;
}
void Time::SetScale(float scale) {
  // A negative or NaN scale would run time backwards; treat it as a pause.
  C().scale = (std::isfinite(scale) && scale > 0) ? scale : 0.0f;
}
int64_t Time::FrameCount() {
  return C().frames;
}
bool Time::InFixedStep() {
  return C().in_fixed;
}

void Time::BeginFrame(float real_delta) {
  Clock& c = C();
  // A NaN let through would stay in the running sums until Reset.
  if (!std::isfinite(real_delta) || real_delta < 0) real_delta = 0;
  c.unscaled_delta = real_delta;
  c.unscaled_now += real_delta;
  // The cap comes before the scale: 0.5 real seconds at scale 2 give about 0.667, while the
  // unscaled delta stays 0.5.
  c.delta = std::min(real_delta, kMaxFrame) * c.scale;
  c.now += c.delta;
  ++c.frames;
}

void Time::BeginFixedStep() {
  C().in_fixed = true;
  C().fixed_now += kFixedStep;
}
void Time::EndFixedStep() {
  C().in_fixed = false;
}
void Time::SkipFixedTime(double seconds) {
  if (seconds > 0) C().fixed_now += seconds;
}

void Time::Reset() {
  // This also returns the scale to 1.
  C() = Clock{};
}

}  // namespace wk
