// Shapes: sizes with the scale applied, what a shape is built from, building it, and where it sits.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/GroundShape.h"
#include "platform/physics/PhysicsInternal.h"

namespace wk::detail {

// Replaces the whole vector by zero, not just the bad component.
Vec3 Finite(const Vec3& v) {
  return IsFinite(v) ? v : Vec3(0);
}

namespace {
// Makes a size usable for Bullet: the sign is dropped, anything below 0.001 is raised to it, and
// NaN or infinity gives the fallback. So -2 becomes 2 and 0 becomes 0.001.
float SafeSize(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::max(std::abs(v), 1e-3f);
}
}  // namespace

Vec3 SafeScale(const Vec3& s) {
  return {SafeSize(s.x, 1), SafeSize(s.y, 1), SafeSize(s.z, 1)};
}

// Size and scale are each made safe before they are multiplied: size 2 at scale -3 gives a half
// extent of 3.
Vec3 BoxHalfExtents(const BoxCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  return Vec3(SafeSize(c.size.x, 1) * s.x, SafeSize(c.size.y, 1) * s.y,
              SafeSize(c.size.z, 1) * s.z) *
         0.5f;
}

// A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 3, 2) gives
// 1.5.
float SphereRadius(const SphereCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  return SafeSize(c.radius, 0.5f) * std::max({s.x, s.y, s.z});
}

// The height includes both round caps. Radius 0.5 and height 2 at scale 1 leave a half segment of
// 1 - 0.5 = 0.5; height 0.5 would give -0.25, which is held at 0 and leaves a plain sphere.
CapsuleDims CapsuleDimsOf(const CapsuleCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  CapsuleDims d;
  d.axis = (c.direction >= 0 && c.direction <= 2) ? c.direction : 1;
  const float across = d.axis == 0   ? std::max(s.y, s.z)
                       : d.axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
  d.radius = SafeSize(c.radius, 0.5f) * across;
  const float half_height = SafeSize(c.height, 2.0f) * s[d.axis] * 0.5f;
  d.half_segment = std::max(half_height - d.radius, 0.0f);
  return d;
}

// Collects the inputs a shape is built from, so that comparing two keys shows whether it is out of
// date. An input newly read by BuildShape or ColliderPose belongs here too, or a change to it can
// go unnoticed.
ShapeKey PhysicsWorld::KeyOf(const ColliderLink& c) const {
  const Collider& col = *c.collider;
  ShapeKey k;
  k.kind = col.kind();
  k.trigger = col.is_trigger;
  k.revision = col.shape_revision();
  const Vec3 ctr = col.center;
  k.values = {ctr.x, ctr.y, ctr.z, c.scale.x, c.scale.y, c.scale.z, 0, 0, 0, 0};
  switch (k.kind) {
    case ColliderKind::Box: {
      const Vec3 s = static_cast<const BoxCollider&>(col).size;
      k.values[6] = s.x;
      k.values[7] = s.y;
      k.values[8] = s.z;
      break;
    }
    case ColliderKind::Sphere:
      k.values[6] = static_cast<const SphereCollider&>(col).radius;
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(col);
      k.values[6] = cap.radius;
      k.values[7] = cap.height;
      k.values[8] = float(cap.direction);
      break;
    }
    case ColliderKind::Terrain:
      // The revision number stands in for the heights, which are not compared one by one.
      k.extra = static_cast<const TerrainCollider&>(col).heightfield_revision();
      break;
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(col);
      // Vertex count in the high 32 bits, index count in the low. An edit that keeps both counts
      // can show only through shape_revision.
      k.extra = int64_t(m.vertices.size()) << 32 | int64_t(m.triangles.size());
      break;
    }
  }
  // A NaN would never compare equal and rebuild the shape every step.
  for (float& v : k.values)
    if (!std::isfinite(v)) v = 0;
  return k;
}

// Records the key and sets has_shape even when no shape comes out, as for an empty terrain or a
// mesh without usable triangles. c.shape is then null, so users of the link must check it.
void PhysicsWorld::BuildShape(ColliderLink& c) {
  c.key = KeyOf(c);
  c.has_shape = true;
  // The shape goes first because it points into the mesh or the heights released after it.
  c.shape.reset();
  c.mesh.reset();
  c.ground.reset();
  const Collider& col = *c.collider;
  switch (col.kind()) {
    case ColliderKind::Box: {
      const Vec3 h = BoxHalfExtents(static_cast<const BoxCollider&>(col), c.scale);
      auto s = std::make_unique<btBoxShape>(ToBt(h));
      // Bullet rounds a box's edges by its margin; small boxes need a smaller one.
      s->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
      c.shape = std::move(s);
      break;
    }
    case ColliderKind::Sphere:
      c.shape = std::make_unique<btSphereShape>(
          SphereRadius(static_cast<const SphereCollider&>(col), c.scale));
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(col);
      if (cap.direction < 0 || cap.direction > 2)
        Log::Error(Where(col) + ": direction " + std::to_string(cap.direction) +
                   " is not 0, 1 or 2; using 1 (Y)");
      const CapsuleDims d = CapsuleDimsOf(cap, c.scale);
      // Bullet's capsules take the length between the cap centres, not the full height.
      const float h = d.half_segment * 2.0f;
      if (d.axis == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(d.radius, h);
      else if (d.axis == 2)
        c.shape = std::make_unique<btCapsuleShapeZ>(d.radius, h);
      else
        c.shape = std::make_unique<btCapsuleShape>(d.radius, h);
      break;
    }
    case ColliderKind::Terrain: {
      // The collider's own heights, held for as long as the shape reads them.
      std::shared_ptr<const Heightfield> ground =
          static_cast<const TerrainCollider&>(col).shared_heightfield();
      const Heightfield& hf = *ground;
      if (hf.empty()) break;
      auto [lo, hi] = std::minmax_element(hf.heights.begin(), hf.heights.end());
      float mn = *lo, mx = *hi;
      // A level field gets a small height range in place of an empty one: all heights at 5 give
      // about 4.9995 to 5.0005.
      if (mx - mn < 1e-3f) {
        mn -= 0.0005f;
        mx += 0.0005f;
      }
      // The middle of the range, kept for ColliderPose to lift the shape by: heights from 2 to 10
      // give 6.
      c.height_offset = (mn + mx) * 0.5f;
      auto s =
          std::make_unique<GroundShape>(hf.columns, hf.rows, hf.heights.data(), mn, mx, 1, false);
      // Samples are built one unit apart and spread here to cell_size; heights stay unscaled.
      s->setLocalScaling(btVector3(hf.cell_size, 1.0f, hf.cell_size));
      s->buildAccelerator();
      c.shape = std::move(s);
      c.ground = std::move(ground);
      break;
    }
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(col);
      const Vec3 s = SafeScale(c.scale);
      const Vec3 ctr = Finite(m.center);
      auto mesh = std::make_unique<btTriangleMesh>(true, false);
      size_t bad = 0;
      const size_t n = m.triangles.size() / 3;
      // Center and scale are baked into the vertices, so ColliderPose must not add the center
      // again. A coordinate of 1 with center 1 and scale 2 ends at 4.
      auto vertex = [&](int i) { return ToBt((Finite(m.vertices[size_t(i)]) + ctr) * s); };
      for (size_t t = 0; t < n; ++t) {
        const int a = m.triangles[t * 3], b = m.triangles[t * 3 + 1], d = m.triangles[t * 3 + 2];
        const int nv = int(m.vertices.size());
        // Checked before vertex() indexes the array. One bad index drops its whole triangle and
        // the rest are kept.
        if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
          ++bad;
          continue;
        }
        mesh->addTriangle(vertex(a), vertex(b), vertex(d), true);
      }
      if (m.triangles.size() % 3 != 0)
        Log::Error(Where(col) + ": " + std::to_string(m.triangles.size()) +
                   " triangle indices is not a multiple of 3; the last ones are ignored");
      if (bad)
        Log::Error(Where(col) + ": " + std::to_string(bad) +
                   " triangles name vertices it does not have; skipped");
      if (mesh->getNumTriangles() == 0) {
        Log::Error(Where(col) + " has no triangles; it collides with nothing");
        break;
      }
      c.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
      // The shape holds only a raw pointer to the mesh, so the link must own the mesh for as long
      // as the shape exists. Moving the unique_ptr does not change the address.
      c.mesh = std::move(mesh);
      break;
    }
  }
}

// Gives the world pose from the current transform, without scale, which is already in the shape.
btTransform PhysicsWorld::ColliderPose(const ColliderLink& c) const {
  const Collider& col = *c.collider;
  const Transform& t = col.transform();
  switch (col.kind()) {
    case ColliderKind::Terrain: {
      const Heightfield& hf = static_cast<const TerrainCollider&>(col).heightfield();
      // The origin is the field's corner while the shape is placed by its middle. Width 100, depth
      // 60 and offset 6 from a zero origin give (50, 6, 30). The entity's own transform plays no
      // part.
      const Vec3 o = hf.origin + Vec3(hf.width() * 0.5f, c.height_offset, hf.depth() * 0.5f);
      return btTransform(btQuaternion::getIdentity(), ToBt(o));
    }
    case ColliderKind::Mesh:
      return btTransform(ToBt(t.rotation()), ToBt(t.position()));
    default:
      return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(Finite(col.center))));
  }
}

btTransform PhysicsWorld::ChildLocalPose(const BodyLink& b, const ColliderLink& c) const {
  // Body pose times this result gives the collider's world pose back. With no rotation, a body at
  // x 10 and a collider at x 12 give a local x of 2.
  return EntityPose(b.body->entity()).inverse() * ColliderPose(c);
}

}  // namespace wk::detail
