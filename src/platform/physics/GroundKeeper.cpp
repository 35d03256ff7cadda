/*
 * Looks for bodies that have dropped too far below the terrain after a physics step and sets them
 * back on it at rest. AfterStep keeps a list of terrains between steps, collects their current
 * height fields, skips kinematic bodies and usually sleeping ones, and asks PutBack for a new
 * position. PutBack uses no stored state, so it can be called with plain fields.
 */
#include "platform/physics/GroundKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"

namespace wk {
namespace {

bool Contains(const Heightfield& f, float x, float z) {
  return x >= f.origin.x && x <= f.origin.x + f.width() && z >= f.origin.z &&
         z <= f.origin.z + f.depth();
}

std::string Point(const Vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
  return buf;
}

}  // namespace

std::optional<Vec3> GroundKeeper::PutBack(const std::vector<const Heightfield*>& fields,
                                          const Vec3& p) {
  const Heightfield* nearest = nullptr;
  float nearest_d2 = 0, ground = 0;
  bool inside = false;
  for (const Heightfield* f : fields) {
    if (!f || f->empty()) continue;
    // Without a finite x and z no distance can be measured, so the first usable field is taken and
    // the body goes to its middle.
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
      nearest = f;
      break;
    }
    if (Contains(*f, p.x, p.z)) {
      const float h = f->HeightAt(p.x, p.z);
      // Where terrains overlap the lowest ground counts, so a body standing on the lower one is
      // not lifted onto the upper one.
      ground = inside ? std::min(ground, h) : h;
      inside = true;
      continue;
    }
    // The gap to the field's rectangle on each axis, zero within its span: for a field from x 0 to
    // 256, a body at 260 gives max(-260, 0, 4) = 4.
    const float dx = std::max({f->origin.x - p.x, 0.0f, p.x - f->origin.x - f->width()});
    const float dz = std::max({f->origin.z - p.z, 0.0f, p.z - f->origin.z - f->depth()});
    if (!nearest || dx * dx + dz * dz < nearest_d2) {
      nearest = f;
      nearest_d2 = dx * dx + dz * dz;
    }
  }
  if (inside) {
    // With ground at 10, a body at 8 stays and one at 7.9 goes to 10.5. A height that is not
    // finite counts as fallen.
    if (std::isfinite(p.y) && p.y >= ground - kBelow) return std::nullopt;
    return Vec3(p.x, ground + kLift, p.z);
  }
  if (!nearest) return std::nullopt;
  const Heightfield& f = *nearest;
  Vec3 at = f.origin + Vec3(f.width() * 0.5f, 0, f.depth() * 0.5f);  // a lost position: the middle
  if (std::isfinite(p.x) && std::isfinite(p.z)) {
    // One cell in from the edge, so the body lands on the ground and not on its rim.
    const float in = std::min(f.cell_size, 0.5f * std::min(f.width(), f.depth()));
    // Capping the inset at half the shorter side keeps the lower bound from passing the upper one,
    // which std::clamp requires.
    at.x = std::clamp(p.x, f.origin.x + in, f.origin.x + f.width() - in);
    at.z = std::clamp(p.z, f.origin.z + in, f.origin.z + f.depth() - in);
    const float edge = f.HeightAt(at.x, at.z);
    // A body past the edge may keep falling beside the terrain until it is more than kBelow under
    // the ground at the edge.
    if (std::isfinite(p.y) && p.y >= edge - kBelow) return std::nullopt;
  }
  at.y = f.HeightAt(at.x, at.z) + kLift;
  return at;
}

void GroundKeeper::FindTerrains(
    const std::vector<std::unique_ptr<detail::ColliderLink>>& colliders) {
  terrains_.clear();
  for (const auto& c : colliders)
    if (c->collider->kind() == ColliderKind::Terrain)
      terrains_.emplace_back(static_cast<const TerrainCollider*>(c->collider));
}

void GroundKeeper::AfterStep(const std::vector<std::unique_ptr<detail::BodyLink>>& bodies,
                             const std::vector<std::unique_ptr<detail::ColliderLink>>& colliders,
                             int64_t terrain_revision) {
  bool stale = terrain_revision != scanned_revision_;
  // A terrain that is gone must leave the list before the loop below dereferences it.
  for (const Ref<TerrainCollider>& t : terrains_) stale = stale || !t;
  if (stale) {
    FindTerrains(colliders);
    scanned_revision_ = terrain_revision;
  }
  if (terrains_.empty()) return;
  fields_.clear();
  int64_t heights = 0;
  for (const Ref<TerrainCollider>& t : terrains_) {
    // Fetched anew each step, because a rebuild makes a new field and a pointer kept from earlier
    // could dangle.
    fields_.push_back(&t->heightfield());
    heights += t->heightfield_revision();
  }
  // A sleeping body has not moved since the last step looked at it; only new ground under it
  // can leave it below.
  const bool everyone = stale || heights != heights_seen_;
  heights_seen_ = heights;

  for (const auto& up : bodies) {
    detail::BodyLink& b = *up;
    if (!b.in_world || b.kinematic) continue;
    if (!everyone && !b.rb->isActive()) continue;
    Transform& t = b.body->transform();
    const Vec3 p = t.position();
    const std::optional<Vec3> back = PutBack(fields_, p);
    if (!back) continue;
    ++put_back_;
    Log::Info("\"" + b.body->entity().Path() + "\" fell below the ground at " + Point(p) +
              "; put back on the ground at " + Point(*back));
    // Without this the body would keep its falling speed and could be driven into the ground
    // again.
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    // The next step takes the moved transform as a teleport.
    t.set_position(*back);
  }
}

}  // namespace wk
