#pragma once
// Queries of the physics world, as game code asks them: ray casts with layer masks, sphere
// overlaps, the layer collision matrix. A static facade over the current world's PhysicsService;
// without one every query finds nothing (and says so once in the log).
//
// Layer masks have bit L set for layer L. Queries see the world as the last physics step left it,
// plus the colliders switched on or off since; one moved by code is found at its new place from
// the next step on.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Math.h"

namespace wk {

class Collider;
class Entity;

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;  // valid until the scene changes; do not keep across frames
  Entity* entity = nullptr;
};

class Physics {
 public:
  static constexpr int kIgnoreRaycastLayer = 2;
  // Searchers and zones: triggers that look for things on the ground, never at the ground itself.
  static constexpr int kSearcherLayer = 11;
  static constexpr int kGroundLayer = 12;
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  // Every layer but "ignore ray cast".
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Longest ray we cast: "as far as it goes" is this far.
  static constexpr float kMaxRayLength = 100000.0f;

  // The first collider along the ray within max_distance whose entity's layer is in layer_mask.
  // Triggers count only with hit_triggers. A ray that starts inside a shape does not hit it.
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float max_distance = kInfinity, uint32_t layer_mask = kDefaultRaycastLayers,
                      bool hit_triggers = false);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float max_distance = kInfinity,
                      uint32_t layer_mask = kDefaultRaycastLayers, bool hit_triggers = false);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float max_distance = kInfinity,
                                            uint32_t layer_mask = kDefaultRaycastLayers,
                                            bool hit_triggers = false);
  // Colliders touching or inside the sphere, each once, in the order they were enabled.
  static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius,
                                              uint32_t layer_mask = kAllLayers,
                                              bool hit_triggers = false);

  // Whether layers a and b (0..31) collide and report contacts to each other; all do by default.
  static void SetLayerCollision(int a, int b, bool collide);
  static bool GetIgnoreLayerCollision(int a, int b);
  static Vec3 gravity();
  static void set_gravity(const Vec3& g);
};

// The same masks by their short names.
inline constexpr uint32_t kDefaultRaycastLayers = Physics::kDefaultRaycastLayers;
inline constexpr uint32_t kAllLayers = Physics::kAllLayers;

}  // namespace wk
