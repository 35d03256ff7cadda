#pragma once
// The player's numbers that tests and tuning want on their own: armor, locomotion and growth.
// Everything here is single precision on purpose; the armor table was tuned against float
// results, and doubles round some hits to the other side of a half.
#include <cstdint>
#include <optional>

namespace player_math {

// Armor percentage of an upgrade level: L*0.06 / (L*0.06 + 1) * 100, rounded half to even.
int ArmorPercent(int armor_level);
// A hit of `dmg` through `armor_percent`: dmg + dmg/-100 * A, rounded half to even, as int16.
int16_t ReducedDamage(int dmg, int armor_percent);

// Signed speed for the stick's vertical axis (forward uses the multiplier, backward does not).
float MotionSpeed(float vertical, float base_speed, float back_speed, float speed_multipler);
// Footstep pitch: speed / base_speed * 1.5 clamped to [0.1, 2].
float StepPitch(float motion_speed, float base_speed);
// Animator "Speed": speed / base_speed * 1.2 clamped to [0.3, 2].
float AnimSpeed(float motion_speed, float base_speed);
// Degrees to turn this frame: nothing inside the 0.5 dead zone, then (x -+ 0.3) * rate * dt.
float TurnDegrees(float horizontal, float rotation_speed, float dt);
// Walking onto rising ground: the highest rise per metre walked that the animal steps up (45°),
// plus a little for the unevenness of the ground under its feet.
constexpr float kStepUpPerMetre = 1.0f;
constexpr float kStepUpSlack = 0.05f;
// The height of the feet after a step of `step_length` metres from ground (or feet) at `from_y`
// to a point at `next_y` over ground at `ground_y`: on the ground when it rises within reach, as
// they are when it does not rise, nothing when it rises more (a cliff: the step is not taken).
std::optional<float> StepUp(float from_y, float next_y, float ground_y, float step_length);
// Rise per metre of ground whose upward normal has the vertical part `normal_y` (of a unit
// normal); infinite for a wall or an overhang.
float SlopePerMetre(float normal_y);
// Friction alone holds the body still on slopes up to about this rise per metre (the body's and
// the ground's friction of 0.6 each, multiplied); past it, and up to what the animal climbs, it
// would slide back unless held.
constexpr float kFrictionHoldsPerMetre = 0.3f;
// Whether the animal is held standing on ground of this rise per metre: steeper than friction
// holds, but not steeper than it climbs. Steeper ground it slides down.
bool HeldOnSlope(float per_metre);
// Uniform scale of the free-play animal at a player level; negative when it stays as it is.
float GrowthScale(int player_level);

}  // namespace player_math
