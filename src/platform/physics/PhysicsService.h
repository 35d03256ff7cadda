#pragma once
// The physics world of a game world: single-precision Bullet, stepped once per fixed step.
//
// A step (FixedStep, after every FixedUpdate):
//   1. colliders and bodies added, removed, reshaped or re-parented since the last step are
//      rebuilt; transforms moved by code are pushed into the world (teleports); body settings
//      changed by field writes are applied;
//   2. the world steps once by dt;
//   3. awake dynamic bodies (and kinematic ones moved with MovePosition) write their pose back
//      to their transforms;
//   4. contacts are read from the world, compared with the last step's, and delivered: trigger
//      exit, enter, stay (every step after the enter), then collision enter. Each goes to every
//      live component of the collider's entity and, when it differs, of its Rigidbody's entity.
//      A trigger's side gets the other's collider, and the other side gets the trigger.
//      Contacts are those Bullet found at the start of the step, so they lag the written-back
//      poses by one step. A trigger contact means the two shapes overlap (Bullet's distance is
//      below zero; box edges are rounded by Bullet's 0.04 margin). A collision starts when the
//      shapes touch or the solver pushes them apart, and lasts while Bullet keeps contact points.
// Callbacks may destroy or switch off anything: whatever is gone or off when its turn comes is
// skipped. Switching a collider off (its component, its entity, or destroying it) sends the exits
// of its trigger contacts at once, once, to the parties still live, and takes it out of the world.
// No exits are sent while a scene is being unloaded (destroying the whole world does send them,
// as any destroy does).
//
// Scene settings: "physics": { "gravity": [x, y, z], "ignore": [[a, b], ...] (layer pairs that
// neither collide nor report contacts), "query_only": [layer, ...] (layers whose colliders only
// answer ray casts and overlap queries: they pair with no layer, their own included, so nothing
// touching them is tested or reported) }. Defaults: (0, -9.81, 0), everything collides except the
// searchers' layer (11) with the ground's (12): a trigger that follows a body would otherwise test
// the terrain's triangles under it every step for nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

namespace wk {

class Collider;
class Rigidbody;
namespace detail {
class PhysicsWorld;
}

class PhysicsService : public Service {
 public:
  PhysicsService();
  ~PhysicsService() override;

  // The current world's physics, or null.
  static PhysicsService* Get();

  void FixedStep(float dt) override;
  void SceneLoaded(Scene& scene) override;
  void SceneUnloading(Scene& scene) override;

  Vec3 gravity() const;
  void set_gravity(const Vec3& g);
  void SetLayerCollision(int a, int b, bool collide);
  bool GetIgnoreLayerCollision(int a, int b) const;

  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float max_distance,
               uint32_t layer_mask, bool hit_triggers);
  // Appends to `out`, nearest first.
  void RaycastAll(const Vec3& origin, const Vec3& direction, float max_distance,
                  uint32_t layer_mask, bool hit_triggers, std::vector<RaycastHit>& out);
  void OverlapSphere(const Vec3& center, float radius, uint32_t layer_mask, bool hit_triggers,
                     std::vector<Collider*>& out);

  int64_t step_count() const;
  // Objects in the Bullet world (bodies, static colliders, triggers): for tests and benchmarks.
  int object_count() const;

  // Called by the components themselves.
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  void ApplyBodySettings(Rigidbody& b);

  detail::PhysicsWorld& world() { return *world_; }

 private:
  std::unique_ptr<detail::PhysicsWorld> world_;
};

}  // namespace wk
