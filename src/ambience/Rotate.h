#pragma once
// Spins its entity about the vertical at 100 degrees per game second (a sign on a post). The start
// angles are kept; the y angle grows without wrapping.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class Rotate : public wk::Component {
 public:
  wk::Vec3 angle{0, 0, 0};

  static constexpr float kSpeed = 100.0f;

  static void Describe(wk::TypeBuilder<Rotate>& t);
  void Start() override;
  void Update() override;
};
