/*
 * Turns the step's Bullet manifolds into one contact per pair of colliders, then tells the
 * components on both sides. Gather sums the contact points by pair, compares the result with the
 * committed contacts to queue events, and commits the new list; Deliver drains that queue through
 * the Tell methods. Hooks run game code that may destroy colliders or end pairs, so delivery works
 * on copies and handles and looks things up again between calls.
 */
#include <algorithm>
#include <limits>

#include "platform/physics/PhysicsInternal.h"

namespace wk::detail {

namespace {

// Keeps the nesting depth of deliveries right even if a hook throws.
struct DepthGuard {
  explicit DepthGuard(size_t& d) : d_(d) { ++d_; }
  ~DepthGuard() { --d_; }
  size_t& d_;
};

}  // namespace

Party PhysicsWorld::PartyOf(const ColliderLink& c) const {
  Party p;
  p.collider = c.collider;
  p.entity = &c.collider->entity();
  p.body_entity = c.body_entity;
  p.id = c.id;
  return p;
}

void PhysicsWorld::Gather() {
  gathered_.clear();
  const int n = dispatcher_.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    // Bullet keeps a manifold while two boxes overlap, even if the shapes do not touch.
    if (np == 0) continue;
    const ObjectTag* t0 = TagOf(m->getBody0());
    const ObjectTag* t1 = TagOf(m->getBody1());
    if (!t0 || !t1) continue;
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      // The point's index picks the child of a compound, so one manifold can yield several pairs.
      ColliderLink* c0 = Resolve(t0, p.m_index0);
      ColliderLink* c1 = Resolve(t1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // Ordering by id gives a pair the same key whichever body Bullet lists first: ids 7 and 3
      // become lo 3, hi 7, with swap set.
      const bool swap = c0->id > c1->id;
      ColliderLink* lo = swap ? c1 : c0;
      ColliderLink* hi = swap ? c0 : c1;
      const uint64_t key = PairKey(lo->id, hi->id);
      // Only the last entry is compared, so points keyed A, A, B, A make three entries;
      // MergeByPair joins the two for A afterwards.
      if (gathered_.empty() || gathered_.back().key != key) {
        Contact k;
        k.key = key;
        k.lo = lo;
        k.hi = hi;
        k.trigger = lo->tag.trigger || hi->tag.trigger;
        k.min_distance = std::numeric_limits<float>::infinity();
        gathered_.push_back(k);
      }
      Contact& k = gathered_.back();
      // Bullet's normal points from body 1 to body 0; ours from hi to lo.
      const Vec3 nb = FromBt(p.m_normalWorldOnB);
      k.normal_sum += swap ? -nb : nb;
      k.point_sum += (FromBt(p.getPositionWorldOnA()) + FromBt(p.getPositionWorldOnB())) * 0.5f;
      k.impulse += p.getAppliedImpulse();
      k.min_distance = std::min(k.min_distance, p.getDistance());
      ++k.points;
    }
  }
  MergeByPair(gathered_);
  DiffContacts(committed_, gathered_, next_, events_, sorted_events_);
  // Velocity of a point on the body before the step, since the solver has already changed the
  // current one. With a spin of (0, 2, 0) and a point 3 along x from the origin, the turn adds (0,
  // 0, -6). A collider without a body counts as still.
  auto velocity_at = [](const ColliderLink* c, const Vec3& point) {
    const BodyLink* b = c->owner;
    if (!b) return Vec3(0);
    return b->pre_linear + glm::cross(b->pre_angular, point - b->pre_origin);
  };
  for (Contact& k : next_) {
    k.p_lo = PartyOf(*k.lo);
    k.p_hi = PartyOf(*k.hi);
    if (k.started && !k.trigger) {
      const Vec3 point = k.point_sum / float(std::max(k.points, 1));
      k.v_lo = velocity_at(k.lo, point);
      k.v_hi = velocity_at(k.hi, point);
    }
  }
  committed_.swap(next_);
}

// The binary search needs committed_ sorted by key. The pointer holds only until committed_
// changes, so it must not be kept across a hook.
Contact* PhysicsWorld::FindCommitted(uint64_t key) {
  auto it = std::lower_bound(committed_.begin(), committed_.end(), key,
                             [](const Contact& c, uint64_t k) { return c.key < k; });
  return (it != committed_.end() && it->key == key) ? &*it : nullptr;
}

void PhysicsWorld::Deliver() {
  for (size_t k = 0; k < events_.size(); ++k) {
    if (events_[k].done) continue;
    events_[k].done = true;
    // A copy, because hooks run below and a reference into events_ would not survive its growth.
    const ContactEvent e = events_[k];
    // An exit carries its own parties, as the pair may no longer be in committed_.
    if (e.type == EventType::TriggerExit) {
      SendExit({e.lo, e.hi, e.tell_lo, e.tell_hi});
      continue;
    }
    // Enters and stays look the pair up afresh before each side: a callback may have ended it.
    Contact* c = FindCommitted(e.key);
    if (!c || (e.type == EventType::TriggerStay && !(c->told_lo && c->told_hi))) continue;
    // Set before the hook runs, so the flag already stands if the hook itself ends the pair.
    c->told_lo = true;
    const Contact copy = *c;
    Collision lo, hi;
    if (e.type == EventType::CollisionEnter) {
      Vec3 n = copy.normal_sum;
      // Opposed normals can cancel out: (1, 0, 0) and (-1, 0, 0) sum to zero, which cannot be
      // normalized, so kUp stands in.
      n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : kUp;
      lo.point = copy.point_sum / float(std::max(copy.points, 1));
      lo.normal = n;  // the lower side is pushed by the higher one along n
      lo.impulse = n * copy.impulse;
      // The other side's velocity minus the listener's: if lo falls at -5 onto a still hi, lo is
      // told +5 and hi -5.
      lo.relative_velocity = copy.v_hi - copy.v_lo;
      hi = lo;
      hi.normal = -n;
      hi.impulse = -lo.impulse;
      hi.relative_velocity = -lo.relative_velocity;
      TellCollision(copy.p_lo, copy.p_hi, lo);
    } else {
      TellTrigger(e.type, copy.p_lo, copy.p_hi);
    }
    c = FindCommitted(e.key);
    if (!c) continue;
    c->told_hi = true;
    if (e.type == EventType::CollisionEnter)
      TellCollision(copy.p_hi, copy.p_lo, hi);
    else
      TellTrigger(e.type, copy.p_hi, copy.p_lo);
  }
  events_.clear();
}

namespace {
// Only components whose type has the hook (`hook`, one of TypeInfo's hook bits) are told: the
// others' hooks are empty, and an animal carries dozens of shape parts.
template <class Fn>
void DeliverTo(std::deque<std::vector<ComponentHandle>>& scratch, size_t& depth,
               const EntityRef& target, const Ref<Collider>& other, uint32_t hook, const Fn& fn) {
  Entity* e = target.Get();
  if (!e || !e->ActiveInHierarchy()) return;
  // Growing a deque at its end leaves references to its elements valid, so an outer delivery's
  // list survives a nested one adding its own.
  if (scratch.size() <= depth) scratch.emplace_back();
  std::vector<ComponentHandle>& list = scratch[depth];
  list.clear();
  for (const auto& comp : e->components())
    if ((comp->type().hooks & hook) && comp->IsActiveAndEnabled()) list.push_back(comp.get());
  // Raised once the list is taken: a delivery started by a hook at depth 0 fills scratch[1] and
  // leaves scratch[0] alone.
  DepthGuard guard(depth);
  for (const ComponentHandle& h : list) {
    Component* comp = h.Get();
    // An earlier hook in this loop may have destroyed or disabled this component, or destroyed the
    // other collider.
    if (!comp || !comp->IsActiveAndEnabled()) continue;
    Collider* o = other.Get();
    if (!o) return;
    fn(*comp, *o);
  }
}
}  // namespace

void PhysicsWorld::TellTrigger(EventType type, const Party& listener, const Party& other) {
  if (!listener.collider.Get() || !other.collider.Get()) return;
  const uint32_t hook = type == EventType::TriggerEnter  ? kHookTriggerEnter
                        : type == EventType::TriggerStay ? kHookTriggerStay
                        : type == EventType::TriggerExit ? kHookTriggerExit
                                                         : 0u;
  // CollisionEnter has no trigger hook and ends here.
  if (!hook) return;
  auto call = [type](Component& comp, Collider& o) {
    switch (type) {
      case EventType::TriggerEnter:
        comp.OnTriggerEnter(o);
        break;
      case EventType::TriggerStay:
        comp.OnTriggerStay(o);
        break;
      case EventType::TriggerExit:
        comp.OnTriggerExit(o);
        break;
      case EventType::CollisionEnter:
        break;
    }
  };
  DeliverTo(scratch_, depth_, listener.entity, other.collider, hook, call);
  DeliverTo(scratch_, depth_, listener.body_entity, other.collider, hook, call);
}

void PhysicsWorld::TellCollision(const Party& listener, const Party& other, const Collision& base) {
  if (!listener.collider.Get() || !other.collider.Get()) return;
  auto call = [&base](Component& comp, Collider& o) {
    // Each component gets a fresh copy with the other collider filled in.
    Collision c = base;
    c.collider = &o;
    c.entity = &o.entity();
    comp.OnCollisionEnter(c);
  };
  DeliverTo(scratch_, depth_, listener.entity, other.collider, kHookCollisionEnter, call);
  DeliverTo(scratch_, depth_, listener.body_entity, other.collider, kHookCollisionEnter, call);
}

void PhysicsWorld::SendExit(const PendingExit& e) {
  if (e.tell_lo) TellTrigger(EventType::TriggerExit, e.lo, e.hi);
  if (e.tell_hi) TellTrigger(EventType::TriggerExit, e.hi, e.lo);
}

}  // namespace wk::detail
