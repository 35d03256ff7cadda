/*
 * Answers ray casts and sphere overlaps against the Bullet world. Each query calls Flush first,
 * then hands Bullet a callback that filters twice: whole objects by tag before the exact test,
 * then the single collider that Resolve finds from the reported child index. Results gather in the
 * callback as Hit records or collider links and become public types only after Bullet returns, in
 * a fixed order where there can be several.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"

namespace wk::detail {

namespace {

// Ray and overlap queries: a layer mask on each collider's own entity, triggers on request.
struct QueryFilter {
  uint32_t mask = 0;
  bool triggers = false;
  // Takes null, so the result of Resolve can be passed in unchecked.
  bool Accept(const ColliderLink* c) const {
    if (!c || (c->tag.trigger && !triggers)) return false;
    // Bit n of the mask stands for layer n: mask 4 accepts layer 2 only, and mask 0 accepts
    // nothing.
    return (mask >> uint32_t(c->collider->entity().layer())) & 1u;
  }
  // Broadphase test: a body's compound is let through and filtered child by child.
  bool AcceptObject(const btCollisionObject* o) const {
    const ObjectTag* t = TagOf(o);
    if (!t) return false;
    if (t->collider) return Accept(t->collider);
    // Children may differ in layer and trigger flag, so refusing the whole object here could lose
    // a valid child. The callbacks run Accept again on the resolved child.
    return t->is_body || t->group;
  }
};

struct Hit {
  float fraction = 1;
  ColliderLink* collider = nullptr;
  btVector3 normal{0, 1, 0};
};

ColliderLink* ChildOfRay(const btCollisionWorld::LocalRayResult& r) {
  const ObjectTag* t = TagOf(r.m_collisionObject);
  // For a compound, Bullet puts the child's index in m_triangleIndex. Without shape info, -1 still
  // resolves an object tagged with its own collider, or a body with exactly one child.
  const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  return PhysicsWorld::Resolve(t, index);
}

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool in_world) {
  // A local normal needs only the object's rotation, because a direction has no position.
  btVector3 n = in_world ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  // A normal shorter than about 1e-6 is returned as it is, since normalizing it would divide by
  // almost zero.
  if (n.length2() > 1e-12f) n.normalize();
  return n;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  Hit hit;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
    ColliderLink* c = ChildOfRay(r);
    // A refused collider leaves the fraction alone, so a filtered trigger in front does not hide
    // what stands behind it. On a tie the first hit reported stays.
    if (!filter.Accept(c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = {r.m_hitFraction, c, WorldNormal(r, in_world)};
    return r.m_hitFraction;
  }
};

struct AllRay : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  // Never lowers m_closestHitFraction, so Bullet goes on reporting along the whole ray instead of
  // cutting it at the first hit.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
    ColliderLink* c = ChildOfRay(r);
    if (!filter.Accept(c)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    // A ray crossing a triangle edge of the terrain reports both triangles: keep the nearest.
    for (Hit& h : hits)
      if (h.collider == c) {
        if (r.m_hitFraction < h.fraction) h = {r.m_hitFraction, c, WorldNormal(r, in_world)};
        return m_closestHitFraction;
      }
    hits.push_back({r.m_hitFraction, c, WorldNormal(r, in_world)});
    return m_closestHitFraction;
  }
};

struct Overlap : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe = nullptr;
  std::vector<ColliderLink*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points that are near but still apart; a distance of exactly 0 counts as
    // touching.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the pair in either order, so the probe's address decides which side is the
    // other object and which index belongs to it.
    const bool first_is_probe = w0->getCollisionObject() == probe;
    const btCollisionObject* other =
        first_is_probe ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderLink* c = PhysicsWorld::Resolve(TagOf(other), first_is_probe ? i1 : i0);
    // One collider can give several contact points but is listed once.
    if (filter.Accept(c) && std::find(found.begin(), found.end(), c) == found.end())
      found.push_back(c);
    return 0;
  }
};

bool RayFromTo(const Vec3& origin, const Vec3& direction, float max_distance, btVector3& from,
               btVector3& to, Vec3& dir, float& length) {
  if (!IsFinite(origin) || !IsFinite(direction)) return false;
  const float d2 = glm::dot(direction, direction);
  // Written as negated comparisons so that NaN fails too. A direction need not be unit length,
  // only longer than about 1e-6.
  if (!(d2 > 1e-12f) || !(max_distance > 0)) return false;
  dir = direction / std::sqrt(d2);
  // An infinite max_distance becomes kMaxRayLength, which keeps the end point finite.
  length = std::min(max_distance, Physics::kMaxRayLength);
  from = ToBt(origin);
  to = ToBt(origin + dir * length);
  return true;
}

// The fraction runs from 0 to 1 over the clamped length: 0.25 of a 20 unit ray gives distance 5.
// Needs a Hit whose collider is set.
RaycastHit MakeHit(const Hit& h, const Vec3& origin, const Vec3& dir, float length) {
  RaycastHit out;
  out.distance = h.fraction * length;
  out.point = origin + dir * out.distance;
  out.normal = FromBt(h.normal);
  out.collider = h.collider->collider;
  out.entity = &out.collider->entity();
  return out;
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float max_distance, uint32_t mask, bool triggers) {
  Flush();
  btVector3 from, to;
  Vec3 dir;
  float length = 0;
  if (!RayFromTo(origin, direction, max_distance, from, to, dir, length)) return false;
  ClosestRay cb;
  cb.filter = {mask, triggers};
  world_.rayTest(from, to, cb);
  // On a miss the caller's hit keeps its old contents.
  if (!cb.hit.collider) return false;
  hit = MakeHit(cb.hit, origin, dir, length);
  return true;
}

void PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float max_distance,
                              uint32_t mask, bool triggers, std::vector<RaycastHit>& out) {
  Flush();
  btVector3 from, to;
  Vec3 dir;
  float length = 0;
  if (!RayFromTo(origin, direction, max_distance, from, to, dir, length)) return;
  AllRay cb;
  cb.filter = {mask, triggers};
  world_.rayTest(from, to, cb);
  // Bullet reports in traversal order, not by distance. The stable sort keeps that order between
  // equal fractions.
  std::stable_sort(cb.hits.begin(), cb.hits.end(),
                   [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
  for (const Hit& h : cb.hits) out.push_back(MakeHit(h, origin, dir, length));
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask, bool triggers,
                                 std::vector<Collider*>& out) {
  Flush();
  if (!IsFinite(center) || !(radius > 0) || !std::isfinite(radius)) return;
  btSphereShape sphere(radius);
  // The probe lives on the stack and is never added to the world; contactTest needs only its shape
  // and transform.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlap cb;
  cb.filter = {mask, triggers};
  cb.probe = &probe;
  world_.contactTest(&probe, cb);
  // Sorting by id makes the result independent of the order in which Bullet visits its pairs.
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderLink* a, const ColliderLink* b) { return a->id < b->id; });
  for (ColliderLink* c : cb.found) out.push_back(c->collider);
}

}  // namespace wk::detail
