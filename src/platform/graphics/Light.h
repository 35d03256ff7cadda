#pragma once
// A light of the scene. A directional light is the sun: on an entity with an Environment its
// intensity is the Environment's sun intensity. A point light (a fire, a lamp) shows as the glow of
// the emissive shapes of its entity and children: their colour is scaled by the intensity over
// `reference_intensity`, from the colours they had when the light first changed them. (The renderer
// lights nothing with point lights yet; the glow is what a player sees.)
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Shape.h"
#include "platform/scene/Component.h"

namespace wk {

class Light : public Component {
 public:
  static constexpr int kDirectional = 0;
  static constexpr int kPoint = 1;
  // Glow colours are clamped to this factor of their authored colour.
  static constexpr float kMaxGlow = 1.6f;

  int kind = kPoint;
  float intensity = 1;
  Color color{1, 0.8f, 0.55f, 1};
  float range = 10;
  // The intensity at which the glow shows its authored colours.
  float reference_intensity = 2;

  static void Describe(TypeBuilder<Light>& t);
  void OnEnable() override;

  // Negative or non-finite values read as 0.
  void set_intensity(float value);

 private:
  void Apply();
  struct Glow {
    Ref<Shape> shape;
    Color authored;
  };
  std::vector<Glow> glow_;
  bool glow_found_ = false;
};

}  // namespace wk
