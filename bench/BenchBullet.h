#pragma once
// What the bare Bullet sides of the free-play benchmarks share (only benchmarks that link Bullet
// include it).
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/physics/Heightfield.h"

namespace bench {

// The landscape's heightfield as a static Bullet object placed where the terrain collider puts
// it; the heights are copied into `heights`, which must outlive the shape.
struct BareGround {
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> shape;
  std::unique_ptr<btCollisionObject> object;

  btCollisionObject* Build(const wk::Heightfield& hf) {
    heights = hf.heights;
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    shape = std::make_unique<btHeightfieldTerrainShape>(hf.columns, hf.rows, heights.data(), 1, *lo,
                                                        *hi, 1, PHY_FLOAT, false);
    shape->setLocalScaling(btVector3(hf.cell_size, 1, hf.cell_size));
    object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(
        btTransform(btQuaternion::getIdentity(),
                    btVector3(hf.origin.x + hf.width() * 0.5f, hf.origin.y + (*lo + *hi) * 0.5f,
                              hf.origin.z + hf.depth() * 0.5f)));
    return object.get();
  }
};

}  // namespace bench
