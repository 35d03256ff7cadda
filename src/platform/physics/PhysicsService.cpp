/*
 * Forwards the public physics calls to a single PhysicsWorld, which is created with the service
 * and lives as long as it does. Stepping, queries, settings and component registration all act on
 * that one object, so they share its state. The scene hooks bracket a change of scene with the
 * unloading flag.
 */
#include "platform/physics/PhysicsService.h"

#include "platform/physics/PhysicsInternal.h"

namespace wk {

PhysicsService::PhysicsService() : world_(std::make_unique<detail::PhysicsWorld>()) {}
// Defined here because the header only forward-declares PhysicsWorld, and unique_ptr needs the
// full type to delete it.
PhysicsService::~PhysicsService() = default;

PhysicsService* PhysicsService::Get() {
  // Looked up on each call and not cached, so the answer follows the current world.
  World* w = World::TryCurrent();
  return w ? w->GetService<PhysicsService>() : nullptr;
}

void PhysicsService::FixedStep(float dt) {
  world_->Step(dt);
}

void PhysicsService::SceneLoaded(Scene& scene) {
  // Clears the flag that SceneUnloading set; it stays set from that call until the next scene has
  // loaded.
  world_->set_unloading(false);
  world_->LoadSettings(scene);
}

void PhysicsService::SceneUnloading(Scene&) {
  world_->set_unloading(true);
}

Vec3 PhysicsService::gravity() const {
  return world_->gravity();
}
void PhysicsService::set_gravity(const Vec3& g) {
  world_->set_gravity(g);
}
// Works both ways round, so (a, b) and (b, a) are the same. A layer outside 0..31 is logged and
// changes nothing; a real change makes Bullet judge all pairs again.
void PhysicsService::SetLayerCollision(int a, int b, bool collide) {
  world_->SetLayerCollision(a, b, collide);
}
bool PhysicsService::GetIgnoreLayerCollision(int a, int b) const {
  return world_->IgnoresLayers(a, b);
}

bool PhysicsService::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                             float max_distance, uint32_t layer_mask, bool hit_triggers) {
  return world_->Raycast(origin, direction, hit, max_distance, layer_mask, hit_triggers);
}

void PhysicsService::RaycastAll(const Vec3& origin, const Vec3& direction, float max_distance,
                                uint32_t layer_mask, bool hit_triggers,
                                std::vector<RaycastHit>& out) {
  world_->RaycastAll(origin, direction, max_distance, layer_mask, hit_triggers, out);
}

void PhysicsService::OverlapSphere(const Vec3& center, float radius, uint32_t layer_mask,
                                   bool hit_triggers, std::vector<Collider*>& out) {
  world_->OverlapSphere(center, radius, layer_mask, hit_triggers, out);
}

int64_t PhysicsService::step_count() const {
  return world_->steps();
}
int PhysicsService::object_count() const {
  return world_->object_count();
}

void PhysicsService::Register(Collider& c) {
  world_->Register(c);
}
void PhysicsService::Unregister(Collider& c) {
  world_->Unregister(c);
}
void PhysicsService::Register(Rigidbody& b) {
  world_->Register(b);
}
void PhysicsService::Unregister(Rigidbody& b) {
  world_->Unregister(b);
}
void PhysicsService::ApplyBodySettings(Rigidbody& b) {
  // A body without a link has nothing in the physics world to update, so the call does nothing.
  if (b.link_) world_->ApplySettings(*b.link_, false);
}

}  // namespace wk
