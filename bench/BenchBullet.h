#pragma once
// What the bare Bullet sides of the free-play benchmarks share (only benchmarks that link Bullet
// include it).
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/physics/GroundShape.h"
#include "platform/physics/Heightfield.h"

namespace bench {

// The landscape's heightfield as a static Bullet object placed where the terrain collider puts
// it; the heights are copied into `heights`, which must outlive the shape. With `game_shape` the
// shape is the game's own ground (Bullet's heightfield with the game's tighter triangle search),
// the one the game's closed-form ground contact is written for; without, Bullet's plain one.
struct BareGround {
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> shape;
  std::unique_ptr<btCollisionObject> object;

  btCollisionObject* Build(const wk::Heightfield& hf, bool game_shape = false) {
    heights = hf.heights;
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    if (game_shape)
      shape = std::make_unique<wk::detail::GroundShape>(hf.columns, hf.rows, heights.data(), *lo,
                                                        *hi, 1, false);
    else
      shape = std::make_unique<btHeightfieldTerrainShape>(hf.columns, hf.rows, heights.data(), 1,
                                                          *lo, *hi, 1, PHY_FLOAT, false);
    shape->setLocalScaling(btVector3(hf.cell_size, 1, hf.cell_size));
    shape->buildAccelerator();  // as the game's terrain: ray casts take the accelerated walk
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
