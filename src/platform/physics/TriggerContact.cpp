/*
 * Decides whether a trigger touches another shape by measuring the distance between simple cores
 * and subtracting their radii. The dispatcher picks this path when it creates the algorithm for a
 * pair; from then on each processCollision rebuilds both cores from the current poses, measures
 * them and adds at most one contact point. Spheres are handled as segments of zero length, so two
 * routines suffice: segment to segment and segment to box. Pairs the dispatcher does not accept go
 * to Bullet's own choice.
 */
#include "platform/physics/TriggerContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "platform/physics/ManifoldAlgorithm.h"

namespace wk::detail {

namespace {

// The nearest points of segments p1q1 and p2q2 (Ericson, Real-Time Collision Detection, 5.1.9);
// a segment may be a point.
void NearestOfSegments(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                       const btVector3& q2, btVector3& c1, btVector3& c2) {
  // The points sought are p1 + s × d1 and p2 + t × d2, with s and t in 0..1. a and e are squared
  // lengths, so kTiny tells a segment from a point before anything is divided by them.
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  constexpr float kTiny = 1e-12f;
  float s = 0, t = 0;
  if (a <= kTiny && e <= kTiny) {
    s = t = 0;
  } else if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = d1.dot(r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      // denom approaches zero as the segments become parallel. Many pairs may then be equally
      // near, so s starts at 0 and t follows from it.
      const float b = d1.dot(d2), denom = a * e - b * b;
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves its range it is pinned to that end and s is solved again for the fixed
      // point. For (0,0,0)-(4,0,0) and (6,1,0)-(6,5,0), s clamps from 1.5 to 1, t comes out as
      // -0.25 and becomes 0, and s stays 1: the nearest points are (4,0,0) and (6,1,0).
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

// Gives the point of an origin-centred box nearest to p; a point already inside comes back
// unchanged.
btVector3 Clamp(const btVector3& p, const btVector3& half) {
  return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
          std::clamp(p.z(), -half.z(), half.z())};
}

// Whether segment pq (box space) passes through the box of half extents `half`; `at` is a point
// of it inside the box.
bool SegmentInBox(const btVector3& p, const btVector3& q, const btVector3& half, btVector3& at) {
  // t0..t1 is the part of the segment still inside every slab tested so far, and each axis can
  // only shrink it.
  float t0 = 0, t1 = 1;
  const btVector3 d = q - p;
  for (int i = 0; i < 3; ++i) {
    // A segment that hardly moves along this axis would divide by almost zero, so it is only
    // tested for lying between the two faces. A zero-length segment takes this branch on all three
    // axes.
    if (std::abs(d[i]) < 1e-12f) {
      if (p[i] < -half[i] || p[i] > half[i]) return false;
      continue;
    }
    float ta = (-half[i] - p[i]) / d[i], tb = (half[i] - p[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  // The middle of the inside stretch: from (-3,0,0) to (3,0,0) through half extents of 1, t runs
  // from 1/3 to 2/3 and the point is the origin.
  at = p + d * (0.5f * (t0 + t1));
  return true;
}

// The nearest points of segment pq and a box, both in the box's space: the squared distance from
// a point of the segment to the box is convex along it, so a golden-section search finds it.
void NearestOfSegmentAndBox(const btVector3& p, const btVector3& q, const btVector3& half,
                            btVector3& on_segment, btVector3& on_box) {
  btVector3 inside;
  // Settled first because the gap is zero along the whole inside stretch; one shared point gives
  // Near a core distance of zero.
  if (SegmentInBox(p, q, half, inside)) {
    on_segment = on_box = inside;
    return;
  }
  const btVector3 d = q - p;
  auto gap = [&](float t) {
    const btVector3 x = p + d * t;
    return (x - Clamp(x, half)).length2();
  };
  constexpr float kGolden = 0.618034f;
  float lo = 0, hi = 1;
  // With this ratio, one of the two probes can be reused whenever the interval shrinks, so each
  // round needs a single new gap. From 0..1 the probes are 0.382 and 0.618; keeping the left part
  // makes 0.382 the new m2 and places m1 at about 0.236.
  float m1 = hi - kGolden * (hi - lo), m2 = lo + kGolden * (hi - lo);
  float f1 = gap(m1), f2 = gap(m2);
  // Each round keeps about 0.618 of the interval, so the tolerance is reached after about 29
  // rounds; the cap of 32 bounds the work in any case.
  for (int i = 0; i < 32 && hi - lo > 1e-6f; ++i) {
    if (f1 <= f2) {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - kGolden * (hi - lo);
      f1 = gap(m1);
    } else {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + kGolden * (hi - lo);
      f2 = gap(m2);
    }
  }
  float t = 0.5f * (lo + hi);
  // The ends are candidates too: the search only narrows to within its tolerance of them.
  for (float end : {0.0f, 1.0f})
    if (gap(end) < gap(t)) t = end;
  on_segment = p + d * t;
  on_box = Clamp(on_segment, half);
}

class TriggerContact : public ManifoldAlgorithm {
 public:
  TriggerContact(const btCollisionAlgorithmConstructionInfo& ci,
                 const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
      : ManifoldAlgorithm(ci.m_manifold, ci, body0, body1) {}

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    if (!manifold_) return;
    result->setPersistentManifold(manifold_);
    // One point while they overlap, none once they part: the manifold is the answer of this step.
    if (own_manifold_) manifold_->clearManifold();
    const Core a = CoreOf(*body0->getCollisionShape(), body0->getWorldTransform());
    const Core b = CoreOf(*body1->getCollisionShape(), body1->getWorldTransform());
    // The reach is the manifold's breaking threshold, so a pair separated by no more than that
    // still gets a point, with a positive distance.
    const Nearness n = Near(a, b, manifold_->getContactBreakingThreshold());
    if (!n.near) return;
    // The result takes the normal on its second object, pointing at its first; a compound hands
    // its children over in either order.
    if (result->getBody0Internal() == body0->getCollisionObject())
      result->addContactPoint(n.normal, n.on_b, n.distance);
    else
      result->addContactPoint(-n.normal, n.on_a, n.distance);
  }
};

}  // namespace

// Poses are applied here, so point and segment cores are in world space. A shape type without a
// case keeps kNone, for which Near reports no contact.
Core CoreOf(const btCollisionShape& shape, const btTransform& pose) {
  Core c;
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      c.kind = Core::kPoint;
      // Both ends are set because Near passes a and b to the segment routines without looking for
      // kPoint.
      c.a = c.b = pose.getOrigin();
      c.radius = static_cast<const btSphereShape&>(shape).getRadius();
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      btVector3 axis(0, 0, 0);
      // Bullet's half height leaves out the round caps: with up axis 1 and half height 0.5, the
      // segment runs from (0,-0.5,0) to (0,0.5,0) before the pose is applied, and the radius adds
      // the caps.
      axis[cap.getUpAxis()] = cap.getHalfHeight();
      c.kind = Core::kSegment;
      c.a = pose * -axis;
      c.b = pose * axis;
      c.radius = cap.getRadius();
      break;
    }
    case BOX_SHAPE_PROXYTYPE:
      c.kind = Core::kBox;
      c.box = pose;
      c.half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      break;
    default:
      break;
  }
  return c;
}

Nearness Near(const Core& a, const Core& b, float reach) {
  Nearness n;
  if (a.kind == Core::kNone || b.kind == Core::kNone ||
      (a.kind == Core::kBox && b.kind == Core::kBox))
    return n;
  btVector3 ca, cb;  // the nearest points of the cores
  if (a.kind == Core::kBox || b.kind == Core::kBox) {
    const Core& box = a.kind == Core::kBox ? a : b;
    const Core& seg = a.kind == Core::kBox ? b : a;
    // In the box's own space its faces line up with the axes, which the clamping and slab tests
    // rely on. The results are turned back to world space and then put in the caller's order,
    // because the normal must point from b to a.
    const btTransform to_box = box.box.inverse();
    btVector3 on_seg, on_box;
    NearestOfSegmentAndBox(to_box * seg.a, to_box * seg.b, box.half, on_seg, on_box);
    on_seg = box.box * on_seg;
    on_box = box.box * on_box;
    ca = a.kind == Core::kBox ? on_box : on_seg;
    cb = a.kind == Core::kBox ? on_seg : on_box;
  } else {
    NearestOfSegments(a.a, a.b, b.a, b.b, ca, cb);
  }
  const btVector3 between = ca - cb;
  const float length = between.length();
  // Cores that meet give no direction, so up stands in and a division by zero is avoided.
  n.normal = length > 1e-6f ? between / length : btVector3(0, 1, 0);
  // Negative when the surfaces overlap. Spheres of radius 1 at (2,0,0) and 0.5 at the origin have
  // cores 2 apart, so the distance is 0.5, with surface points (1,0,0) and (0.5,0,0); they count
  // as near only if reach is at least 0.5.
  n.distance = length - a.radius - b.radius;
  n.on_a = ca - n.normal * a.radius;
  n.on_b = cb + n.normal * b.radius;
  n.near = n.distance <= reach;
  return n;
}

btCollisionAlgorithm* GameDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0,
                                                    const btCollisionObjectWrapper* body1,
                                                    btPersistentManifold* shared,
                                                    ebtDispatcherQueryType type) {
  // Only contact-point queries take the short path; closest-point queries stay with Bullet even
  // for a trigger.
  if (type == BT_CONTACT_POINT_ALGORITHMS && (!body0->getCollisionObject()->hasContactResponse() ||
                                              !body1->getCollisionObject()->hasContactResponse())) {
    auto kind = [](const btCollisionObjectWrapper* w) {
      const int t = w->getCollisionShape()->getShapeType();
      return t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE ? 1
             : t == BOX_SHAPE_PROXYTYPE                                  ? 2
                                                                         : 0;
    };
    const int k0 = kind(body0), k1 = kind(body1);
    // Kind 1 is a round shape, 2 a box and 0 anything else. A compound is 0 and goes to Bullet,
    // whose compound algorithm asks this dispatcher again for its children.
    if (k0 && k1 && !(k0 == 2 && k1 == 2)) {
      btCollisionAlgorithmConstructionInfo ci;
      ci.m_dispatcher1 = this;
      ci.m_manifold = shared;
      // The memory must come from the dispatcher, since Bullet destroys an algorithm in place and
      // hands its memory back to the dispatcher.
      void* mem = allocateCollisionAlgorithm(sizeof(TriggerContact));
      return new (mem) TriggerContact(ci, body0, body1);
    }
  }
  return btCollisionDispatcher::findAlgorithm(body0, body1, shared, type);
}

}  // namespace wk::detail
