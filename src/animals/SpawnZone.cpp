/*
 * Fills a trigger zone with pooled entities when the player's body enters it and hands them back
 * on exit. Entering runs SpawnOne max_objects times, and objects_spawned remembers what each
 * successful call placed so that Clear can return it. Start fetches the pool once; SpawnOne and
 * Clear look it up again if that reference is empty.
 */
#include "animals/SpawnZone.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"

void SpawnZone::Describe(wk::TypeBuilder<SpawnZone>& t) {
  t.Field("max_objects", &SpawnZone::max_objects)
      .Field("spawn_radius", &SpawnZone::spawn_radius)
      .Field("layer_mask", &SpawnZone::layer_mask)
      .Field("allowed_objects_keys", &SpawnZone::allowed_objects_keys)
      .Method("Clear", &SpawnZone::Clear)
      .Method("AttachToGround", &SpawnZone::AttachToGround);
}

void SpawnZone::Start() {
  objects_spawned.clear();
  // A negative max_objects counts as 0, because size_t(-1) would be a huge request. Doubling
  // leaves room for a second entry without an exit: 5 reserves 10.
  objects_spawned.reserve(size_t(std::max(max_objects, 0)) * 2);
  pull = MonoPull::Instance();
}

// The player's solid body only: its searcher and ground checker are triggers on the same body and
// would otherwise fill the zone three times over.
bool SpawnZone::IsPlayerBody(const wk::Collider& other) {
  return !other.is_trigger && other.entity().GetComponent<PlayerController>() != nullptr;
}

void SpawnZone::OnTriggerEnter(wk::Collider& other) {
  if (!IsPlayerBody(other)) return;
  for (int i = 0; i < max_objects; ++i) SpawnOne();
}

void SpawnZone::OnTriggerExit(wk::Collider& other) {
  if (IsPlayerBody(other)) Clear();
}

void SpawnZone::SpawnOne() {
  MonoPull* p = pull.Get() ? pull.Get() : MonoPull::Instance();
  if (!p || allowed_objects_keys.empty()) return;
  const wk::Vec2 d = wk::Random::InsideUnitCircle() * spawn_radius;
  const wk::Vec3 at = transform().position();
  wk::RaycastHit hit;
  // With the zone at y = 10 the ray runs from 110 down to -390.
  const bool ground = wk::Physics::Raycast({at.x + d.x, at.y + _aux_height, at.z + d.y}, -wk::kUp,
                                           hit, kRayLength, uint32_t(layer_mask));
  const std::string& key =
      allowed_objects_keys[size_t(wk::Random::Range(0, int(allowed_objects_keys.size())))];
  // No ground under the point: nothing is placed in mid-air.
  if (!ground) return;
  wk::Entity* e = p->Pop(key);
  if (!e) return;
  e->transform().set_position(hit.point);
  objects_spawned.push_back(e);
}

void SpawnZone::Clear() {
  MonoPull* p = pull.Get() ? pull.Get() : MonoPull::Instance();
  for (const wk::EntityRef& r : objects_spawned)
    if (wk::Entity* e = r.Get(); e && p) p->Return(e);
  // Emptied so that a second Clear cannot return the same entities twice.
  objects_spawned.clear();
}

void SpawnZone::AttachToGround() {
  const wk::Vec3 at = transform().position();
  wk::RaycastHit hit;
  // The upward ray is cast only when the downward one misses, so ground below wins even if ground
  // above is nearer.
  if (wk::Physics::Raycast(at, -wk::kUp, hit, kAttachRayLength, uint32_t(layer_mask)) ||
      wk::Physics::Raycast(at, wk::kUp, hit, kAttachRayLength, uint32_t(layer_mask))) {
    transform().set_position(hit.point);
  } else {
    wk::Log::Info("AttachToGround: no ground above or below \"" + entity().Path() + "\"");
  }
}
