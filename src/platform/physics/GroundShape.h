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

 private:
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
