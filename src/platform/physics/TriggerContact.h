#pragma once
// Inside the physics layer only (it includes Bullet): a trigger only asks whether it overlaps a
// body, never where or how deep. Bullet answers that with its general convex search and, once the
// shapes overlap (a body standing inside a region's box, all the time), its penetration search on
// top, every step; here spheres, capsules and boxes meet triggers through the closed-form distance
// of their cores (a point, a segment, a box) instead, and an overlapping pair holds one point in
// its manifold, which is all the trigger events read. Box against box and every other shape keep
// Bullet's own algorithms.
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btTransform.h>

namespace wk::detail {

// A convex shape as its core and the radius around it; boxes are taken with sharp corners.
struct Core {
  enum Kind { kNone, kPoint, kSegment, kBox } kind = kNone;
  btVector3 a{0, 0, 0}, b{0, 0, 0};  // point: a; segment: a to b (world)
  btTransform box;                   // box: its pose; half extents in `half`
  btVector3 half{0, 0, 0};
  float radius = 0;
};
Core CoreOf(const btCollisionShape& shape, const btTransform& pose);

// Whether two cores (none of them kNone, not both boxes) are within `reach` of touching, with the
// nearest points (on each shape's surface, or the cores' points when they overlap deeply) and the
// signed distance between the surfaces.
struct Nearness {
  bool near = false;
  btVector3 on_a{0, 0, 0}, on_b{0, 0, 0};
  btVector3 normal{0, 1, 0};  // from b towards a
  float distance = 0;
};
Nearness Near(const Core& a, const Core& b, float reach);

// The dispatcher of the game's world: pairs where one side is a trigger (no contact response) and
// both are spheres, capsules or boxes (not both boxes) get the closed-form overlap; everything else
// what Bullet would choose.
class GameDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0,
                                      const btCollisionObjectWrapper* body1,
                                      btPersistentManifold* shared,
                                      ebtDispatcherQueryType type) override;
};

}  // namespace wk::detail
