#pragma once
// Walking over the landscape for animals that follow the player. Code moves them by writing their
// transform, which the physics takes as a teleport; the contact with the ground then never gets
// to hold the body up, so it sinks a little every step, and a step uphill ends inside the slope.
// Every step therefore keeps the feet on the ground: onto rising ground it can climb, out of
// ground it has sunk into, and not into a face too steep to climb.
#include "platform/core/Math.h"

namespace wk {
class Rigidbody;
class Transform;
}  // namespace wk

namespace allies {

// Where feet at `feet` end after the horizontal `step` (zero: standing): on the ground when it
// rises within reach or they are below it, where the step leads when there is no ground under it
// or the ground is lower, `feet` at a cliff.
wk::Vec3 StepOnGround(const wk::Vec3& feet, const wk::Vec3& step);

// Takes the step (or stands) and, when the ground lifted the feet, drops the body's downward
// speed, which the teleport would otherwise carry into the ground again.
void Walk(wk::Transform& t, wk::Rigidbody* body, const wk::Vec3& step);

// Turns `t` by the fixed-step share `factor` toward `heading` (about the vertical axis only). A
// turn too small to see is not written: a written pose wakes the body, and a resting herd should
// sleep.
void TurnToward(wk::Transform& t, const wk::Quat& heading, float factor);

// Squared distance between two points.
inline float DistanceSqr(const wk::Vec3& a, const wk::Vec3& b) {
  const wk::Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace allies
