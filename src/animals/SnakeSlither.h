#pragma once
// The snake's crawl: a sideways wave runs down the body segments (the Shapes named "body" and
// "seg…" on this entity) as the snake moves over the ground, and a slow one while it lies still.
// Only the segments' offsets change; the figure's own posing (head, death roll) is untouched.
#include <vector>

#include "platform/graphics/Shape.h"
#include "platform/scene/Component.h"

class SnakeSlither : public wk::Component {
 public:
  float amplitude = 0.2f;   // units of sideways swing at the tail
  float wavelength = 1.6f;  // units of ground per wave
  float idle_rate = 0.25f;  // waves per second while still

  static void Describe(wk::TypeBuilder<SnakeSlither>& t);
  void Start() override;
  void Update() override;

  // Sideways offset of a segment `behind` units behind the head after `travelled` units.
  float Sway(float behind, float travelled) const;

 private:
  struct Segment {
    wk::Ref<wk::Shape> shape;
    wk::Vec3 base{0};
  };
  std::vector<Segment> segments_;
  float travelled_ = 0;
  float head_z_ = 0;
  wk::Vec3 last_{0};
};
