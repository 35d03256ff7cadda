#include "allies/HerdGround.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "animals/NPCBehaviour.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Entity.h"
#include "player/PlayerGroundChecker.h"
#include "player/PlayerMath.h"

namespace allies {
namespace {

// Feet up to a centimetre under the ground stand on it: a ray meets a box a few millimetres above
// its face (the collision margin), and a body at rest sits a hair deep in what holds it.
constexpr float kSunk = 0.01f;

float OnGround(float y, float ground) {
  return y < ground - kSunk ? ground : y;
}

// The ground's height under `p`, looked for from high above, so a point inside a hill still finds
// its surface; false over no ground.
bool GroundUnder(const wk::Vec3& p, float* height) {
  constexpr float kAbove = 60;
  wk::RaycastHit hit;
  if (!wk::Physics::Raycast(p + wk::Vec3(0, kAbove, 0), -wk::kUp, hit, kAbove + 1,
                            1u << PlayerGroundChecker::kGroundLayer, false))
    return false;
  *height = hit.point.y;
  return true;
}

}  // namespace

wk::Vec3 StepOnGround(const wk::Vec3& feet, const wk::Vec3& step) {
  const wk::Vec3 next = feet + step;
  float there = 0;
  if (!GroundUnder(next, &there)) return next;
  const float length = glm::length(glm::vec2(step.x, step.z));
  if (length <= 0) return {next.x, OnGround(next.y, there), next.z};
  float here = 0;
  if (!GroundUnder(feet, &here)) here = feet.y;
  const std::optional<float> y = player_math::StepUp(std::max(feet.y, here), next.y, there, length);
  if (!y) return feet;
  return {next.x, OnGround(*y, there), next.z};
}

void Walk(wk::Transform& t, wk::Rigidbody* body, const wk::Vec3& step) {
  const wk::Vec3 from = t.position();
  const wk::Vec3 to = StepOnGround(from, step);
  if (to == from) return;
  t.set_position(to);
  if (body && to.y > from.y + step.y) {
    wk::Vec3 v = body->velocity();
    if (v.y < 0) body->set_velocity({v.x, 0, v.z});
  }
}

void TurnToward(wk::Transform& t, const wk::Quat& heading, float factor) {
  const wk::Quat now = t.rotation();
  const wk::Quat next = KeepYaw(glm::slerp(now, heading, factor));
  if (std::abs(glm::dot(now, next)) > 1.0f - 1e-7f) return;
  t.set_rotation(next);
}

}  // namespace allies
