#pragma once
// How closely an animal is kept up to date, by how far it is from the player and whether the
// player's camera looks its way. Near animals, and every animal the player can see from close by,
// think and animate every step and walk with their body, as always. Farther ones think and animate
// every 2nd or 4th step with the time of the steps they skipped, and out of sight (or in sight but
// a few pixels tall) their walking body is carried along the ground by code instead of being
// solved with the world: it stops at the rocks and trees of the prop map (PropMap) instead of
// being pushed aside by them, and none of them can start a fight from there (the keenest animal
// notices the player at 25 m). Fights, grabs and the missions' own animals always run at full
// pace.
//
//   distance from the player   in view                       out of view
//   under 40 m                 every step, body              every step, body
//   40 to 80 m                 every step, body              every 2nd step, carried
//   80 to 120 m                every 2nd step, body          every 4th step, carried
//   120 to 160 m (8 px or less) every 2nd step, carried      every 4th step, carried
//   160 m and more (not drawn) every 4th step, carried       every 4th step, carried
//
// A pace gets faster as soon as the rule says so, and slower only once the animal is kSlack
// farther than the rule's edge and out of a wider cone, so one on an edge does not switch every
// step.
#include "platform/core/Math.h"

namespace wk {
class Camera;
struct Heightfield;
}  // namespace wk

struct AnimalPace {
  int period = 1;        // steps between two updates
  bool carried = false;  // the body is moved along the ground by code, not solved
  bool operator==(const AnimalPace&) const = default;
};

// Levels of the table above, fastest first.
constexpr int kPaceLevels = 4;
AnimalPace PaceOfLevel(int level);
// The level of an animal `distance` metres from the player, in view or not.
int PaceLevelAt(float distance, bool in_view);

// Where the player is and where its camera looks, once per physics step.
struct PaceViewer {
  static constexpr float kNearMargin = 15.0f;  // degrees added to half the view's width
  static constexpr float kFarMargin = 25.0f;   // the same for slowing down
  static constexpr float kSlack = 5.0f;        // metres past an edge before slowing down
  // The widest screens the game runs on: 21:9.
  static constexpr float kWidestAspect = 21.0f / 9.0f;

  bool valid = false;
  wk::Vec3 eye{0};
  wk::Vec3 forward{0, 0, 1};  // horizontal, unit length
  float cos_near = 1, cos_far = 1;

  // From the camera's pose and vertical field of view (degrees).
  void Look(const wk::Vec3& camera_position, const wk::Vec3& camera_forward, float vertical_fov);
  // Whether `p` lies within half the view's width plus a margin, seen from above.
  bool InView(const wk::Vec3& p, bool far_cone) const;
};

// The next level of an animal at `level` (the current one), `distance` from the player, at `at`.
int NextPaceLevel(int level, float distance, const wk::Vec3& at, const PaceViewer& viewer);
