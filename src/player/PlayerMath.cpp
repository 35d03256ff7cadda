/*
 * Stateless conversions behind the player's armor, damage, slopes, locomotion and growth.
 * ArmorPercent yields the percentage ReducedDamage takes, and SlopePerMetre the rise HeldOnSlope
 * judges. StepUp and HeldOnSlope share one climbing limit, so changing it moves both.
 */
#include "player/PlayerMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace player_math {

int ArmorPercent(int armor_level) {
  const float l = float(armor_level) * 0.06f;
  const float a = l / (l + 1.0f) * 100.0f;
  // nearbyint under the default rounding mode: halves go to the even neighbour (37.5 -> 38).
  return int(std::nearbyint(a));
}

int16_t ReducedDamage(int dmg, int armor_percent) {
  const float d = float(dmg) + (float(dmg) / -100.0f) * float(armor_percent);
  return int16_t(std::nearbyint(d));
}

std::optional<float> StepUp(float from_y, float next_y, float ground_y, float step_length) {
  if (!(ground_y > next_y)) return next_y;
  // The rise counts from from_y, not next_y: over a 0.5 m step, 0.5 m is climbed and 0.6 m
  // refused.
  if (ground_y - from_y > kStepUpPerMetre * step_length + kStepUpSlack) return std::nullopt;
  return ground_y;
}

float SlopePerMetre(float normal_y) {
  if (!(normal_y > 0)) return std::numeric_limits<float>::infinity();
  // Rounding can leave a normal just above 1, which would put a negative number under the root.
  const float y = std::min(normal_y, 1.0f);
  return std::sqrt(1.0f - y * y) / y;
}

bool HeldOnSlope(float per_metre) {
  return per_metre > kFrictionHoldsPerMetre && per_metre <= kStepUpPerMetre + kStepUpSlack;
}

float MotionSpeed(float vertical, float base_speed, float back_speed, float speed_multipler) {
  if (vertical > 0) return vertical * base_speed * speed_multipler;
  if (vertical < 0) return vertical * back_speed;
  return 0;
}

float StepPitch(float motion_speed, float base_speed) {
  if (base_speed == 0) return 0.1f;
  return std::clamp(motion_speed / base_speed * 1.5f, 0.1f, 2.0f);
}

float AnimSpeed(float motion_speed, float base_speed) {
  if (base_speed == 0) return 0.3f;
  return std::clamp(motion_speed / base_speed * 1.2f, 0.3f, 2.0f);
}

float TurnDegrees(float horizontal, float rotation_speed, float dt) {
  if (horizontal == 0 || std::fabs(horizontal) <= 0.5f) return 0;
  // Full stick turns at 0.7 of the rate, the edge of the dead zone at about 0.2.
  const float x = horizontal > 0 ? horizontal - 0.3f : horizontal + 0.3f;
  return x * rotation_speed * dt;
}

float GrowthScale(int player_level) {
  if (player_level < 1 || player_level > 21) return -1;
  // Integer division makes steps: levels 1-6 give 0.5, 7-13 give 0.75, 14-20 give 1 and 21 gives
  // 1.25.
  return float(player_level / 7) * 0.25f + 0.5f;
}

}  // namespace player_math
