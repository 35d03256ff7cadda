#pragma once
// Inside the physics layer only (it includes Bullet): the records that tie collider and body
// components to Bullet objects, and the world that owns them. Game code never includes this.
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/ContactDiff.h"
#include "platform/physics/GroundContact.h"
#include "platform/physics/GroundKeeper.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerContact.h"

namespace wk::detail {

struct BodyLink;
struct ColliderLink;
struct StaticGroup;

inline btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}

// Sizes of the simple shapes with the entity's scale applied and bad values made safe.
Vec3 BoxHalfExtents(const BoxCollider& c, const Vec3& scale);
float SphereRadius(const SphereCollider& c, const Vec3& scale);
struct CapsuleDims {
  int axis = 1;
  float radius = 0.5f;
  float half_segment = 0.5f;  // half the distance between the centres of the caps
};
CapsuleDims CapsuleDimsOf(const CapsuleCollider& c, const Vec3& scale);
// A finite vector, or zero.
Vec3 Finite(const Vec3& v);

// What a Bullet object's user pointer points at.
struct ObjectTag {
  ColliderLink* collider = nullptr;  // set when the object is one collider's own
  BodyLink* body = nullptr;          // the body it is, or the body a trigger belongs to
  StaticGroup* group = nullptr;      // the object is a group of resting colliders
  bool is_body = false;              // the object is a body (its compound or its one shape)
  bool trigger = false;
  int layer = 0;
};

// What a shape was built from; a difference means rebuild.
struct ShapeKey {
  ColliderKind kind = ColliderKind::Box;
  bool trigger = false;
  int revision = -1;
  int64_t extra = 0;
  std::array<float, 10> values{};
  bool operator==(const ShapeKey&) const = default;
};

constexpr float kFriction = 0.6f;

inline const ObjectTag* TagOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

inline btTransform EntityPose(const Entity& e) {
  const Transform& t = e.transform();
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// "Type on \"Path\"", for log lines.
inline std::string Where(const Component& c) {
  return c.type().name + " on \"" + c.entity().Path() + "\"";
}

inline int Depth(const Entity& e) {
  int d = 0;
  for (const Entity* p = e.parent(); p; p = p->parent()) ++d;
  return d;
}

inline bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Terrain and mesh shapes never move with a body.
inline bool StaticOnly(ColliderKind k) {
  return k == ColliderKind::Terrain || k == ColliderKind::Mesh;
}

// A scale with no zero, negative or non-finite axis.
Vec3 SafeScale(const Vec3& s);

struct ColliderLink {
  Collider* collider = nullptr;
  Entity* entity = nullptr;  // the collider's, cached: the pre-step reads it for every collider
  uint32_t id = 0;
  size_t index = 0;  // in PhysicsWorld::colliders_
  ObjectTag tag;
  BodyLink* owner = nullptr;  // the body it belongs to (compound child or trigger of it)
  EntityRef body_entity;      // that body's entity, kept for the exits sent when it goes
  int child_index = -1;       // >= 0: child of owner's compound
  bool dirty = true;          // must be (re)placed in the world
  bool changed = false;       // its transform moved since the last step
  bool warned_static_only = false;
  Vec3 scale{1};
  ShapeKey key;
  bool has_shape = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::shared_ptr<const Heightfield> ground;  // terrain: the heights its shape reads in place
  float height_offset =
      0;  // terrain: Bullet centres the shape between its lowest and highest point
  std::unique_ptr<btCollisionObject> object;  // own object: static collider or trigger
  StaticGroup* group = nullptr;               // or a child of this group's compound
  int group_index = -1;
  bool never_group = false;  // it moved after it was placed: from then on it has its own object
  int64_t looked_at = -1;    // the step the pre-step last looked at it
  bool in_owned = false;     // on PhysicsWorld::owned_
};

// Resting colliders of no body that stand on one tile of the ground and share a layer, as the
// children of one static compound. Bullet walks every collision object several times a step; a
// landscape of thousands of props as a few hundred objects keeps that walk short. Children never
// change index while the group lives (a removed one leaves a hole that a newcomer may fill), so
// contact points Bullet keeps from the last step still name the right child.
struct StaticGroup {
  int64_t key = 0;
  ObjectTag tag;
  struct Compound : btCompoundShape {
    Compound() : btCompoundShape(true, 0) {}
    // Puts `shape` in child i's place; the revision tells Bullet's caches the child changed.
    void Replace(int i, btCollisionShape* shape, const btTransform& pose) {
      m_children[i].m_childShape = shape;
      m_children[i].m_childShapeType = shape->getShapeType();
      m_children[i].m_childMargin = shape->getMargin();
      ++m_updateRevision;
      updateChildTransform(i, pose, true);
    }
  } compound;
  btEmptyShape hole;
  btCollisionObject object;
  std::vector<ColliderLink*> children;  // child i of the compound; null for a hole
  std::vector<int> holes;
  bool in_world = false;
  int live = 0;
};

struct BodySettings {
  float mass = 1;
  bool kinematic = false;
  bool gravity = true;
  float drag = 0, angular_drag = 0;
  bool fx = false, fy = false, fz = false;
  bool operator==(const BodySettings&) const = default;
};

struct BodyLink {
  Rigidbody* body = nullptr;
  size_t index = 0;  // in PhysicsWorld::bodies_
  ObjectTag tag;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderLink*> children;  // compound child i
  // A body of one collider is that collider's own shape, without the compound around it (a
  // compound makes Bullet run its child search and a manifold of its own for every pair); the
  // Bullet body then sits where the collider does, `offset` from the entity, and turns about it.
  bool single = false;
  btTransform offset = btTransform::getIdentity();  // the Bullet body in the entity's frame
  btTransform offset_inverse = btTransform::getIdentity();
  btVector3 unit_inertia{0.1f, 0.1f, 0.1f};
  bool in_world = false;
  bool assembled = false;
  bool changed = false;
  bool kinematic = false;
  BodySettings applied;
  bool settings_applied = false;
  bool mass_warned = false;
  bool move_position = false, move_rotation = false;
  Vec3 target_position{0};
  Quat target_rotation{1, 0, 0, 0};
  bool moved_kinematic = false;
  int depth = 0;
  // Motion before the step, for the relative velocity of collisions.
  Vec3 pre_linear{0}, pre_angular{0}, pre_origin{0};
};

// Bullet's world with its walks over every collision object cut down to what they look for: a
// landscape holds hundreds of resting objects, and those walks run every step.
class GameWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // The bodies of the world (kinematic ones are no "non-static" bodies to Bullet: a mass of 0
  // marks them static too).
  const std::vector<std::unique_ptr<BodyLink>>* bodies = nullptr;
  // What may be awake when the step begins, in the world's own order: the bodies, the objects of
  // colliders that ride on bodies and the resting ones woken by a move. Everything else sleeps,
  // and the pre-step has already brought the box of whatever code moved up to date.
  std::vector<btCollisionObject*> movers;
  void updateAabbs() override;
  // A body turned dynamic or kinematic where it stands: Bullet's list of the bodies it moves
  // (kinematic ones, of mass 0, are not on it) follows, as it would for a body taken out and
  // put back, but the body keeps its place among the world's objects and its broadphase proxy.
  void KeepMoving(btRigidBody& rb);
  void ReserveMoving(int n) { m_nonStaticRigidBodies.reserve(n); }

 protected:
  // Only kinematic bodies have a state to save; Bullet looks for them among all objects.
  void saveKinematicState(btScalar dt) override;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(PhysicsWorld* w) : world_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

 private:
  PhysicsWorld* world_;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();

  void Step(float dt);
  void LoadSettings(const Scene& scene);
  void set_unloading(bool on) { unloading_ = on; }
  Vec3 gravity() const { return gravity_; }
  void set_gravity(const Vec3& g);
  void SetLayerCollision(int a, int b, bool collide);
  bool IgnoresLayers(int a, int b) const;
  bool ShouldCollide(const ObjectTag* a, const ObjectTag* b) const;

  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float max_distance,
               uint32_t mask, bool triggers);
  void RaycastAll(const Vec3& origin, const Vec3& direction, float max_distance, uint32_t mask,
                  bool triggers, std::vector<RaycastHit>& out);
  void OverlapSphere(const Vec3& center, float radius, uint32_t mask, bool triggers,
                     std::vector<Collider*>& out);

  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  void ApplySettings(BodyLink& b, bool force);

  int64_t steps() const { return steps_; }
  int object_count() const { return world_.getNumCollisionObjects(); }
  static ColliderLink* Resolve(const ObjectTag* tag, int index);

 private:
  void Flush();
  void Detach(ColliderLink& c);
  void Place(ColliderLink& c);
  bool Groupable(const ColliderLink& c) const;
  void JoinGroup(ColliderLink& c);
  void LeaveGroup(ColliderLink& c);
  bool StillInGroupPose(const ColliderLink& c) const;
  void LookAt(ColliderLink& c, bool in_turn);
  void Watch(ColliderLink& c);
  void MarkDirty(ColliderLink& c);
  void KeepOwned(ColliderLink& c);
  void Unwatch(ColliderLink& c);
  void TakeApart(BodyLink& b);
  void Assemble(BodyLink& b);
  BodyLink* FindOwner(const Collider& c) const;
  ShapeKey KeyOf(const ColliderLink& c) const;
  void BuildShape(ColliderLink& c);
  btTransform ColliderPose(const ColliderLink& c) const;
  btTransform ChildLocalPose(const BodyLink& b, const ColliderLink& c) const;
  // Where the Bullet body of `b` stands for an entity pose, and the entity pose for its pose.
  static btTransform BodyPose(const BodyLink& b, const btTransform& entity_pose);
  static btTransform EntityPoseOf(const BodyLink& b, const btTransform& body_pose);
  void SyncChildPoses(BodyLink& b);
  void Teleport(BodyLink& b, const btTransform& entity_pose);  // keeps its motion
  // Code that writes a resting body's pose again, unchanged but for the last bits of a float (an
  // animal turning on the spot toward a heading it has reached), does not wake it: the body takes
  // the pose and may sleep on. Below these a move is no move.
  static constexpr float kSamePlace = 1e-5f;  // metres
  static constexpr float kSameTurn = 1e-7f;   // 1 - |cos| of half the angle: about 0.05 degrees
  static bool SamePose(const btTransform& a, const btTransform& b);
  void Settle(BodyLink& b, const btTransform& entity_pose);
  void ApplyGravity(BodyLink& b);
  // The pair filter's answer for `o` may have changed: its pairs are dropped and found again
  // among the boxes it overlaps, as a new proxy's would be, but the proxy stays.
  void Repair(btCollisionObject& o);
  void RefreshAll();
  void PreStep();
  void WriteBack();
  void Gather();
  void Deliver();
  // Tells `listener`'s entity and body entity about `other`.
  void TellTrigger(EventType type, const Party& listener, const Party& other);
  void TellCollision(const Party& listener, const Party& other, const Collision& base);
  void SendExit(const PendingExit& e);
  Party PartyOf(const ColliderLink& c) const;
  Contact* FindCommitted(uint64_t key);

  static btDefaultCollisionConstructionInfo PoolSizes();
  static constexpr float kBoxPrediction = 0.5f;   // of a box's half size, ahead of its motion
  static constexpr float kSolverSettled = 1e-6f;  // squared impulse change of a round

  GroundContactCreate ground_contact_;
  btDefaultCollisionConfiguration config_{PoolSizes()};
  GameDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  GameWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  PairFilter filter_{this};
  btNodeStack repair_stack_;  // Repair's walk of the broadphase trees, kept for its room

  std::array<uint32_t, 32> ignore_{};  // bit b of row a: layers a and b do not collide
  Vec3 gravity_{0, -9.81f, 0};
  std::vector<std::unique_ptr<ColliderLink>> colliders_;
  // Whether colliders_[i] sits in a static group, side by side in one small array: the pre-step's
  // turns pass over thousands of links and skip most of the grouped ones, reading only this.
  std::vector<uint8_t> grouped_;
  std::vector<std::unique_ptr<BodyLink>> bodies_;
  uint32_t next_id_ = 1;
  bool structure_dirty_ = false;
  bool order_dirty_ = false;
  bool unloading_ = false;
  int64_t steps_ = 0;
  GroundKeeper keeper_;
  int64_t terrain_revision_ = 0;  // counts terrains coming and going, for the keeper

  static constexpr size_t kShapeCheckTurn = 64;
  static constexpr size_t kGroupTurns = 8;
  std::vector<ColliderLink*> moved_;             // colliders whose transform changed, this step
  std::vector<ColliderLink*> woken_;             // statics awake for one step after a move
  std::vector<ColliderLink*> owned_;             // colliders of bodies: looked at every step
  std::vector<ColliderLink*> dirty_, flushing_;  // to be (re)placed before the next step
  std::vector<Transform*> move_sink_;            // transforms of colliders that moved while at rest
  std::vector<std::unique_ptr<StaticGroup>> groups_;
  static constexpr float kGroupTile = 64.0f;
  static constexpr bool kGroupProps = true;
  std::vector<Contact> committed_, gathered_, next_;
  std::vector<ContactEvent> events_, sorted_events_;
  std::deque<std::vector<ComponentHandle>> scratch_;  // receivers, one list per nesting depth
  size_t depth_ = 0;
  // Exits owed by colliders going away, one list per nesting depth (an exit handler may destroy
  // another collider); the lists keep their room, so a despawn allocates nothing here.
  std::deque<std::vector<PendingExit>> exit_scratch_;
  size_t exit_depth_ = 0;
};

}  // namespace wk::detail
