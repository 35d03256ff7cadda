#pragma once
// Inside the physics layer only (it includes Bullet): the contact of spheres and capsules with the
// terrain, worked out from the height grid instead of by Bullet's general convex-against-triangle
// test. Bullet runs its iterative convex search (GJK) on every triangle near a capsule, every
// step, which made the ground the largest cost of a world of walking animals. Here a sphere is
// tested against the few triangles under it with the closed-form closest point, and a capsule as
// spheres along its axis: at each cap and in the middle, which on a landscape of smooth hills
// (cells of metres, bodies of a metre) leaves nothing of the hull above the ground unsampled.
// A body that cannot turn (every rotation frozen, as the animals and the player are) gets one
// point for all its spheres: the ground only ever pushes it, so one row of the solver holds it.
// Other shapes keep Bullet's own algorithm.
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace wk::detail {

class GroundContactCreate : public btCollisionAlgorithmCreateFunc {
 public:
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override;
};

// Registers the ground contact for spheres and capsules (either first) with the dispatcher; the
// create function must outlive it.
void RegisterGroundContact(btCollisionDispatcher& dispatcher, GroundContactCreate& create);

}  // namespace wk::detail
