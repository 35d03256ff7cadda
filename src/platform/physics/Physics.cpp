/*
 * Forwards each static call to the current PhysicsService, which does the work. The service is
 * looked up anew on every call and no pointer to it is kept, so a change of service is picked up
 * by the next call. Without one, calls return an empty, false or zero result, and setters do
 * nothing.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicsService.h"

namespace wk {
namespace {

PhysicsService* Find() {
  PhysicsService* s = PhysicsService::Get();
  if (!s) {
    // Never reset, so the error is logged once per run, even if a service comes and goes later.
    static bool said = false;
    if (!said) {
      said = true;
      Log::Error("Physics: this world has no physics service; queries find nothing");
    }
  }
  return s;
}

}  // namespace

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float max_distance, uint32_t layer_mask, bool hit_triggers) {
  PhysicsService* s = Find();
  // Without a service the caller's hit is left untouched, so read it only after a true result.
  return s && s->Raycast(origin, direction, hit, max_distance, layer_mask, hit_triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                      uint32_t layer_mask, bool hit_triggers) {
  RaycastHit hit;
  // The RaycastHit argument selects the overload above; the details are dropped.
  return Raycast(origin, direction, hit, max_distance, layer_mask, hit_triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float max_distance, uint32_t layer_mask,
                                            bool hit_triggers) {
  std::vector<RaycastHit> out;
  if (PhysicsService* s = Find())
    s->RaycastAll(origin, direction, max_distance, layer_mask, hit_triggers, out);
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, uint32_t layer_mask,
                                              bool hit_triggers) {
  std::vector<Collider*> out;
  if (PhysicsService* s = Find()) s->OverlapSphere(center, radius, layer_mask, hit_triggers, out);
  return out;
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  if (PhysicsService* s = Find()) s->SetLayerCollision(a, b, collide);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsService* s = Find();
  // False also when there is no service, which reads as "these layers collide".
  return s && s->GetIgnoreLayerCollision(a, b);
}

Vec3 Physics::gravity() {
  PhysicsService* s = Find();
  return s ? s->gravity() : Vec3(0);
}

void Physics::set_gravity(const Vec3& g) {
  // Without a service the value is dropped, not kept for a later one.
  if (PhysicsService* s = Find()) s->set_gravity(g);
}

}  // namespace wk
