#pragma once
// Flies one decorative bird around this entity: a constant angular step per physics step while its
// distance from the centre swings between the radii of the "RangeMin" and "RangeMax" spheres, at
// the centre's height, facing where it goes. Takes no part in anything else.
//
// The named children are read under the FIRST controller of the scene (`instance`): later
// controllers share its radii and fly their own birds around their own positions.
#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"

class FlyingNeutralController : public wk::Component {
 public:
  enum class Direction { CounterClockwise = 0, Clockwise = 1 };
  friend constexpr wk::EnumRange EnumRangeOf(Direction) { return {0, 1}; }

  static inline wk::Ref<FlyingNeutralController> instance;

  Direction FlyingDirection = Direction::CounterClockwise;
  wk::EntityRef Bird;
  float FlySpeed = 0.01f;      // units per physics step
  float RotationSpeed = 1.0f;  // degrees per physics step
  wk::Vec3 TargetPoint{0, 0, 0};
  bool isLeft = true;
  wk::Ref<wk::SphereCollider> RangeMin;
  wk::Ref<wk::SphereCollider> RangeMax;
  wk::Ref<wk::BoxCollider> HeightLimits;
  float CurrentAngle = 0;
  float CurrentDistanceFromCenter = 0;
  wk::Vec3 CurrentPosition{0, 0, 0};
  wk::Vec2 CurrentPositionXY{0, 0};
  wk::Vec3 LastPosition{0, 0, 0};

  static constexpr float kDegToRad = 0.017453292f;

  static void Describe(wk::TypeBuilder<FlyingNeutralController>& t);
  void Start() override;
  void FixedUpdate() override;

  float InnerRadius() const;
  float OuterRadius() const;
  static wk::Vec2 PointByAngle(float angle_degrees, float distance);

 private:
  void PlaceBird(float angle, float distance);
  bool ready_ = false;
};
