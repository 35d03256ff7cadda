#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace wk::detail {

void PhysicsWorld::Register(Collider& c) {
  auto link = std::make_unique<ColliderLink>();
  link->collider = &c;
  link->entity = &c.entity();
  link->id = next_id_++;
  link->index = colliders_.size();
  link->tag.collider = link.get();
  link->tag.layer = c.entity().layer();
  link->tag.trigger = c.is_trigger;
  link->scale = c.transform().lossy_scale();
  c.link_ = link.get();
  dirty_.push_back(link.get());  // born dirty
  if (c.kind() == ColliderKind::Terrain) ++terrain_revision_;
  colliders_.push_back(std::move(link));
  grouped_.push_back(0);
  structure_dirty_ = true;
}

void PhysicsWorld::Watch(ColliderLink& c) {
  // Called as it is placed where its transform stands now: from here on, a move is news.
  Transform& t = c.entity->transform();
  t.move_sink = &move_sink_;
  t.has_changed = false;
}

void PhysicsWorld::Unwatch(ColliderLink& c) {
  Transform& t = c.entity->transform();
  if (t.move_sink != &move_sink_) return;
  for (const auto& comp : c.entity->components())
    if (comp.get() != c.collider)
      if (const auto* other = dynamic_cast<const Collider*>(comp.get());
          other && other->link_ && !other->link_->owner)
        return;  // still watched for that one
  t.move_sink = nullptr;
  std::erase(move_sink_, &t);
}

void PhysicsWorld::Unregister(Collider& c) {
  ColliderLink* link = c.link_;
  if (!link) return;
  std::erase(woken_, link);
  if (link->in_owned) std::erase(owned_, link);
  if (c.kind() == ColliderKind::Terrain) ++terrain_revision_;
  if (exit_depth_ == exit_scratch_.size()) exit_scratch_.emplace_back().reserve(16);
  std::vector<PendingExit>& exits = exit_scratch_[exit_depth_];
  exits.clear();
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
  if (link->group) LeaveGroup(*link);
  Unwatch(*link);
  std::erase(dirty_, link);  // taking its body apart may have marked it again
  const size_t i = link->index;
  std::unique_ptr<ColliderLink> holder = std::move(colliders_[i]);
  if (i + 1 != colliders_.size()) {
    colliders_[i] = std::move(colliders_.back());
    colliders_[i]->index = i;
    grouped_[i] = grouped_.back();
  }
  colliders_.pop_back();
  grouped_.pop_back();
  c.link_ = nullptr;
  holder.reset();

  if (unloading_) return;
  ++exit_depth_;
  for (const PendingExit& e : exits) SendExit(e);
  --exit_depth_;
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
    if (c->link_) MarkDirty(*c->link_);
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  BodyLink* link = b.link_;
  if (!link) return;
  TakeApart(*link);
  for (auto& c : colliders_)
    if (c->owner == link) {
      c->owner = nullptr;
      c->tag.body = nullptr;
      MarkDirty(*c);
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
  // By registered type, not dynamic_cast: every moved collider asks this every step.
  static const TypeInfo* const kBody = TypeRegistry::Of<Rigidbody>();
  for (const Entity* e = &c.entity(); e; e = e->parent())
    for (const auto& comp : e->components())
      if (!comp->destroyed() && &comp->type() == kBody)
        if (BodyLink* link = static_cast<Rigidbody*>(comp.get())->link_) return link;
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
  // A body in the world changes kind in place: far animals switch between walking as bodies and
  // being carried by code several times a second, and taking a body out and putting it back
  // would give it a new broadphase proxy (Bullet's heap) each time.
  const bool switched = b.in_world && kinematic_changed;
  btRigidBody& rb = *b.rb;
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
  // A body that cannot turn at all has no spin for Bullet's gyroscopic term to work on.
  const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
  rb.setFlags(s.fx && s.fy && s.fz ? rb.getFlags() & ~gyroscopic : rb.getFlags() | gyroscopic);
  b.kinematic = s.kinematic;
  b.applied = s;
  b.settings_applied = true;
  ApplyGravity(b);
  if (switched) {
    world_.KeepMoving(rb);
    // Its box where it stands now, then the pairs it makes as what it has become (a kinematic
    // body does not pair with statics, a dynamic one does).
    world_.updateSingleAabb(&rb);
    Repair(rb);
  }
  if (!s.kinematic && kinematic_changed) rb.activate(true);
}

void PhysicsWorld::Repair(btCollisionObject& o) {
  btBroadphaseProxy* proxy = o.getBroadphaseHandle();
  if (!proxy) return;
  btOverlappingPairCache& pairs = *broadphase_.getOverlappingPairCache();
  pairs.removeOverlappingPairsContainingProxy(proxy, &dispatcher_);
  struct Pairer : btDbvt::ICollide {
    btBroadphaseProxy* proxy;
    btOverlappingPairCache* pairs;
    void Process(const btDbvtNode* leaf) override {
      auto* other = static_cast<btBroadphaseProxy*>(leaf->data);
      if (other != proxy) pairs->addOverlappingPair(proxy, other);  // the filter has its say
    }
  } pairer;
  pairer.proxy = proxy;
  pairer.pairs = &pairs;
  const btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  for (btDbvt& set : broadphase_.m_sets)
    set.collideTVNoStackAlloc(set.m_root, box, repair_stack_, pairer);
}

void PhysicsWorld::ApplyGravity(BodyLink& b) {
  btRigidBody& rb = *b.rb;
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  const bool on = b.applied.gravity && !b.kinematic;
  rb.setGravity(on ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void PhysicsWorld::TakeApart(BodyLink& b) {
  if (b.in_world) {
    world_.removeRigidBody(b.rb.get());
    b.in_world = false;
  }
  while (b.compound->getNumChildShapes() > 0)
    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  if (b.single) {
    // The collider's shape may be rebuilt before the body is put together again.
    b.rb->setCollisionShape(b.compound.get());
    b.single = false;
  }
  for (ColliderLink* c : b.children) {
    if (!c) continue;
    c->child_index = -1;
    c->owner = nullptr;
    MarkDirty(*c);
  }
  b.children.clear();
  b.assembled = false;
  structure_dirty_ = true;
}

void PhysicsWorld::Detach(ColliderLink& c) {
  if (c.child_index >= 0 && c.owner) TakeApart(*c.owner);
  if (c.group) {
    // Something about it changed after it was placed: it moves, or may; its own object from now.
    LeaveGroup(c);
    c.never_group = true;
  }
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
  // Colliders of bodies are looked at every step; the others when their transform says it moved.
  if (owner)
    Unwatch(c);
  else
    Watch(c);
  if (!owner && Groupable(c)) {
    c.owner = nullptr;
    c.tag.body = nullptr;
    JoinGroup(c);
    return;
  }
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
    // A collider of no body only moves when code moves it, and then we update its box: asleep,
    // Bullet leaves it out of its own pass over every object's box each step.
    if (!owner) obj->setActivationState(ISLAND_SLEEPING);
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
  b.single = b.children.size() == 1;
  if (b.single) {
    ColliderLink& c = *b.children[0];
    c.child_index = 0;
    b.offset = ChildLocalPose(b, c);
    b.offset_inverse = b.offset.inverse();
    b.rb->setCollisionShape(c.shape.get());
  } else {
    b.offset.setIdentity();
    b.offset_inverse.setIdentity();
    for (size_t i = 0; i < b.children.size(); ++i) {
      ColliderLink* c = b.children[i];
      c->child_index = int(i);
      b.compound->addChildShape(ChildLocalPose(b, *c), c->shape.get());
    }
    b.rb->setCollisionShape(b.compound.get());
  }
  // One shape: its own exact inertia. Several: Bullet's estimate from the compound's box.
  btVector3 inertia(0.1f, 0.1f, 0.1f);
  if (b.children.size() == 1)
    b.children[0]->shape->calculateLocalInertia(1.0f, inertia);
  else if (b.children.size() > 1)
    b.compound->calculateLocalInertia(1.0f, inertia);
  b.unit_inertia = inertia;
  const btTransform pose = BodyPose(b, EntityPose(b.body->entity()));
  b.rb->setCenterOfMassTransform(pose);
  b.motion->setWorldTransform(pose);
  ApplySettings(b, true);
  if (!b.children.empty()) {
    // Continuous collision for fast bodies, sized to the body's thinnest side.
    btVector3 lo, hi;
    b.rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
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

void PhysicsWorld::MarkDirty(ColliderLink& c) {
  if (!c.dirty) dirty_.push_back(&c);
  c.dirty = true;
  structure_dirty_ = true;
}

void PhysicsWorld::KeepOwned(ColliderLink& c) {
  const bool want = c.owner || !c.has_shape || (!c.object && !c.group);
  if (want == c.in_owned) return;
  if (want)
    owned_.push_back(&c);
  else
    std::erase(owned_, &c);
  c.in_owned = want;
}

void PhysicsWorld::Flush() {
  if (!structure_dirty_) return;
  // Placing a collider in a body takes that body apart, which sends its other colliders round
  // again; bodies are put back together only after the loop, so it ends within a few passes.
  // Each pass takes the dirty ones in the order of the collider list, as they were registered.
  for (int pass = 0; pass < 8 && !dirty_.empty(); ++pass) {
    // Copied, not swapped: both lists keep the room they have grown, so steady play allocates
    // nothing here.
    flushing_.assign(dirty_.begin(), dirty_.end());
    dirty_.clear();
    std::sort(flushing_.begin(), flushing_.end(),
              [](const ColliderLink* a, const ColliderLink* b) { return a->index < b->index; });
    for (ColliderLink* c : flushing_) {
      if (!c->dirty) continue;
      Detach(*c);
      Place(*c);
      KeepOwned(*c);
    }
    flushing_.clear();
  }
  for (auto& b : bodies_)
    if (!b->assembled) Assemble(*b);
  structure_dirty_ = false;
}

bool PhysicsWorld::Groupable(const ColliderLink& c) const {
  const ColliderKind k = c.collider->kind();
  return kGroupProps && !c.never_group && !c.collider->is_trigger && c.shape &&
         (k == ColliderKind::Box || k == ColliderKind::Sphere || k == ColliderKind::Capsule);
}

void PhysicsWorld::JoinGroup(ColliderLink& c) {
  const btTransform pose = ColliderPose(c);
  const btVector3& at = pose.getOrigin();
  const int64_t tx = int64_t(std::floor(at.x() / kGroupTile)) & 0xfffff;
  const int64_t tz = int64_t(std::floor(at.z() / kGroupTile)) & 0xfffff;
  const int64_t key = (int64_t(c.tag.layer) << 40) | (tx << 20) | tz;
  StaticGroup* g = nullptr;
  for (auto& up : groups_)
    if (up->key == key) {
      g = up.get();
      break;
    }
  if (!g) {
    auto made = std::make_unique<StaticGroup>();
    g = made.get();
    g->key = key;
    g->tag.group = g;
    g->tag.layer = c.tag.layer;
    g->object.setCollisionShape(&g->compound);
    g->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    g->object.setFriction(kFriction);
    g->object.setUserPointer(&g->tag);
    groups_.push_back(std::move(made));
  }
  if (!g->holes.empty()) {
    c.group_index = g->holes.back();
    g->holes.pop_back();
    g->compound.Replace(c.group_index, c.shape.get(), pose);
    g->children[size_t(c.group_index)] = &c;
  } else {
    c.group_index = int(g->children.size());
    g->compound.addChildShape(pose, c.shape.get());
    g->children.push_back(&c);
  }
  c.group = g;
  grouped_[c.index] = 1;
  ++g->live;
  if (!g->in_world) {
    // Resting like a single static collider: out of Bullet's pass over awake objects' boxes.
    g->object.setActivationState(ISLAND_SLEEPING);
    world_.addCollisionObject(&g->object, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter);
    g->in_world = true;
  } else {
    world_.updateSingleAabb(&g->object);
  }
}

void PhysicsWorld::LeaveGroup(ColliderLink& c) {
  StaticGroup& g = *c.group;
  const int i = c.group_index;
  g.compound.Replace(i, &g.hole, g.compound.getChildTransform(i));
  g.children[size_t(i)] = nullptr;
  g.holes.push_back(i);
  c.group = nullptr;
  c.group_index = -1;
  grouped_[c.index] = 0;
  if (--g.live == 0) {
    // Nobody left: out of the world, kept for a newcomer to the tile.
    world_.removeCollisionObject(&g.object);
    g.in_world = false;
  } else {
    world_.updateSingleAabb(&g.object);
  }
}

bool PhysicsWorld::StillInGroupPose(const ColliderLink& c) const {
  const btTransform now = ColliderPose(c);
  const btTransform& was = c.group->compound.getChildTransform(c.group_index);
  return (now.getOrigin() - was.getOrigin()).length2() <= 1e-10f &&
         std::abs(now.getRotation().dot(was.getRotation())) >= 1.0f - 1e-7f;
}

btTransform PhysicsWorld::BodyPose(const BodyLink& b, const btTransform& entity_pose) {
  return b.single ? entity_pose * b.offset : entity_pose;
}

btTransform PhysicsWorld::EntityPoseOf(const BodyLink& b, const btTransform& body_pose) {
  return b.single ? body_pose * b.offset_inverse : body_pose;
}

void PhysicsWorld::SyncChildPoses(BodyLink& b) {
  if (b.single) {
    // The collider moved on the body: the body moves with it, keeping its motion.
    const btTransform local = ChildLocalPose(b, *b.children[0]);
    const bool moved = (local.getOrigin() - b.offset.getOrigin()).length2() > 1e-10f ||
                       std::abs(local.getRotation().dot(b.offset.getRotation())) < 1.0f - 1e-7f;
    if (!moved) return;
    const btTransform entity = EntityPoseOf(b, b.rb->getWorldTransform());
    b.offset = local;
    b.offset_inverse = local.inverse();
    Teleport(b, entity);
    return;
  }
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

void PhysicsWorld::Teleport(BodyLink& b, const btTransform& entity_pose) {
  const btTransform pose = BodyPose(b, entity_pose);
  btRigidBody& rb = *b.rb;
  rb.setCenterOfMassTransform(pose);
  b.motion->setWorldTransform(pose);
  if (!b.kinematic) rb.activate(true);
}

bool PhysicsWorld::SamePose(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() <= kSamePlace * kSamePlace &&
         std::abs(a.getRotation().dot(b.getRotation())) >= 1.0f - kSameTurn;
}

void PhysicsWorld::Settle(BodyLink& b, const btTransform& entity_pose) {
  const btTransform pose = BodyPose(b, entity_pose);
  b.rb->setCenterOfMassTransform(pose);
  b.motion->setWorldTransform(pose);
}

void PhysicsWorld::LookAt(ColliderLink& c, bool in_turn) {
  if (c.looked_at == steps_) return;
  c.looked_at = steps_;
  Entity& e = *c.entity;
  Transform& t = e.transform();
  c.changed = t.has_changed;
  // A resting collider of no body, out of its turn: nothing more to look at.
  if (!c.changed && !c.owner && !in_turn && !c.dirty && c.has_shape) return;
  Collider& col = *c.collider;
  if (c.changed) {
    // Moves are how re-parenting and rescaling show themselves.
    const Vec3 s = t.lossy_scale();
    if (s != c.scale) {
      c.scale = s;
      MarkDirty(c);
    }
    if (c.group && !c.dirty && StillInGroupPose(c)) {
      // Told of a move that left it where it was (its first step after loading, mostly).
      c.changed = false;
      t.has_changed = false;
    } else {
      moved_.push_back(&c);
      if (c.group) MarkDirty(c);  // it moves: out of its group, into an object of its own
      // A collider on its body's own entity keeps that body until a body comes or goes there,
      // which marks it dirty; any other may have been moved under another body.
      const bool on_its_body =
          c.owner && c.entity == &c.owner->body->entity() && !c.owner->body->destroyed();
      if (!c.dirty && !StaticOnly(col.kind()) && !on_its_body && FindOwner(col) != c.owner)
        MarkDirty(c);
    }
  }
  if (!c.dirty && !(KeyOf(c) == c.key)) MarkDirty(c);
  const int layer = e.layer();
  if (layer != c.tag.layer) {
    c.tag.layer = layer;
    if (c.group)
      MarkDirty(c);  // its group is of the old layer
    else if (c.object)
      world_.refreshBroadphaseProxy(c.object.get());
  }
  if (c.dirty) structure_dirty_ = true;
}

void PhysicsWorld::PreStep() {
  // A landscape holds thousands of resting colliders. Their transforms tell us when they move
  // (move_sink); the colliders of bodies are looked at every step; and every resting one has its
  // turn, one in kShapeCheckTurn steps, for its shape fields and layer. Only what moved goes on
  // to the rest of the step.
  moved_.clear();
  // Statics woken by a move last step go back to sleep; those moved again wake again below.
  for (ColliderLink* c : woken_)
    if (c->object && !c->owner) c->object->setActivationState(ISLAND_SLEEPING);
  woken_.clear();
  for (ColliderLink* c : owned_) LookAt(*c, false);
  // Looking may make a transform report (a scale read is no move), so walk by index.
  for (size_t k = 0; k < move_sink_.size(); ++k) {
    Transform* t = move_sink_[k];
    for (const auto& comp : t->entity().components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->link_)
        LookAt(*col->link_, false);
  }
  move_sink_.clear();
  // Props in a static group (boxes, spheres and capsules at rest, no trigger) are what game code
  // never resizes: of their turns they take one in kGroupTurns.
  const size_t n = colliders_.size();
  const size_t round = size_t(steps_) / kShapeCheckTurn;
  for (size_t i = (kShapeCheckTurn - size_t(steps_) % kShapeCheckTurn) % kShapeCheckTurn; i < n;
       i += kShapeCheckTurn) {
    if (grouped_[i] && (round + i / kShapeCheckTurn) % kGroupTurns != 0) continue;
    LookAt(*colliders_[i], true);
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
    if (b.changed) {
      const btTransform pose = EntityPose(b.body->entity());
      if (!b.kinematic && SamePose(pose, EntityPoseOf(b, b.rb->getWorldTransform())))
        Settle(b, pose);
      else
        Teleport(b, pose);
    }
    if (b.kinematic && (b.move_position || b.move_rotation)) {
      // Bullet moves a kinematic body to its motion state's pose during the step, with the
      // velocity that takes it there, so it pushes what is in the way.
      const btTransform now = EntityPoseOf(b, b.rb->getWorldTransform());
      const btTransform target(b.move_rotation ? ToBt(b.target_rotation) : now.getRotation(),
                               b.move_position ? ToBt(b.target_position) : now.getOrigin());
      b.motion->setWorldTransform(BodyPose(b, target));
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
  for (ColliderLink* c : moved_) {
    if (!c->object) continue;
    if (!c->owner) {
      // Awake for the step after its move, so it meets bodies that sleep where it now is.
      c->object->setActivationState(ACTIVE_TAG);
      woken_.push_back(c);
    }
    c->object->setWorldTransform(ColliderPose(*c));
    c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
    world_.updateSingleAabb(c->object.get());
  }
  // The world has seen every move made by code.
  for (ColliderLink* c : moved_) c->collider->transform().has_changed = false;
  for (auto& up : bodies_) up->body->transform().has_changed = false;
  std::vector<btCollisionObject*>& movers = world_.movers;
  movers.clear();
  for (auto& up : bodies_)
    if (up->in_world) movers.push_back(up->rb.get());
  for (ColliderLink* c : owned_)
    if (c->object) movers.push_back(c->object.get());
  for (ColliderLink* c : woken_)
    if (c->object) movers.push_back(c->object.get());
  std::sort(movers.begin(), movers.end(),
            [](const btCollisionObject* a, const btCollisionObject* b) {
              return a->getWorldArrayIndex() < b->getWorldArrayIndex();
            });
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
    const btTransform w = EntityPoseOf(b, b.rb->getWorldTransform());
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

}  // namespace wk::detail
