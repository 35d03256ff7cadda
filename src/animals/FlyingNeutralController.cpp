/*
 * Moves a bird in polar coordinates: each physics step changes its distance by FlySpeed and its
 * angle by RotationSpeed, and PlaceBird turns the two into a world position. Start has to find the
 * four named children first, since FixedUpdate does nothing until `ready_` is set. The radii are
 * read from the spheres at each use, so resizing a sphere changes the flight at once.
 */
#include "animals/FlyingNeutralController.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Random.h"

void FlyingNeutralController::Describe(wk::TypeBuilder<FlyingNeutralController>& t) {
  t.Field("FlyingDirection", &FlyingNeutralController::FlyingDirection)
      .Field("Bird", &FlyingNeutralController::Bird)
      .Field("FlySpeed", &FlyingNeutralController::FlySpeed)
      .Field("RotationSpeed", &FlyingNeutralController::RotationSpeed)
      .Field("isLeft", &FlyingNeutralController::isLeft);
}

float FlyingNeutralController::InnerRadius() const {
  const wk::SphereCollider* s = RangeMin.Get();
  return s ? s->radius : 0.0f;
}

float FlyingNeutralController::OuterRadius() const {
  const wk::SphereCollider* s = RangeMax.Get();
  return s ? s->radius : 0.0f;
}

// Degrees in, a point on the flat circle out: 90 at distance 5 gives about (0, 5).
wk::Vec2 FlyingNeutralController::PointByAngle(float angle_degrees, float distance) {
  const float a = angle_degrees * kDegToRad;
  return wk::Vec2(std::cos(a), std::sin(a)) * distance;
}

void FlyingNeutralController::Start() {
  if (!instance) instance = this;
  wk::Entity& centre = instance->entity();
  wk::Entity* target = centre.FindChild("TargetPoint");
  wk::Entity* min = centre.FindChild("RangeMin");
  wk::Entity* max = centre.FindChild("RangeMax");
  wk::Entity* limits = centre.FindChild("HeightLimits");
  if (!target || !min || !max || !limits) {
    wk::Log::Error("FlyingNeutralController \"" + entity().Path() +
                   "\": \"TargetPoint\", \"RangeMin\", \"RangeMax\" and \"HeightLimits\" must be "
                   "children of \"" +
                   centre.Path() + "\"");
    return;
  }
  TargetPoint = target->transform().position();
  RangeMin = min->GetComponent<wk::SphereCollider>();
  RangeMax = max->GetComponent<wk::SphereCollider>();
  HeightLimits = limits->GetComponent<wk::BoxCollider>();
  CurrentAngle = float(wk::Random::Range(0, 359));
  // With radii 5 and 12 the bird starts somewhere from 5 to 12 out.
  CurrentDistanceFromCenter =
      InnerRadius() + wk::Random::Range(0.0f, OuterRadius() - InnerRadius());
  PlaceBird(CurrentAngle, CurrentDistanceFromCenter);
  // PlaceBird has just filled LastPosition with the value from before the bird was placed; this
  // makes both positions equal at the start.
  LastPosition = CurrentPosition;
  ready_ = true;
}

void FlyingNeutralController::PlaceBird(float angle, float distance) {
  LastPosition = CurrentPosition;
  CurrentPositionXY = PointByAngle(angle, distance);
  // The second flat coordinate becomes world z; a y of 0 keeps the bird level with this entity.
  CurrentPosition = wk::Vec3(CurrentPositionXY.x, 0, CurrentPositionXY.y);
  wk::Entity* bird = Bird.Get();
  if (!bird) return;
  const wk::Vec3 to = transform().position() + CurrentPosition;
  wk::Transform& t = bird->transform();
  // Turned before it is moved, so it looks from the old place to the new one. A step of almost no
  // length gives no direction, and the old heading stays.
  if (glm::length(to - t.position()) > 1e-6f) t.LookAt(to);
  t.set_position(to);
}

void FlyingNeutralController::FixedUpdate() {
  if (!ready_) return;
  // The step that finds the limit reached only flips the direction. With an inner radius of 5 and
  // a speed of 0.01, 5.005 goes to 4.995, the next step turns, and the one after moves outwards.
  if (isLeft) {
    if (CurrentDistanceFromCenter > InnerRadius())
      CurrentDistanceFromCenter -= FlySpeed;
    else
      isLeft = false;
  } else {
    if (CurrentDistanceFromCenter < OuterRadius())
      CurrentDistanceFromCenter += FlySpeed;
    else
      isLeft = true;
  }
  CurrentAngle += FlyingDirection == Direction::CounterClockwise ? -RotationSpeed : RotationSpeed;
  // With a step of 1, an angle of 0 goes to -1 and wraps to 359, and 359 goes to 360 and wraps to
  // 0.
  if (CurrentAngle < 0)
    CurrentAngle += 360;
  else if (CurrentAngle >= 360)
    CurrentAngle = 0;
  PlaceBird(CurrentAngle, CurrentDistanceFromCenter);
}
