#pragma once
// Colliders: the shapes the physics world sees, one component each.
//
// A collider belongs to the nearest Rigidbody on its entity or an ancestor (its
// attached_rigidbody) and moves with it; the body's solid colliders form one compound shape.
// Without a Rigidbody a collider is static, but it still follows its transform when code moves it
// (quest zones, spawn boxes). Triggers never push anything: they only report what overlaps them,
// and only when at least one of the two sides has a Rigidbody (kinematic is enough).
//
// Sizes are in the entity's own axes and grow with its scale. Shape fields may be changed at run
// time (the next physics step rebuilds the shape); a change the step cannot see (heights or mesh
// vertices edited in place without changing their count) needs RebuildShape().
//
// Limits: the layer that decides what a compound collides with is its Rigidbody entity's layer
// (ray casts use each collider's own layer); a body's centre of mass is its entity's position;
// TerrainCollider and MeshCollider are static only (under a Rigidbody they stay static and log
// an error once) and ignore rotation; the terrain also ignores scale.
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Bounds.h"
#include "platform/physics/Heightfield.h"
#include "platform/scene/Component.h"

namespace wk {

class PhysicsService;
class Rigidbody;
namespace detail {
struct ColliderLink;
class PhysicsWorld;
}  // namespace detail

enum class ColliderKind { Box, Sphere, Capsule, Terrain, Mesh };

class Collider : public Component {
 public:
  bool is_trigger = false;
  Vec3 center{0};  // offset of the shape from the entity, in its own (scaled) axes

  static void Describe(TypeBuilder<Collider>& t);
  virtual ColliderKind kind() const = 0;

  // World-space box around the shape as it stands now (computed from the transform, so it is
  // right between physics steps too).
  virtual Bounds bounds() const = 0;
  // The nearest live Rigidbody on this entity or an ancestor; null for a static collider.
  Rigidbody* attached_rigidbody() const;
  void RebuildShape() { ++shape_revision_; }
  int shape_revision() const { return shape_revision_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsService;
  friend class detail::PhysicsWorld;
  detail::ColliderLink* link_ = nullptr;
  PhysicsService* service_ = nullptr;
  int shape_revision_ = 0;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};

  static void Describe(TypeBuilder<BoxCollider>& t);
  ColliderKind kind() const override { return ColliderKind::Box; }
  Bounds bounds() const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  static void Describe(TypeBuilder<SphereCollider>& t);
  ColliderKind kind() const override { return ColliderKind::Sphere; }
  Bounds bounds() const override;
};

// height is the full length, caps included; direction 0, 1, 2 = along the entity's X, Y, Z.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  static void Describe(TypeBuilder<CapsuleCollider>& t);
  ColliderKind kind() const override { return ColliderKind::Capsule; }
  Bounds bounds() const override;
};

// The landscape: a columns × rows grid of cell_size, centred on its entity (plus center). Its
// heights are the `heights` list when given (rows × columns, row-major), else hills generated
// from `seed` with a flat disc of flat_radius around the middle for the player's start.
// A `heightmap` (a terrain file under content/, see TerrainFile.h) overrides all of these: its
// grid, heights and region ids are the ground; a file that cannot be used is logged once and the
// fields above are used instead. `region_colors` is the ground colour of each region id.
class TerrainCollider : public Collider {
 public:
  std::string heightmap;
  std::vector<Color> region_colors;
  int columns = 129;
  int rows = 129;
  float cell_size = 2.0f;
  std::vector<float> heights;
  int seed = 0;
  float amplitude = 6.0f;
  float frequency = 0.01f;
  float flat_radius = 20.0f;

  static void Describe(TypeBuilder<TerrainCollider>& t);
  ColliderKind kind() const override { return ColliderKind::Terrain; }
  Bounds bounds() const override;
  // The ground physics stands on and the renderer draws; (re)built from the fields when they
  // changed, its origin following the entity. Do not keep the reference across frames.
  const Heightfield& heightfield() const;
  // Counts rebuilds of the heights, so the physics world knows when to rebuild its shape.
  int heightfield_revision() const;
  // heightfield() for keeping: its heights do not change while held (a rebuild makes a new
  // field), so the physics shape reads them in place instead of keeping a copy.
  std::shared_ptr<const Heightfield> shared_heightfield() const;

 private:
  struct Built {
    int columns = 0, rows = 0;
    float cell_size = 0;
    size_t height_count = 0;
    int seed = 0;
    float amplitude = 0, frequency = 0, flat_radius = 0;
    std::string heightmap;
    int revision = -1;
    bool operator==(const Built&) const = default;
  };
  Built Wanted() const;
  bool UpToDate() const;
  bool LoadHeightmap() const;
  void NoteHeightRange() const;
  const Heightfield& Placed() const;
  // A built field never changes in place, only its origin follows the entity. A field loaded
  // from a heightmap is the loaded one itself while no other collider uses that one.
  mutable std::shared_ptr<Heightfield> field_ = std::make_shared<Heightfield>();
  mutable Built built_;
  mutable int builds_ = 0;
  mutable float min_height_ = 0, max_height_ = 0;
};

// A static triangle mesh (rocks, cliffs, buildings): vertices in the entity's own axes and three
// indices per triangle.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  static void Describe(TypeBuilder<MeshCollider>& t);
  ColliderKind kind() const override { return ColliderKind::Mesh; }
  Bounds bounds() const override;
};

}  // namespace wk
