#include "platform/physics/PhysicsService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace wk {
namespace detail {
namespace {

// A collision starts once the shapes are this close (or the solver pushes them apart), so a body
// that Bullet reports a couple of centimetres early does not get its enter before its impact.
constexpr float kTouchSlop = 0.001f;
constexpr float kFriction = 0.6f;

const ObjectTag* TagOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

btTransform EntityPose(const Entity& e) {
  const Transform& t = e.transform();
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

std::string Where(const Component& c) {
  return c.type().name + " on \"" + c.entity().Path() + "\"";
}

int Depth(const Entity& e) {
  int d = 0;
  for (const Entity* p = e.parent(); p; p = p->parent()) ++d;
  return d;
}

bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool StaticOnly(ColliderKind k) {
  return k == ColliderKind::Terrain || k == ColliderKind::Mesh;
}

// Ray and overlap queries: a layer mask on each collider's own entity, triggers on request.
struct QueryFilter {
  uint32_t mask = 0;
  bool triggers = false;
  bool Accept(const ColliderLink* c) const {
    if (!c || (c->tag.trigger && !triggers)) return false;
    return (mask >> uint32_t(c->collider->entity().layer())) & 1u;
  }
  // Broadphase test: a body's compound is let through and filtered child by child.
  bool AcceptObject(const btCollisionObject* o) const {
    const ObjectTag* t = TagOf(o);
    if (!t) return false;
    if (t->collider) return Accept(t->collider);
    return t->is_body;
  }
};

struct Hit {
  float fraction = 1;
  ColliderLink* collider = nullptr;
  btVector3 normal{0, 1, 0};
};

ColliderLink* ChildOfRay(const btCollisionWorld::LocalRayResult& r) {
  const ObjectTag* t = TagOf(r.m_collisionObject);
  const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  return PhysicsWorld::Resolve(t, index);
}

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool in_world) {
  btVector3 n = in_world ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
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
    if (cp.getDistance() > 0) return 0;
    const bool first_is_probe = w0->getCollisionObject() == probe;
    const btCollisionObject* other =
        first_is_probe ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderLink* c = PhysicsWorld::Resolve(TagOf(other), first_is_probe ? i1 : i0);
    if (filter.Accept(c) && std::find(found.begin(), found.end(), c) == found.end())
      found.push_back(c);
    return 0;
  }
};

// The terrain with a tighter triangle search: Bullet's own widens every query by a whole cell on
// each side and culls triangles by height only, so resting bodies were tested against many
// triangles they cannot touch. Same triangles as Bullet's (each quad cut from (x, z + 1) to
// (x + 1, z), as the renderer cuts them), same order, same part ids; ray casts keep Bullet's own
// accelerated walk.
class GroundShape : public btHeightfieldTerrainShape {
 public:
  using btHeightfieldTerrainShape::btHeightfieldTerrainShape;

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                           const btVector3& aabb_max) const override {
    // Grid space: vertex (x, z) of the grid sits at x, z.
    const btVector3 lo = aabb_min / m_localScaling + m_localOrigin;
    const btVector3 hi = aabb_max / m_localScaling + m_localOrigin;
    if (!std::isfinite(lo.x()) || !std::isfinite(lo.z()) || !std::isfinite(hi.x()) ||
        !std::isfinite(hi.z()))
      return;
    const int x0 = std::max(0, int(std::floor(std::max(lo.x(), -1.0f))));
    const int z0 = std::max(0, int(std::floor(std::max(lo.z(), -1.0f))));
    const int x1 = std::min(m_heightStickWidth - 1, int(std::ceil(std::min(hi.x(), 1e9f))));
    const int z1 = std::min(m_heightStickLength - 1, int(std::ceil(std::min(hi.z(), 1e9f))));
    btVector3 v[3];
    auto touches = [&](const btVector3* t) {
      for (int axis = 0; axis < 3; ++axis) {
        const float mn = std::min({t[0][axis], t[1][axis], t[2][axis]});
        const float mx = std::max({t[0][axis], t[1][axis], t[2][axis]});
        if (mn > aabb_max[axis] || mx < aabb_min[axis]) return false;
      }
      return true;
    };
    for (int j = z0; j < z1; ++j)
      for (int x = x0; x < x1; ++x) {
        getVertex(x, j, v[0]);
        getVertex(x, j + 1, v[1]);
        getVertex(x + 1, j, v[2]);
        if (touches(v)) callback->processTriangle(v, 2 * x, j);
        getVertex(x + 1, j, v[0]);
        getVertex(x, j + 1, v[1]);
        getVertex(x + 1, j + 1, v[2]);
        if (touches(v)) callback->processTriangle(v, 2 * x + 1, j);
      }
  }
};

// Keeps the nesting depth of deliveries right even if a hook throws.
struct DepthGuard {
  explicit DepthGuard(size_t& d) : d_(d) { ++d_; }
  ~DepthGuard() { --d_; }
  size_t& d_;
};

}  // namespace

Vec3 Finite(const Vec3& v) {
  return IsFinite(v) ? v : Vec3(0);
}

namespace {
float SafeSize(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::max(std::abs(v), 1e-3f);
}
Vec3 SafeScale(const Vec3& s) {
  return {SafeSize(s.x, 1), SafeSize(s.y, 1), SafeSize(s.z, 1)};
}
}  // namespace

Vec3 BoxHalfExtents(const BoxCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  return Vec3(SafeSize(c.size.x, 1) * s.x, SafeSize(c.size.y, 1) * s.y,
              SafeSize(c.size.z, 1) * s.z) *
         0.5f;
}

float SphereRadius(const SphereCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  return SafeSize(c.radius, 0.5f) * std::max({s.x, s.y, s.z});
}

CapsuleDims CapsuleDimsOf(const CapsuleCollider& c, const Vec3& scale) {
  const Vec3 s = SafeScale(scale);
  CapsuleDims d;
  d.axis = (c.direction >= 0 && c.direction <= 2) ? c.direction : 1;
  const float across = d.axis == 0   ? std::max(s.y, s.z)
                       : d.axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
  d.radius = SafeSize(c.radius, 0.5f) * across;
  const float half_height = SafeSize(c.height, 2.0f) * s[d.axis] * 0.5f;
  d.half_segment = std::max(half_height - d.radius, 0.0f);
  return d;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return world_->ShouldCollide(TagOf(static_cast<const btCollisionObject*>(a->m_clientObject)),
                               TagOf(static_cast<const btCollisionObject*>(b->m_clientObject)));
}

bool PhysicsWorld::ShouldCollide(const ObjectTag* a, const ObjectTag* b) const {
  if (!a || !b) return false;
  if (IgnoresLayers(a->layer, b->layer)) return false;
  // Parts of one body never touch each other.
  if (a->body && a->body == b->body) return false;
  const bool rb_a = a->body != nullptr, rb_b = b->body != nullptr;
  if (a->trigger || b->trigger) return rb_a || rb_b;
  return (rb_a && !a->body->kinematic) || (rb_b && !b->body->kinematic);
}

bool PhysicsWorld::IgnoresLayers(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (ignore_[size_t(a)] >> uint32_t(b)) & 1u;
}

ColliderLink* PhysicsWorld::Resolve(const ObjectTag* tag, int index) {
  if (!tag) return nullptr;
  if (tag->collider) return tag->collider;
  if (tag->is_body && tag->body) {
    const auto& ch = tag->body->children;
    if (index >= 0 && size_t(index) < ch.size()) return ch[size_t(index)];
    if (ch.size() == 1) return ch[0];
  }
  return nullptr;
}

PhysicsWorld::PhysicsWorld() {
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
  world_.setGravity(ToBt(gravity_));
  // Static colliders only move when code moves them; we update their boxes then.
  world_.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components take themselves out before the world goes; anything left is removed quietly.
  for (auto& b : bodies_)
    if (b->in_world) world_.removeRigidBody(b->rb.get());
  for (auto& c : colliders_)
    if (c->object) world_.removeCollisionObject(c->object.get());
  bodies_.clear();
  colliders_.clear();
}

void PhysicsWorld::Register(Collider& c) {
  auto link = std::make_unique<ColliderLink>();
  link->collider = &c;
  link->id = next_id_++;
  link->index = colliders_.size();
  link->tag.collider = link.get();
  link->tag.layer = c.entity().layer();
  link->tag.trigger = c.is_trigger;
  link->scale = c.transform().lossy_scale();
  c.link_ = link.get();
  colliders_.push_back(std::move(link));
  structure_dirty_ = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  ColliderLink* link = c.link_;
  if (!link) return;
  std::vector<PendingExit> exits;
  auto gone = std::remove_if(committed_.begin(), committed_.end(), [&](const Contact& k) {
    if (k.lo != link && k.hi != link) return false;
    if (k.trigger && (k.told_lo || k.told_hi))
      exits.push_back({k.p_lo, k.p_hi, k.told_lo, k.told_hi});
    return true;
  });
  committed_.erase(gone, committed_.end());
  // Exits of this step not delivered yet go now, while the collider can still be named.
  for (ContactEvent& e : events_)
    if (!e.done && e.type == EventType::TriggerExit &&
        (e.lo.id == link->id || e.hi.id == link->id)) {
      e.done = true;
      exits.push_back({e.lo, e.hi, e.tell_lo, e.tell_hi});
    }

  if (link->child_index >= 0 && link->owner) TakeApart(*link->owner);
  if (link->object) world_.removeCollisionObject(link->object.get());
  const size_t i = link->index;
  std::unique_ptr<ColliderLink> holder = std::move(colliders_[i]);
  if (i + 1 != colliders_.size()) {
    colliders_[i] = std::move(colliders_.back());
    colliders_[i]->index = i;
  }
  colliders_.pop_back();
  c.link_ = nullptr;
  holder.reset();

  if (unloading_) return;
  for (const PendingExit& e : exits) SendExit(e);
}

void PhysicsWorld::Register(Rigidbody& b) {
  auto link = std::make_unique<BodyLink>();
  BodyLink& l = *link;
  l.body = &b;
  l.index = bodies_.size();
  l.tag.body = &l;
  l.tag.is_body = true;
  l.tag.layer = b.entity().layer();
  l.depth = Depth(b.entity());
  const btTransform pose = EntityPose(b.entity());
  l.motion = std::make_unique<btDefaultMotionState>(pose);
  l.compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, l.motion.get(), l.compound.get(),
                                                l.unit_inertia);
  info.m_friction = kFriction;
  l.rb = std::make_unique<btRigidBody>(info);
  l.rb->setUserPointer(&l.tag);
  b.link_ = &l;
  bodies_.push_back(std::move(link));
  ApplySettings(l, true);
  structure_dirty_ = true;
  order_dirty_ = true;
  // Colliders below now belong to this body (some may have been another body's until now).
  for (Collider* c : b.entity().GetComponentsInChildren<Collider>(false))
    if (c->link_) c->link_->dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  BodyLink* link = b.link_;
  if (!link) return;
  TakeApart(*link);
  for (auto& c : colliders_)
    if (c->owner == link) {
      c->owner = nullptr;
      c->tag.body = nullptr;
      c->dirty = true;
    }
  const size_t i = link->index;
  std::unique_ptr<BodyLink> holder = std::move(bodies_[i]);
  if (i + 1 != bodies_.size()) {
    bodies_[i] = std::move(bodies_.back());
    bodies_[i]->index = i;
  }
  bodies_.pop_back();
  b.link_ = nullptr;
  structure_dirty_ = true;
  order_dirty_ = true;
}

BodyLink* PhysicsWorld::FindOwner(const Collider& c) const {
  for (const Entity* e = &c.entity(); e; e = e->parent())
    for (const auto& comp : e->components())
      if (!comp->destroyed())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->link_) return rb->link_;
  return nullptr;
}

void PhysicsWorld::ApplySettings(BodyLink& b, bool force) {
  const Rigidbody& r = *b.body;
  BodySettings s;
  s.mass = r.mass;
  if (!(s.mass > 0) || !std::isfinite(s.mass)) {
    if (!b.mass_warned)
      Log::Error(Where(r) + ": mass " + std::to_string(r.mass) + " is not above 0; using 1");
    b.mass_warned = true;
    s.mass = 1;
  } else {
    b.mass_warned = false;
  }
  s.kinematic = r.is_kinematic;
  s.gravity = r.use_gravity;
  s.drag = std::isfinite(r.drag) ? std::max(r.drag, 0.0f) : 0.0f;
  s.angular_drag = std::isfinite(r.angular_drag) ? std::max(r.angular_drag, 0.0f) : 0.0f;
  s.fx = r.freeze_rotation_x;
  s.fy = r.freeze_rotation_y;
  s.fz = r.freeze_rotation_z;
  if (!force && b.settings_applied && s == b.applied) return;

  const bool kinematic_changed = !b.settings_applied || s.kinematic != b.applied.kinematic;
  const bool readd = b.in_world && kinematic_changed;
  btRigidBody& rb = *b.rb;
  if (readd) world_.removeRigidBody(&rb);
  if (s.kinematic) {
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(0, btVector3(0, 0, 0));
    if (kinematic_changed) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      // Code moves it from here on: start its motion from where it stands.
      rb.setInterpolationWorldTransform(rb.getWorldTransform());
      b.motion->setWorldTransform(rb.getWorldTransform());
    }
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(s.mass, b.unit_inertia * s.mass);
    if (kinematic_changed) {
      rb.forceActivationState(ACTIVE_TAG);
      rb.setDeactivationTime(0);
    }
  }
  rb.updateInertiaTensor();
  // Bullet's damping is the fraction of speed lost per second; drag is a rate.
  rb.setDamping(1.0f - std::exp(-s.drag), 1.0f - std::exp(-s.angular_drag));
  rb.setAngularFactor(btVector3(s.fx ? 0.0f : 1.0f, s.fy ? 0.0f : 1.0f, s.fz ? 0.0f : 1.0f));
  b.kinematic = s.kinematic;
  b.applied = s;
  b.settings_applied = true;
  ApplyGravity(b);
  if (readd)
    world_.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  if (!s.kinematic && kinematic_changed) rb.activate(true);
}

void PhysicsWorld::ApplyGravity(BodyLink& b) {
  btRigidBody& rb = *b.rb;
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  const bool on = b.applied.gravity && !b.kinematic;
  rb.setGravity(on ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void PhysicsWorld::set_gravity(const Vec3& g) {
  if (!IsFinite(g)) {
    Log::Error("Physics: gravity must be finite; keeping the current one");
    return;
  }
  gravity_ = g;
  world_.setGravity(ToBt(g));
  for (auto& b : bodies_) {
    ApplyGravity(*b);
    if (!b->kinematic && b->in_world) b->rb->activate(true);
  }
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics: SetLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
               "): layers are 0..31");
    return;
  }
  const uint32_t ra = ignore_[size_t(a)], rb = ignore_[size_t(b)];
  if (collide) {
    ignore_[size_t(a)] &= ~(1u << uint32_t(b));
    ignore_[size_t(b)] &= ~(1u << uint32_t(a));
  } else {
    ignore_[size_t(a)] |= 1u << uint32_t(b);
    ignore_[size_t(b)] |= 1u << uint32_t(a);
  }
  if (ra != ignore_[size_t(a)] || rb != ignore_[size_t(b)]) RefreshAll();
}

void PhysicsWorld::RefreshAll() {
  // New broadphase proxies make the pair filter judge every pair again.
  btCollisionObjectArray& all = world_.getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i) world_.refreshBroadphaseProxy(all[i]);
}

void PhysicsWorld::LoadSettings(const Scene& scene) {
  ignore_.fill(0);
  Vec3 g(0, -9.81f, 0);
  const std::string where = "Scene \"" + scene.name() + "\": physics ";
  auto it = scene.settings.find("physics");
  if (it != scene.settings.end()) {
    if (!it->is_object()) {
      Log::Error("Scene \"" + scene.name() +
                 "\": settings \"physics\" is not an object; using the defaults");
    } else {
      if (auto gi = it->find("gravity"); gi != it->end()) {
        bool ok = gi->is_array() && gi->size() == 3;
        for (size_t k = 0; ok && k < 3; ++k)
          ok = (*gi)[k].is_number() && std::isfinite((*gi)[k].get<float>());
        if (ok)
          g = Vec3((*gi)[0].get<float>(), (*gi)[1].get<float>(), (*gi)[2].get<float>());
        else
          Log::Error(where + "\"gravity\" must be [x, y, z]; using [0, -9.81, 0]");
      }
      if (auto ii = it->find("ignore"); ii != it->end()) {
        if (!ii->is_array()) {
          Log::Error(where + "\"ignore\" must be a list of layer pairs; ignored");
        } else {
          for (size_t k = 0; k < ii->size(); ++k) {
            const Json& p = (*ii)[k];
            const bool ok = p.is_array() && p.size() == 2 && p[0].is_number_integer() &&
                            p[1].is_number_integer() && p[0].get<int>() >= 0 &&
                            p[0].get<int>() <= 31 && p[1].get<int>() >= 0 && p[1].get<int>() <= 31;
            if (!ok) {
              Log::Error(where + "\"ignore\" entry " + std::to_string(k) +
                         " is not a pair of layers 0..31; skipped");
              continue;
            }
            const int a = p[0].get<int>(), b = p[1].get<int>();
            ignore_[size_t(a)] |= 1u << uint32_t(b);
            ignore_[size_t(b)] |= 1u << uint32_t(a);
          }
        }
      }
    }
  }
  set_gravity(g);
  RefreshAll();
}

void PhysicsWorld::TakeApart(BodyLink& b) {
  if (b.in_world) {
    world_.removeRigidBody(b.rb.get());
    b.in_world = false;
  }
  while (b.compound->getNumChildShapes() > 0)
    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  for (ColliderLink* c : b.children) {
    if (!c) continue;
    c->child_index = -1;
    c->owner = nullptr;
    c->dirty = true;
  }
  b.children.clear();
  b.assembled = false;
  structure_dirty_ = true;
}

void PhysicsWorld::Detach(ColliderLink& c) {
  if (c.child_index >= 0 && c.owner) TakeApart(*c.owner);
  if (c.object) {
    world_.removeCollisionObject(c.object.get());
    c.object.reset();
  }
  c.owner = nullptr;
  c.tag.body = nullptr;
}

void PhysicsWorld::Place(ColliderLink& c) {
  c.dirty = false;
  Collider& col = *c.collider;
  BodyLink* owner = FindOwner(col);
  if (owner && StaticOnly(col.kind())) {
    if (!c.warned_static_only) {
      c.warned_static_only = true;
      Log::Error(Where(col) + " is static only: it does not move with the Rigidbody of \"" +
                 owner->body->entity().Path() + "\"");
    }
    owner = nullptr;
  }
  c.tag.layer = col.entity().layer();
  c.tag.trigger = col.is_trigger;
  c.body_entity = (owner && &owner->body->entity() != &col.entity())
                      ? EntityRef(&owner->body->entity())
                      : EntityRef();
  if (!c.has_shape || !(KeyOf(c) == c.key)) BuildShape(c);
  if (!c.shape) return;
  if (col.is_trigger || !owner) {
    c.owner = owner;
    c.tag.body = owner;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    obj->setWorldTransform(ColliderPose(c));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (col.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(kFriction);
    obj->setUserPointer(&c.tag);
    world_.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter);
    c.object = std::move(obj);
    return;
  }
  if (owner->assembled) TakeApart(*owner);
  c.owner = owner;
  c.tag.body = owner;
  owner->children.push_back(&c);
}

void PhysicsWorld::Assemble(BodyLink& b) {
  b.assembled = true;
  for (size_t i = 0; i < b.children.size(); ++i) {
    ColliderLink* c = b.children[i];
    c->child_index = int(i);
    b.compound->addChildShape(ChildLocalPose(b, *c), c->shape.get());
  }
  // One shape: its own exact inertia. Several: Bullet's estimate from the compound's box.
  btVector3 inertia(0.1f, 0.1f, 0.1f);
  if (b.children.size() == 1)
    b.children[0]->shape->calculateLocalInertia(1.0f, inertia);
  else if (b.children.size() > 1)
    b.compound->calculateLocalInertia(1.0f, inertia);
  b.unit_inertia = inertia;
  const btTransform pose = EntityPose(b.body->entity());
  b.rb->setCenterOfMassTransform(pose);
  b.motion->setWorldTransform(pose);
  ApplySettings(b, true);
  if (!b.children.empty()) {
    // Continuous collision for fast bodies, sized to the body's thinnest side.
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const float r = std::min({half.x(), half.y(), half.z()});
    if (r > 0) {
      b.rb->setCcdMotionThreshold(r * 0.5f);
      b.rb->setCcdSweptSphereRadius(r * 0.5f);
    }
  }
  world_.addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.in_world = true;
  if (!b.kinematic) b.rb->activate(true);
}

void PhysicsWorld::Flush() {
  if (!structure_dirty_) return;
  // Placing a collider in a body takes that body apart, which sends its other colliders round
  // again; bodies are put back together only after the loop, so it ends within a few passes.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (size_t i = 0; i < colliders_.size(); ++i) {
      ColliderLink& c = *colliders_[i];
      if (!c.dirty) continue;
      any = true;
      Detach(c);
      Place(c);
    }
    if (!any) break;
  }
  for (auto& b : bodies_)
    if (!b->assembled) Assemble(*b);
  structure_dirty_ = false;
}

ShapeKey PhysicsWorld::KeyOf(const ColliderLink& c) const {
  const Collider& col = *c.collider;
  ShapeKey k;
  k.kind = col.kind();
  k.trigger = col.is_trigger;
  k.revision = col.shape_revision();
  const Vec3 ctr = col.center;
  k.values = {ctr.x, ctr.y, ctr.z, c.scale.x, c.scale.y, c.scale.z, 0, 0, 0, 0};
  switch (k.kind) {
    case ColliderKind::Box: {
      const Vec3 s = static_cast<const BoxCollider&>(col).size;
      k.values[6] = s.x;
      k.values[7] = s.y;
      k.values[8] = s.z;
      break;
    }
    case ColliderKind::Sphere:
      k.values[6] = static_cast<const SphereCollider&>(col).radius;
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(col);
      k.values[6] = cap.radius;
      k.values[7] = cap.height;
      k.values[8] = float(cap.direction);
      break;
    }
    case ColliderKind::Terrain:
      k.extra = static_cast<const TerrainCollider&>(col).heightfield_revision();
      break;
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(col);
      k.extra = int64_t(m.vertices.size()) << 32 | int64_t(m.triangles.size());
      break;
    }
  }
  // A NaN would never compare equal and rebuild the shape every step.
  for (float& v : k.values)
    if (!std::isfinite(v)) v = 0;
  return k;
}

void PhysicsWorld::BuildShape(ColliderLink& c) {
  c.key = KeyOf(c);
  c.has_shape = true;
  c.shape.reset();
  c.mesh.reset();
  c.height_data.clear();
  const Collider& col = *c.collider;
  switch (col.kind()) {
    case ColliderKind::Box: {
      const Vec3 h = BoxHalfExtents(static_cast<const BoxCollider&>(col), c.scale);
      auto s = std::make_unique<btBoxShape>(ToBt(h));
      // Bullet rounds a box's edges by its margin; small boxes need a smaller one.
      s->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
      c.shape = std::move(s);
      break;
    }
    case ColliderKind::Sphere:
      c.shape = std::make_unique<btSphereShape>(
          SphereRadius(static_cast<const SphereCollider&>(col), c.scale));
      break;
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(col);
      if (cap.direction < 0 || cap.direction > 2)
        Log::Error(Where(col) + ": direction " + std::to_string(cap.direction) +
                   " is not 0, 1 or 2; using 1 (Y)");
      const CapsuleDims d = CapsuleDimsOf(cap, c.scale);
      const float h = d.half_segment * 2.0f;
      if (d.axis == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(d.radius, h);
      else if (d.axis == 2)
        c.shape = std::make_unique<btCapsuleShapeZ>(d.radius, h);
      else
        c.shape = std::make_unique<btCapsuleShape>(d.radius, h);
      break;
    }
    case ColliderKind::Terrain: {
      const Heightfield& hf = static_cast<const TerrainCollider&>(col).heightfield();
      if (hf.empty()) break;
      // Our own copy: the shape reads it for as long as it lives.
      c.height_data = hf.heights;
      auto [lo, hi] = std::minmax_element(c.height_data.begin(), c.height_data.end());
      float mn = *lo, mx = *hi;
      if (mx - mn < 1e-3f) {
        mn -= 0.0005f;
        mx += 0.0005f;
      }
      c.height_offset = (mn + mx) * 0.5f;
      auto s = std::make_unique<GroundShape>(hf.columns, hf.rows, c.height_data.data(), mn, mx, 1,
                                             false);
      s->setLocalScaling(btVector3(hf.cell_size, 1.0f, hf.cell_size));
      s->buildAccelerator();
      c.shape = std::move(s);
      break;
    }
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(col);
      const Vec3 s = SafeScale(c.scale);
      const Vec3 ctr = Finite(m.center);
      auto mesh = std::make_unique<btTriangleMesh>(true, false);
      size_t bad = 0;
      const size_t n = m.triangles.size() / 3;
      auto vertex = [&](int i) { return ToBt((Finite(m.vertices[size_t(i)]) + ctr) * s); };
      for (size_t t = 0; t < n; ++t) {
        const int a = m.triangles[t * 3], b = m.triangles[t * 3 + 1], d = m.triangles[t * 3 + 2];
        const int nv = int(m.vertices.size());
        if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
          ++bad;
          continue;
        }
        mesh->addTriangle(vertex(a), vertex(b), vertex(d), true);
      }
      if (m.triangles.size() % 3 != 0)
        Log::Error(Where(col) + ": " + std::to_string(m.triangles.size()) +
                   " triangle indices is not a multiple of 3; the last ones are ignored");
      if (bad)
        Log::Error(Where(col) + ": " + std::to_string(bad) +
                   " triangles name vertices it does not have; skipped");
      if (mesh->getNumTriangles() == 0) {
        Log::Error(Where(col) + " has no triangles; it collides with nothing");
        break;
      }
      c.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
      c.mesh = std::move(mesh);
      break;
    }
  }
}

btTransform PhysicsWorld::ColliderPose(const ColliderLink& c) const {
  const Collider& col = *c.collider;
  const Transform& t = col.transform();
  switch (col.kind()) {
    case ColliderKind::Terrain: {
      const Heightfield& hf = static_cast<const TerrainCollider&>(col).heightfield();
      const Vec3 o = hf.origin + Vec3(hf.width() * 0.5f, c.height_offset, hf.depth() * 0.5f);
      return btTransform(btQuaternion::getIdentity(), ToBt(o));
    }
    case ColliderKind::Mesh:
      return btTransform(ToBt(t.rotation()), ToBt(t.position()));
    default:
      return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(Finite(col.center))));
  }
}

btTransform PhysicsWorld::ChildLocalPose(const BodyLink& b, const ColliderLink& c) const {
  return EntityPose(b.body->entity()).inverse() * ColliderPose(c);
}

void PhysicsWorld::SyncChildPoses(BodyLink& b) {
  bool any = false;
  for (size_t i = 0; i < b.children.size(); ++i) {
    const btTransform local = ChildLocalPose(b, *b.children[i]);
    const btTransform& now = b.compound->getChildTransform(int(i));
    const bool moved = (local.getOrigin() - now.getOrigin()).length2() > 1e-10f ||
                       std::abs(local.getRotation().dot(now.getRotation())) < 1.0f - 1e-7f;
    if (!moved) continue;
    b.compound->updateChildTransform(int(i), local, false);
    any = true;
  }
  if (any) {
    b.compound->recalculateLocalAabb();
    b.rb->activate(true);
  }
}

void PhysicsWorld::Teleport(BodyLink& b, const btTransform& pose) {
  btRigidBody& rb = *b.rb;
  rb.setCenterOfMassTransform(pose);
  b.motion->setWorldTransform(pose);
  if (!b.kinematic) rb.activate(true);
}

void PhysicsWorld::PreStep() {
  for (auto& up : colliders_) {
    ColliderLink& c = *up;
    Collider& col = *c.collider;
    Transform& t = col.transform();
    c.changed = t.has_changed;
    if (c.changed) {
      // Moves are how re-parenting and rescaling show themselves.
      const Vec3 s = t.lossy_scale();
      if (s != c.scale) {
        c.scale = s;
        c.dirty = true;
      }
      if (!c.dirty && !StaticOnly(col.kind()) && FindOwner(col) != c.owner) c.dirty = true;
    }
    if (!c.dirty && !(KeyOf(c) == c.key)) c.dirty = true;
    const int layer = col.entity().layer();
    if (layer != c.tag.layer) {
      c.tag.layer = layer;
      if (c.object) world_.refreshBroadphaseProxy(c.object.get());
    }
    if (c.dirty) structure_dirty_ = true;
  }
  for (auto& up : bodies_) {
    BodyLink& b = *up;
    ApplySettings(b, false);
    const Entity& e = b.body->entity();
    b.changed = e.transform().has_changed;
    if (b.changed) {
      const int d = Depth(e);
      if (d != b.depth) {
        b.depth = d;
        order_dirty_ = true;
      }
    }
    if (e.layer() != b.tag.layer) {
      b.tag.layer = e.layer();
      if (b.in_world) world_.refreshBroadphaseProxy(b.rb.get());
    }
  }
  Flush();

  for (auto& up : bodies_) {
    BodyLink& b = *up;
    if (!b.in_world) continue;
    if (b.changed) Teleport(b, EntityPose(b.body->entity()));
    if (b.kinematic && (b.move_position || b.move_rotation)) {
      // Bullet moves a kinematic body to its motion state's pose during the step, with the
      // velocity that takes it there, so it pushes what is in the way.
      const btTransform& now = b.rb->getWorldTransform();
      const btTransform target(b.move_rotation ? ToBt(b.target_rotation) : now.getRotation(),
                               b.move_position ? ToBt(b.target_position) : now.getOrigin());
      b.motion->setWorldTransform(target);
      b.moved_kinematic = true;
    }
    b.move_position = b.move_rotation = false;
    for (ColliderLink* c : b.children)
      if (c->changed && &c->collider->entity() != &b.body->entity()) {
        SyncChildPoses(b);
        break;
      }
    b.pre_linear = FromBt(b.rb->getLinearVelocity());
    b.pre_angular = FromBt(b.rb->getAngularVelocity());
    b.pre_origin = FromBt(b.rb->getWorldTransform().getOrigin());
  }
  for (auto& up : colliders_) {
    ColliderLink& c = *up;
    if (!c.object || !c.changed) continue;
    c.object->setWorldTransform(ColliderPose(c));
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    world_.updateSingleAabb(c.object.get());
  }
  // The world has seen every move made by code.
  for (auto& up : colliders_) up->collider->transform().has_changed = false;
  for (auto& up : bodies_) up->body->transform().has_changed = false;
}

void PhysicsWorld::WriteBack() {
  if (order_dirty_) {
    // Parents first: writing a parent's pose moves its children's transforms.
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const auto& a, const auto& b) { return a->depth < b->depth; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = i;
    order_dirty_ = false;
  }
  for (auto& up : bodies_) {
    BodyLink& b = *up;
    if (!b.in_world) continue;
    const bool awake = !b.kinematic && b.rb->isActive();
    if (!awake && !b.moved_kinematic) continue;
    b.moved_kinematic = false;
    const btTransform& w = b.rb->getWorldTransform();
    const Vec3 p = FromBt(w.getOrigin());
    const Quat q = FromBt(w.getRotation());
    Transform& t = b.body->transform();
    if (!IsFinite(p) || !std::isfinite(q.w) || !IsFinite(Vec3(q.x, q.y, q.z))) {
      Log::Error(Where(*b.body) +
                 ": the physics pose became invalid; the body is put back where "
                 "its transform is, at rest");
      b.rb->setLinearVelocity(btVector3(0, 0, 0));
      b.rb->setAngularVelocity(btVector3(0, 0, 0));
      Teleport(b, EntityPose(b.body->entity()));
      continue;
    }
    t.SetPositionAndRotation(p, q);
    t.has_changed = false;
  }
}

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
    if (np == 0) continue;
    const ObjectTag* t0 = TagOf(m->getBody0());
    const ObjectTag* t1 = TagOf(m->getBody1());
    if (!t0 || !t1) continue;
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      ColliderLink* c0 = Resolve(t0, p.m_index0);
      ColliderLink* c1 = Resolve(t1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swap = c0->id > c1->id;
      ColliderLink* lo = swap ? c1 : c0;
      ColliderLink* hi = swap ? c0 : c1;
      const uint64_t key = uint64_t(lo->id) << 32 | uint64_t(hi->id);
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
  std::sort(gathered_.begin(), gathered_.end(),
            [](const Contact& a, const Contact& b) { return a.key < b.key; });
  size_t w = 0;
  for (size_t r = 0; r < gathered_.size(); ++r) {
    if (w > 0 && gathered_[w - 1].key == gathered_[r].key) {
      Contact& into = gathered_[w - 1];
      const Contact& from = gathered_[r];
      into.normal_sum += from.normal_sum;
      into.point_sum += from.point_sum;
      into.impulse += from.impulse;
      into.min_distance = std::min(into.min_distance, from.min_distance);
      into.points += from.points;
    } else {
      gathered_[w++] = gathered_[r];
    }
  }
  gathered_.resize(w);

  auto velocity_at = [](const ColliderLink* c, const Vec3& point) {
    const BodyLink* b = c->owner;
    if (!b) return Vec3(0);
    return b->pre_linear + glm::cross(b->pre_angular, point - b->pre_origin);
  };
  auto touching = [](const Contact& k, bool was) {
    if (k.trigger) return k.min_distance < 0;
    return was || k.min_distance <= kTouchSlop || k.impulse > 0;
  };
  auto start = [&](Contact& k) {
    if (!touching(k, false)) return;
    k.told_lo = k.told_hi = false;
    k.p_lo = PartyOf(*k.lo);
    k.p_hi = PartyOf(*k.hi);
    if (!k.trigger) {
      const Vec3 point = k.point_sum / float(std::max(k.points, 1));
      k.v_lo = velocity_at(k.lo, point);
      k.v_hi = velocity_at(k.hi, point);
    }
    next_.push_back(k);
    ContactEvent e;
    e.type = k.trigger ? EventType::TriggerEnter : EventType::CollisionEnter;
    e.key = k.key;
    events_.push_back(e);
  };
  auto end = [&](const Contact& o) {
    if (!o.trigger || !(o.told_lo || o.told_hi)) return;
    ContactEvent e;
    e.type = EventType::TriggerExit;
    e.key = o.key;
    e.lo = o.p_lo;
    e.hi = o.p_hi;
    e.tell_lo = o.told_lo;
    e.tell_hi = o.told_hi;
    events_.push_back(e);
  };

  next_.clear();
  events_.clear();
  size_t i = 0, j = 0;
  while (i < committed_.size() || j < gathered_.size()) {
    if (j >= gathered_.size() || (i < committed_.size() && committed_[i].key < gathered_[j].key)) {
      end(committed_[i++]);
      continue;
    }
    if (i >= committed_.size() || gathered_[j].key < committed_[i].key) {
      start(gathered_[j++]);
      continue;
    }
    const Contact& o = committed_[i++];
    Contact& k = gathered_[j++];
    if (o.trigger != k.trigger || !touching(k, true)) {
      end(o);
      if (o.trigger != k.trigger) start(k);
      continue;
    }
    k.told_lo = o.told_lo;
    k.told_hi = o.told_hi;
    k.p_lo = PartyOf(*k.lo);
    k.p_hi = PartyOf(*k.hi);
    k.v_lo = o.v_lo;
    k.v_hi = o.v_hi;
    next_.push_back(k);
    if (k.trigger) {
      ContactEvent e;
      e.type = EventType::TriggerStay;
      e.key = k.key;
      events_.push_back(e);
    }
  }
  committed_.swap(next_);
  // Exits, then enters, stays and collisions, each in pair order. By hand: std::stable_sort
  // takes a heap buffer every step.
  sorted_events_.clear();
  for (EventType type : {EventType::TriggerExit, EventType::TriggerEnter, EventType::TriggerStay,
                         EventType::CollisionEnter})
    for (const ContactEvent& e : events_)
      if (e.type == type) sorted_events_.push_back(e);
  events_.swap(sorted_events_);
}

Contact* PhysicsWorld::FindCommitted(uint64_t key) {
  auto it = std::lower_bound(committed_.begin(), committed_.end(), key,
                             [](const Contact& c, uint64_t k) { return c.key < k; });
  return (it != committed_.end() && it->key == key) ? &*it : nullptr;
}

void PhysicsWorld::Deliver() {
  for (size_t k = 0; k < events_.size(); ++k) {
    if (events_[k].done) continue;
    events_[k].done = true;
    const ContactEvent e = events_[k];
    if (e.type == EventType::TriggerExit) {
      SendExit({e.lo, e.hi, e.tell_lo, e.tell_hi});
      continue;
    }
    // Enters and stays look the pair up afresh before each side: a callback may have ended it.
    Contact* c = FindCommitted(e.key);
    if (!c || (e.type == EventType::TriggerStay && !(c->told_lo && c->told_hi))) continue;
    c->told_lo = true;
    const Contact copy = *c;
    Collision lo, hi;
    if (e.type == EventType::CollisionEnter) {
      Vec3 n = copy.normal_sum;
      n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : kUp;
      lo.point = copy.point_sum / float(std::max(copy.points, 1));
      lo.normal = n;  // the lower side is pushed by the higher one along n
      lo.impulse = n * copy.impulse;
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
template <class Fn>
void DeliverTo(std::deque<std::vector<ComponentHandle>>& scratch, size_t& depth,
               const EntityRef& target, const Ref<Collider>& other, const Fn& fn) {
  Entity* e = target.Get();
  if (!e || !e->ActiveInHierarchy()) return;
  if (scratch.size() <= depth) scratch.emplace_back();
  std::vector<ComponentHandle>& list = scratch[depth];
  list.clear();
  for (const auto& comp : e->components())
    if (comp->IsActiveAndEnabled()) list.push_back(comp.get());
  DepthGuard guard(depth);
  for (const ComponentHandle& h : list) {
    Component* comp = h.Get();
    if (!comp || !comp->IsActiveAndEnabled()) continue;
    Collider* o = other.Get();
    if (!o) return;
    fn(*comp, *o);
  }
}
}  // namespace

void PhysicsWorld::TellTrigger(EventType type, const Party& listener, const Party& other) {
  if (!listener.collider.Get() || !other.collider.Get()) return;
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
  DeliverTo(scratch_, depth_, listener.entity, other.collider, call);
  DeliverTo(scratch_, depth_, listener.body_entity, other.collider, call);
}

void PhysicsWorld::TellCollision(const Party& listener, const Party& other, const Collision& base) {
  if (!listener.collider.Get() || !other.collider.Get()) return;
  auto call = [&base](Component& comp, Collider& o) {
    Collision c = base;
    c.collider = &o;
    c.entity = &o.entity();
    comp.OnCollisionEnter(c);
  };
  DeliverTo(scratch_, depth_, listener.entity, other.collider, call);
  DeliverTo(scratch_, depth_, listener.body_entity, other.collider, call);
}

void PhysicsWorld::SendExit(const PendingExit& e) {
  if (e.tell_lo) TellTrigger(EventType::TriggerExit, e.lo, e.hi);
  if (e.tell_hi) TellTrigger(EventType::TriggerExit, e.hi, e.lo);
}

void PhysicsWorld::Step(float dt) {
  PreStep();
  // No sub-steps: one call is one step of dt.
  world_.stepSimulation(dt, 0);
  ++steps_;
  WriteBack();
  Gather();
  Deliver();
}

namespace {
bool RayFromTo(const Vec3& origin, const Vec3& direction, float max_distance, btVector3& from,
               btVector3& to, Vec3& dir, float& length) {
  if (!IsFinite(origin) || !IsFinite(direction)) return false;
  const float d2 = glm::dot(direction, direction);
  if (!(d2 > 1e-12f) || !(max_distance > 0)) return false;
  dir = direction / std::sqrt(d2);
  length = std::min(max_distance, Physics::kMaxRayLength);
  from = ToBt(origin);
  to = ToBt(origin + dir * length);
  return true;
}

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
  std::stable_sort(cb.hits.begin(), cb.hits.end(),
                   [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
  for (const Hit& h : cb.hits) out.push_back(MakeHit(h, origin, dir, length));
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask, bool triggers,
                                 std::vector<Collider*>& out) {
  Flush();
  if (!IsFinite(center) || !(radius > 0) || !std::isfinite(radius)) return;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlap cb;
  cb.filter = {mask, triggers};
  cb.probe = &probe;
  world_.contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderLink* a, const ColliderLink* b) { return a->id < b->id; });
  for (ColliderLink* c : cb.found) out.push_back(c->collider);
}

}  // namespace detail

PhysicsService::PhysicsService() : world_(std::make_unique<detail::PhysicsWorld>()) {}
PhysicsService::~PhysicsService() = default;

PhysicsService* PhysicsService::Current() {
  World* w = World::TryCurrent();
  return w ? w->GetService<PhysicsService>() : nullptr;
}

void PhysicsService::FixedStep(float dt) {
  world_->Step(dt);
}

void PhysicsService::SceneLoaded(Scene& scene) {
  world_->set_unloading(false);
  world_->LoadSettings(scene);
}

void PhysicsService::SceneUnloading(Scene&) {
  world_->set_unloading(true);
}

Vec3 PhysicsService::gravity() const {
  return world_->gravity();
}
void PhysicsService::set_gravity(const Vec3& g) {
  world_->set_gravity(g);
}
void PhysicsService::SetLayerCollision(int a, int b, bool collide) {
  world_->SetLayerCollision(a, b, collide);
}
bool PhysicsService::GetIgnoreLayerCollision(int a, int b) const {
  return world_->IgnoresLayers(a, b);
}

bool PhysicsService::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                             float max_distance, uint32_t layer_mask, bool hit_triggers) {
  return world_->Raycast(origin, direction, hit, max_distance, layer_mask, hit_triggers);
}

void PhysicsService::RaycastAll(const Vec3& origin, const Vec3& direction, float max_distance,
                                uint32_t layer_mask, bool hit_triggers,
                                std::vector<RaycastHit>& out) {
  world_->RaycastAll(origin, direction, max_distance, layer_mask, hit_triggers, out);
}

void PhysicsService::OverlapSphere(const Vec3& center, float radius, uint32_t layer_mask,
                                   bool hit_triggers, std::vector<Collider*>& out) {
  world_->OverlapSphere(center, radius, layer_mask, hit_triggers, out);
}

int64_t PhysicsService::step_count() const {
  return world_->steps();
}
int PhysicsService::object_count() const {
  return world_->object_count();
}

void PhysicsService::Register(Collider& c) {
  world_->Register(c);
}
void PhysicsService::Unregister(Collider& c) {
  world_->Unregister(c);
}
void PhysicsService::Register(Rigidbody& b) {
  world_->Register(b);
}
void PhysicsService::Unregister(Rigidbody& b) {
  world_->Unregister(b);
}
void PhysicsService::ApplyBodySettings(Rigidbody& b) {
  if (b.link_) world_->ApplySettings(*b.link_, false);
}

}  // namespace wk
