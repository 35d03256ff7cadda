#include "ambience/LightsBlink.h"

#include <cmath>

#include "platform/core/Random.h"

void LightsBlink::Describe(wk::TypeBuilder<LightsBlink>& t) {
  t.Field("lights", &LightsBlink::lights)
      .Field("maxIntensity", &LightsBlink::maxIntensity)
      .Field("minIntensity", &LightsBlink::minIntensity)
      .Field("maxBlinkDelay", &LightsBlink::maxBlinkDelay)
      .Field("minBlinkDelay", &LightsBlink::minBlinkDelay);
}

void LightsBlink::Start() {
  rng_.seed(uint32_t(wk::Random::CurrentSeed() * 2654435761u) ^ uint32_t(entity().instance_id()));
  StartRoutine("BlinkRoutine", BlinkRoutine());
}

float LightsBlink::Between(float a, float b) {
  if (!(b > a)) return a;
  // nextafter: the upper end is included, as the wait and the intensity may take it.
  return std::uniform_real_distribution<float>(a, std::nextafter(b, b + 1.0f))(rng_);
}

wk::Routine LightsBlink::BlinkRoutine() {
  for (;;) {
    if (!enabled()) co_return;
    // A wait of 0 or less would spin within a frame; it resumes on the next frame instead.
    co_await wk::WaitSeconds(Between(minBlinkDelay, maxBlinkDelay));
    for (const wk::Ref<wk::Light>& ref : lights)
      if (wk::Light* l = ref.Get()) l->set_intensity(Between(minIntensity, maxIntensity));
  }
}
