#pragma once
// Nothing leaves the world through its floor. After each physics step, a dynamic body more than
// kBelow under the terrain (through a crack between triangles, pushed through a steep face, off
// the edge, or placed inside a hill) is put back on the ground at the nearest point of the terrain,
// at rest, with one log line. Kinematic bodies are moved by code and are left alone; a world
// without a terrain keeps nothing.
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/Heightfield.h"
#include "platform/scene/Handle.h"

namespace wk {

class TerrainCollider;

namespace detail {
struct BodyLink;
struct ColliderLink;
}  // namespace detail

class GroundKeeper {
 public:
  static constexpr float kBelow = 2.0f;  // how far under the ground a body counts as fallen
  static constexpr float kLift = 0.5f;   // put back this high above the ground

  // Where a body at `p` belongs when it has fallen out of the world of `fields` (terrains with
  // their origins set), or nothing when it may stay. Inside a terrain's area the lowest ground
  // there counts; outside every area, the nearest edge point of the nearest terrain.
  static std::optional<Vec3> PutBack(const std::vector<const Heightfield*>& fields, const Vec3& p);

  // `terrain_revision` changes whenever a terrain comes or goes: only then are the colliders
  // searched for terrains again.
  void AfterStep(const std::vector<std::unique_ptr<detail::BodyLink>>& bodies,
                 const std::vector<std::unique_ptr<detail::ColliderLink>>& colliders,
                 int64_t terrain_revision);
  int put_back_count() const { return put_back_; }

 private:
  void FindTerrains(const std::vector<std::unique_ptr<detail::ColliderLink>>& colliders);

  std::vector<Ref<TerrainCollider>> terrains_;
  std::vector<const Heightfield*> fields_;  // refilled every step; keeps its capacity
  int64_t scanned_revision_ = -1;           // of the terrain list it last read
  int64_t heights_seen_ = -1;               // the terrains' height revisions, summed, last step
  int put_back_ = 0;
};

}  // namespace wk
