#pragma once
// Flickers a set of lights (fires, lamps): every random wait of game seconds, each light takes its
// own random intensity. The first change comes only after the first wait. Its randomness is its
// own stream, seeded from the run's seed: a lamp added to a level never changes what the animals
// do.
#include <random>
#include <vector>

#include "platform/graphics/Light.h"
#include "platform/scene/Component.h"

class LightsBlink : public wk::Component {
 public:
  std::vector<wk::Ref<wk::Light>> lights;
  float maxIntensity = 3;
  float minIntensity = 1;
  float maxBlinkDelay = 0.3f;
  float minBlinkDelay = 0.1f;

  static void Describe(wk::TypeBuilder<LightsBlink>& t);
  void Start() override;

 private:
  wk::Routine BlinkRoutine();
  // A float in [a, b], both ends included; a when b < a.
  float Between(float a, float b);

  std::mt19937 rng_;
};
