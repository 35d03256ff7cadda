/*
 * Gives the collider shapes their world boxes and field descriptions, and registers them with the
 * physics service while they are enabled. Box, sphere, capsule and mesh work out their bounds from
 * the transform on each call. A terrain keeps a built height grid instead: heightfield() compares
 * the fields with those of the last build, rebuilds on a difference and places the grid at the
 * entity again. The terrain's bounds, revision and shared grid are all reached through that call,
 * so asking for them can trigger a build.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainFile.h"

namespace wk {
namespace {

constexpr int kMaxTerrainPoints = 4097;

// The world box of a box of half extents `half` centred at `center`, turned by `rotation`.
Bounds RotatedBox(const Vec3& center, const Quat& rotation, const Vec3& half) {
  const glm::mat3 m = glm::mat3_cast(rotation);
  Vec3 ext(0);
  // Each column of m is one of the box's own axes in world space, and the absolute values add up
  // its reach. Half extents (2, 1, 1) turned 45 degrees about Z reach about 2.12 along X and Y,
  // and 1 along Z.
  for (int axis = 0; axis < 3; ++axis) ext += glm::abs(m[axis]) * half[axis];
  return {center, ext};
}

std::string Where(const Component& c) {
  return c.type().name + " on \"" + c.entity().Path() + "\"";
}

}  // namespace

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("is_trigger", &Collider::is_trigger).Field("center", &Collider::center);
}

Rigidbody* Collider::attached_rigidbody() const {
  // Terrain and mesh colliders never belong to a body, even with a Rigidbody on the same entity.
  if (kind() == ColliderKind::Terrain || kind() == ColliderKind::Mesh) return nullptr;
  // Walks from this entity up to the root, so the nearest active body wins; a disabled one is
  // passed over and the search goes on.
  for (const Entity* e = &entity(); e; e = e->parent())
    for (const auto& comp : e->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->IsActiveAndEnabled())
        return rb;
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsService* s = PhysicsService::Get()) {
    // Remembered so that OnDisable unregisters from the same service, whatever
    // PhysicsService::Get() returns by then.
    service_ = s;
    s->Register(*this);
  }
}

void Collider::OnDisable() {
  if (PhysicsService* s = service_) {
    // Cleared before the call, so a second OnDisable finds nothing left to unregister.
    service_ = nullptr;
    s->Unregister(*this);
  }
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Inherit<Collider>().Field("size", &BoxCollider::size).NonNegative();
}

Bounds BoxCollider::bounds() const {
  const Transform& t = transform();
  return RotatedBox(t.TransformPoint(detail::Finite(center)), t.rotation(),
                    detail::BoxHalfExtents(*this, t.lossy_scale()));
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Inherit<Collider>().Field("radius", &SphereCollider::radius).NonNegative();
}

Bounds SphereCollider::bounds() const {
  const Transform& t = transform();
  return {t.TransformPoint(detail::Finite(center)),
          Vec3(detail::SphereRadius(*this, t.lossy_scale()))};
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Inherit<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .NonNegative()
      .Field("height", &CapsuleCollider::height)
      .NonNegative()
      .Field("direction", &CapsuleCollider::direction);
}

Bounds CapsuleCollider::bounds() const {
  const Transform& t = transform();
  const detail::CapsuleDims d = detail::CapsuleDimsOf(*this, t.lossy_scale());
  const Vec3 axis = glm::mat3_cast(t.rotation())[d.axis];
  // The box of a segment widened by the radius: an upright capsule with half segment 1 and radius
  // 0.5 gets extents (0.5, 1.5, 0.5).
  return {t.TransformPoint(detail::Finite(center)),
          glm::abs(axis) * d.half_segment + Vec3(d.radius)};
}

void TerrainCollider::Describe(TypeBuilder<TerrainCollider>& t) {
  t.Inherit<Collider>()
      .Field("columns", &TerrainCollider::columns)
      .Field("rows", &TerrainCollider::rows)
      .Field("cell_size", &TerrainCollider::cell_size)
      .Field("heights", &TerrainCollider::heights)
      .Field("seed", &TerrainCollider::seed)
      .Field("amplitude", &TerrainCollider::amplitude)
      .Field("frequency", &TerrainCollider::frequency)
      .Field("flat_radius", &TerrainCollider::flat_radius)
      .Field("heightmap", &TerrainCollider::heightmap)
      .Field("region_colors", &TerrainCollider::region_colors);
}

// The heights are recorded by count alone, so new values in a list of the same length are noticed
// only if shape_revision() has changed too.
TerrainCollider::Built TerrainCollider::Wanted() const {
  Built b;
  b.columns = columns;
  b.rows = rows;
  b.cell_size = cell_size;
  b.height_count = heights.size();
  b.seed = seed;
  b.amplitude = amplitude;
  b.frequency = frequency;
  b.flat_radius = flat_radius;
  b.heightmap = heightmap;
  b.revision = shape_revision();
  return b;
}

int TerrainCollider::heightfield_revision() const {
  // Brings the grid up to date first, so the number returned already counts a rebuild caused by
  // the latest field changes.
  heightfield();
  return builds_;
}

bool TerrainCollider::UpToDate() const {
  // Field by field, not through Wanted(): asked every physics step, it must not copy the name.
  const Built& b = built_;
  return b.columns == columns && b.rows == rows && b.cell_size == cell_size &&
         b.height_count == heights.size() && b.seed == seed && b.amplitude == amplitude &&
         b.frequency == frequency && b.flat_radius == flat_radius && b.heightmap == heightmap &&
         b.revision == shape_revision();
}

const Heightfield& TerrainCollider::heightfield() const {
  if (!UpToDate()) {
    // Records the fields as written, not as corrected below: columns = 1 is built as 2 but kept as
    // 1, so the next access finds a match and neither rebuilds nor logs again.
    built_ = Wanted();
    ++builds_;
    // A heightmap takes precedence over the grid fields; if it can't be loaded, the build goes on
    // with them.
    if (!heightmap.empty() && LoadHeightmap()) return Placed();
    // A new field: the one before may still be read by a physics shape.
    auto field = std::make_shared<Heightfield>();
    int cols = columns, rws = rows;
    if (cols < 2 || rws < 2 || cols > kMaxTerrainPoints || rws > kMaxTerrainPoints) {
      cols = std::clamp(cols, 2, kMaxTerrainPoints);
      rws = std::clamp(rws, 2, kMaxTerrainPoints);
      Log::Error(Where(*this) + ": " + std::to_string(columns) + " × " + std::to_string(rows) +
                 " points is outside 2..4097 each way; using " + std::to_string(cols) + " × " +
                 std::to_string(rws));
    }
    float cell = cell_size;
    // Written as a negated test so that NaN fails it as well; infinity needs the second check.
    if (!(cell > 0) || !std::isfinite(cell)) {
      Log::Error(Where(*this) + ": cell_size " + std::to_string(cell_size) +
                 " is not above 0; using 1");
      cell = 1;
    }
    field->columns = cols;
    field->rows = rws;
    field->cell_size = cell;
    // Counted from the corrected size: 1 × 3 points becomes 2 × 3 and so needs 6 heights.
    const size_t want_count = size_t(cols) * size_t(rws);
    TerrainNoise noise;
    noise.seed = seed;
    noise.amplitude = std::isfinite(amplitude) ? amplitude : 0.0f;
    noise.frequency = std::isfinite(frequency) ? frequency : 0.0f;
    noise.flat_radius = std::isfinite(flat_radius) ? flat_radius : 0.0f;
    if (heights.empty()) {
      field->heights = GenerateTerrainHeights(cols, rws, cell, noise);
    } else if (heights.size() != want_count) {
      Log::Error(Where(*this) + ": " + std::to_string(heights.size()) + " heights for " +
                 std::to_string(cols) + " × " + std::to_string(rws) +
                 " points; generating hills from its seed instead");
      field->heights = GenerateTerrainHeights(cols, rws, cell, noise);
    } else {
      field->heights = heights;
      size_t bad = 0;
      // Repairs the copy in the field only; the component's own heights keep what was written.
      for (float& h : field->heights)
        if (!std::isfinite(h)) {
          h = 0;
          ++bad;
        }
      if (bad)
        Log::Error(Where(*this) + ": " + std::to_string(bad) + " heights are not numbers; using 0");
    }
    // Must come before NoteHeightRange, which reads the grid through field_.
    field_ = std::move(field);
    NoteHeightRange();
  }
  return Placed();
}

std::shared_ptr<const Heightfield> TerrainCollider::shared_heightfield() const {
  // Builds or places the grid first. The caller then shares ownership, so its grid outlives a
  // later rebuild that swaps field_.
  heightfield();
  return field_;
}

void TerrainCollider::NoteHeightRange() const {
  // The range is stored so that bounds() need not scan the grid. Reading the results relies on at
  // least one height.
  auto [lo, hi] = std::minmax_element(field_->heights.begin(), field_->heights.end());
  min_height_ = *lo;
  max_height_ = *hi;
}

const Heightfield& TerrainCollider::Placed() const {
  // Centred on the entity; rotation and scale do not apply to the terrain.
  const Vec3 c = transform().position() + detail::Finite(center);
  // Set on every access instead of being part of the build, so moving the entity costs no rebuild.
  // A grid 100 wide and 60 deep centred at zero starts at (-50, 0, -30).
  field_->origin = c - Vec3(field_->width() * 0.5f, 0.0f, field_->depth() * 0.5f);
  return *field_;
}

bool TerrainCollider::LoadHeightmap() const {
  // ContentPath logs its own refusal of a path that would leave the content folder.
  const std::string path = Paths::ContentPath(heightmap);
  if (path.empty()) return false;
  // Restarting a mission reloads the scene; each file is read once per program run. The loaded
  // field serves one collider at a time (each places it at its own origin); another collider
  // of the same file while that one lives gets a copy.
  static std::map<std::string, std::shared_ptr<Heightfield>, std::less<>> cache;
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::shared_ptr<Heightfield> loaded;
    TerrainFileResult r = ReadTerrainFile(path);
    if (r.ok())
      loaded = std::make_shared<Heightfield>(std::move(*r));
    else
      Log::Error(Where(*this) + ": heightmap \"" + heightmap + "\" not loaded: " + r.error() +
                 "; using its own grid fields instead");
    // A failed read is stored as null, so the same path is neither read nor logged again during
    // this run.
    it = cache.emplace(path, std::move(loaded)).first;
  }
  if (!it->second) return false;
  // A collider already using the cached grid keeps it. Otherwise a use count of 1 means that the
  // cache is the only holder and the grid can be taken; any other holder, such as another terrain,
  // forces a copy, since Placed() writes the origin into the grid.
  if (field_ != it->second)
    field_ = it->second.use_count() == 1 ? it->second : std::make_shared<Heightfield>(*it->second);
  NoteHeightRange();
  return true;
}

Bounds TerrainCollider::bounds() const {
  const Heightfield& hf = heightfield();
  // The stored heights are relative to the origin, so the lowest and highest are added to its Y.
  return Bounds::FromMinMax(hf.origin + Vec3(0, min_height_, 0),
                            hf.origin + Vec3(hf.width(), max_height_, hf.depth()));
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  t.Inherit<Collider>()
      .Field("vertices", &MeshCollider::vertices)
      .Field("triangles", &MeshCollider::triangles);
}

Bounds MeshCollider::bounds() const {
  const Transform& t = transform();
  // Without vertices the loop below would leave lo above hi, so an empty mesh gets a box of no
  // size at the entity.
  if (vertices.empty()) return {t.position(), Vec3(0)};
  const Vec3 ctr = detail::Finite(center);
  // Starts inside out, so the first vertex replaces both corners.
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vec3& v : vertices) {
    // The centre is added before the transform, so it moves with the entity like the vertices
    // themselves.
    const Vec3 p = t.TransformPoint(detail::Finite(v) + ctr);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Bounds::FromMinMax(lo, hi);
}

}  // namespace wk
