#include "platform/physics/GroundContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <new>

#include "platform/physics/GroundShape.h"
#include "platform/physics/ManifoldAlgorithm.h"

namespace wk::detail {

namespace {

class GroundContact : public ManifoldAlgorithm {
 public:
  GroundContact(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci,
                const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
      : ManifoldAlgorithm(shared, ci, body0, body1) {}

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    if (!manifold_) return;
    const bool ground_first = body0->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* ground = ground_first ? body0 : body1;
    const btCollisionObjectWrapper* convex = ground_first ? body1 : body0;
    result->setPersistentManifold(manifold_);
    const auto& shape = *static_cast<const GroundShape*>(ground->getCollisionShape());
    const btTransform& gt = ground->getWorldTransform();
    const btTransform& ct = convex->getWorldTransform();
    const float threshold = manifold_->getContactBreakingThreshold();
    // A point is handed over in the manifold's order of the two objects, whatever the order of
    // the wrappers (a compound passes its children either way round): the normal points from
    // the manifold's second object towards its first, the point lies on the second.
    const bool convex_is_a = manifold_->getBody0() == convex->getCollisionObject();

    auto sphere = [&](const btVector3& centre_world, float radius) {
      const btVector3 centre = gt.invXform(centre_world);
      btVector3 nearest;
      if (!shape.Nearest(centre, radius + threshold, nearest)) return;
      btVector3 n = centre - nearest;
      const float dist = n.length();
      // A centre on (or below) the surface: push straight up, the way out of a height field.
      n = dist > 1e-6f ? n / dist : btVector3(0, 1, 0);
      if (centre.y() < nearest.y() && dist > 1e-6f) n = -n;
      const float depth = (centre.y() < nearest.y() ? -dist : dist) - radius;
      if (depth > threshold) return;
      const btVector3 normal = gt.getBasis() * n;  // from the ground towards the shape
      const btVector3 on_ground = gt * nearest;
      if (convex_is_a)
        result->addContactPoint(normal, on_ground, depth);
      else
        result->addContactPoint(-normal, centre_world - normal * radius, depth);
    };

    const btCollisionShape* s = convex->getCollisionShape();
    if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      sphere(ct.getOrigin(), static_cast<const btSphereShape*>(s)->getRadius());
    } else {
      const auto* cap = static_cast<const btCapsuleShape*>(s);
      btVector3 axis(0, 0, 0);
      axis[cap->getUpAxis()] = cap->getHalfHeight();
      const btVector3 half = ct.getBasis() * axis;
      const float r = cap->getRadius();
      sphere(ct.getOrigin() - half, r);
      sphere(ct.getOrigin(), r);
      sphere(ct.getOrigin() + half, r);
    }
    if (own_manifold_) result->refreshContactPoints();
  }
};

}  // namespace

btCollisionAlgorithm* GroundContactCreate::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GroundContact));
  return new (mem) GroundContact(ci.m_manifold, ci, body0, body1);
}

void RegisterGroundContact(btCollisionDispatcher& dispatcher, GroundContactCreate& create) {
  for (int convex : {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
    dispatcher.registerCollisionCreateFunc(convex, TERRAIN_SHAPE_PROXYTYPE, &create);
    dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, convex, &create);
  }
}

}  // namespace wk::detail
