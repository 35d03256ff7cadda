#include "platform/physics/GroundContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <new>

#include "platform/physics/GroundShape.h"
#include "platform/physics/ManifoldAlgorithm.h"

namespace wk::detail {

namespace {

bool CanTurn(const btCollisionObject& o) {
  const btRigidBody* body = btRigidBody::upcast(&o);
  return !body || !body->getAngularFactor().fuzzyZero();
}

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

    // The spheres that sample the shape: its own, or a capsule's at each cap and in the middle.
    btVector3 centres[3];
    float radius = 0;
    int count = 0;
    const btCollisionShape* s = convex->getCollisionShape();
    if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      centres[count++] = ct.getOrigin();
      radius = static_cast<const btSphereShape*>(s)->getRadius();
    } else {
      const auto* cap = static_cast<const btCapsuleShape*>(s);
      btVector3 axis(0, 0, 0);
      axis[cap->getUpAxis()] = cap->getHalfHeight();
      const btVector3 half = ct.getBasis() * axis;
      radius = cap->getRadius();
      centres[count++] = ct.getOrigin() - half;
      centres[count++] = ct.getOrigin();
      centres[count++] = ct.getOrigin() + half;
    }
    btVector3 local[3], nearest[3];
    bool found[3];
    for (int i = 0; i < count; ++i) local[i] = gt.invXform(centres[i]);
    shape.NearestOfEach(local, count, radius + threshold, nearest, found);

    // Each sphere's touch: the normal from the ground towards the shape and the depth along it.
    struct Touch {
      btVector3 normal, on_ground;
      float depth;
    } touch[3];
    int touching = 0, deepest = -1;
    for (int i = 0; i < count; ++i) {
      if (!found[i]) continue;
      const btVector3& centre = local[i];
      btVector3 n = centre - nearest[i];
      const float dist = n.length();
      // A centre on (or below) the surface: push straight up, the way out of a height field.
      n = dist > 1e-6f ? n / dist : btVector3(0, 1, 0);
      if (centre.y() < nearest[i].y() && dist > 1e-6f) n = -n;
      const float depth = (centre.y() < nearest[i].y() ? -dist : dist) - radius;
      found[i] = depth <= threshold;
      if (!found[i]) continue;
      touch[i] = {gt.getBasis() * n, gt * nearest[i], depth};
      ++touching;
      if (deepest < 0 || depth < touch[deepest].depth) deepest = i;
    }
    auto add = [&](const btVector3& centre_world, const btVector3& normal,
                   const btVector3& on_ground, float depth) {
      if (convex_is_a)
        result->addContactPoint(normal, on_ground, depth);
      else
        result->addContactPoint(-normal, centre_world - normal * radius, depth);
    };
    if (touching > 1 && !CanTurn(*convex->getCollisionObject())) {
      // A body that cannot turn is only pushed, never turned, by the ground: one point at the
      // deepest sphere, along the touching normals weighted by how deep each is, holds it as the
      // three did, with a third of the solver's rows.
      btVector3 sum(0, 0, 0);
      for (int i = 0; i < count; ++i)
        if (found[i]) sum += touch[i].normal * (threshold - touch[i].depth + 1e-4f);
      const float len = sum.length();
      const btVector3 n = len > 1e-6f ? sum / len : touch[deepest].normal;
      const float depth = touch[deepest].depth;
      // The ground point below the deepest sphere along that normal.
      add(centres[deepest], n, centres[deepest] - n * (radius + depth), depth);
    } else {
      for (int i = 0; i < count; ++i)
        if (found[i]) add(centres[i], touch[i].normal, touch[i].on_ground, touch[i].depth);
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
