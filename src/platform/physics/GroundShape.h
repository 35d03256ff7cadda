#pragma once
// Inside the physics layer only (it includes Bullet).
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace wk::detail {

// The terrain with a tighter triangle search: Bullet's own widens every query by a whole cell on
// each side and culls triangles by height only, so resting bodies were tested against many
// triangles they cannot touch. Same triangles as Bullet's (each quad cut from (x, z + 1) to
// (x + 1, z), as the renderer cuts them), same order, same part ids; ray casts keep Bullet's own
// accelerated walk.
class GroundShape : public btHeightfieldTerrainShape {
 public:
  using btHeightfieldTerrainShape::btHeightfieldTerrainShape;

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                           const btVector3& aabb_max) const override;

  // The point of the ground nearest to `centre` (in the shape's own space) among the triangles
  // within `reach` of it, across and along; false when none is that close.
  bool Nearest(const btVector3& centre, float reach, btVector3& nearest) const;
  // The same for up to kMaxNear centres in one walk over the cells they share (the spheres along
  // a capsule): found[i] and nearest[i] are what Nearest gives for centres[i], to the bit.
  static constexpr int kMaxNear = 4;
  void NearestOfEach(const btVector3* centres, int count, float reach, btVector3* nearest,
                     bool* found) const;

 private:
  // The grid cells within `reach` of `centre` across and along: x0..x1-1, z0..z1-1 (empty when
  // none, or when a value is not finite).
  struct Cells {
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  };
  Cells CellsNear(const btVector3& centre, float reach) const;
  // Grid vertex (x, z) as getVertex gives it, to the bit, read straight from float heights with
  // the up axis Y (getVertex reads through a virtual call and two switches per vertex).
  bool plain_floats() const { return m_heightDataType == PHY_FLOAT && m_upAxis == 1; }
  btVector3 GridVertex(int x, int z) const {
    const float h = m_heightfieldDataFloat[z * m_heightStickWidth + x];
    return btVector3((-m_width / btScalar(2.0)) + btScalar(x), h - m_localOrigin.getY(),
                     (-m_length / btScalar(2.0)) + btScalar(z)) *
           m_localScaling;
  }
};

}  // namespace wk::detail
