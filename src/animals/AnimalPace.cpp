#include "animals/AnimalPace.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr AnimalPace kLevels[kPaceLevels] = {{1, false}, {2, false}, {2, true}, {4, true}};
// From kSmall on an animal in view is a few pixels tall (about 8 at 120 m).
constexpr float kNear = 40.0f, kMiddle = 80.0f, kSmall = 120.0f, kDrawn = 160.0f;
}  // namespace

AnimalPace PaceOfLevel(int level) {
  return kLevels[std::clamp(level, 0, kPaceLevels - 1)];
}

int PaceLevelAt(float distance, bool in_view) {
  // NaN (no player) reads as near: nothing is slowed down on a doubt.
  if (!(distance >= kNear)) return 0;
  if (distance < kMiddle) return in_view ? 0 : 2;
  if (distance < kDrawn) return in_view ? (distance < kSmall ? 1 : 2) : 3;
  return 3;
}

void PaceViewer::Look(const wk::Vec3& camera_position, const wk::Vec3& camera_forward,
                      float vertical_fov) {
  eye = camera_position;
  const wk::Vec3 flat(camera_forward.x, 0, camera_forward.z);
  const float len = glm::length(flat);
  // Looking straight up or down, every way round counts as in view.
  forward = len > 1e-4f ? flat / len : wk::Vec3(0, 0, 1);
  const float half_v = std::clamp(vertical_fov, 1.0f, 179.0f) * 0.5f * wk::kDeg2Rad;
  const float half_h = std::atan(std::tan(half_v) * kWidestAspect) * wk::kRad2Deg;
  auto cos_of = [](float deg) { return deg >= 180.0f ? -2.0f : std::cos(deg * wk::kDeg2Rad); };
  cos_near = len > 1e-4f ? cos_of(half_h + kNearMargin) : -2.0f;
  cos_far = len > 1e-4f ? cos_of(half_h + kFarMargin) : -2.0f;
  valid = true;
}

bool PaceViewer::InView(const wk::Vec3& p, bool far_cone) const {
  const wk::Vec3 d(p.x - eye.x, 0, p.z - eye.z);
  const float len = glm::length(d);
  if (!(len > 1e-3f)) return true;
  return glm::dot(d, forward) >= (far_cone ? cos_far : cos_near) * len;
}

int NextPaceLevel(int level, float distance, const wk::Vec3& at, const PaceViewer& viewer) {
  if (!viewer.valid) return 0;
  const int now = PaceLevelAt(distance, viewer.InView(at, false));
  if (now <= level) return now;
  const int slower = PaceLevelAt(distance - PaceViewer::kSlack, viewer.InView(at, true));
  return std::max(level, slower);
}
