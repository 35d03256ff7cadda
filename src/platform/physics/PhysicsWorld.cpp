#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace wk::detail {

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

void GameWorld::saveKinematicState(btScalar dt) {
  if (!bodies) return;
  for (const auto& b : *bodies) {
    btRigidBody& rb = *b->rb;
    if (b->in_world && rb.isKinematicObject() && rb.getActivationState() != ISLAND_SLEEPING)
      rb.saveKinematicState(dt);
  }
}

void GameWorld::updateAabbs() {
  // Bullet's own walks every object for the few awake ones; the boxes are brought up to date in
  // the same order as that walk would, so the broadphase's tree comes out the same.
  for (btCollisionObject* o : movers)
    if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
}

void GameWorld::KeepMoving(btRigidBody& rb) {
  const int at = m_nonStaticRigidBodies.findLinearSearch(&rb);
  const bool listed = at < m_nonStaticRigidBodies.size();
  if (rb.isStaticObject() && listed)
    m_nonStaticRigidBodies.removeAtIndex(at);
  else if (!rb.isStaticObject() && !listed)
    m_nonStaticRigidBodies.push_back(&rb);
}

ColliderLink* PhysicsWorld::Resolve(const ObjectTag* tag, int index) {
  if (!tag) return nullptr;
  if (tag->collider) return tag->collider;
  if (tag->group) {
    const auto& ch = tag->group->children;
    return index >= 0 && size_t(index) < ch.size() ? ch[size_t(index)] : nullptr;
  }
  if (tag->is_body && tag->body) {
    const auto& ch = tag->body->children;
    if (index >= 0 && size_t(index) < ch.size()) return ch[size_t(index)];
    if (ch.size() == 1) return ch[0];
  }
  return nullptr;
}

// Bullet keeps contact manifolds (880 bytes each) and pair algorithms (192) in pools made up
// front, 4096 of each by default (4.4 MB, every page written as the free list is laid out), and
// takes the heap for any beyond them. The busiest play measured holds 147 manifolds and 336
// algorithms at once (mission 20's herd fight at the ruin, on autopilot; sixty animal-sized bodies
// on one field: 232 and 458). The pools hold about three times that, so steady play stays inside
// them and allocates nothing.
constexpr int kManifoldPool = 512;
constexpr int kAlgorithmPool = 1024;

btDefaultCollisionConstructionInfo PhysicsWorld::PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return info;
}

PhysicsWorld::PhysicsWorld() {
  world_.bodies = &bodies_;
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
  RegisterGroundContact(dispatcher_, ground_contact_);
  // Room for a busy step's pairs up front, so contacts do not grow the lists in steady play.
  for (auto* list : {&committed_, &gathered_, &next_}) list->reserve(256);
  events_.reserve(256);
  moved_.reserve(256);
  move_sink_.reserve(1024);
  for (auto* list : {&owned_, &dirty_, &flushing_}) list->reserve(256);
  woken_.reserve(256);
  world_.movers.reserve(512);
  world_.ReserveMoving(512);
  repair_stack_.reserve(64);
  sorted_events_.reserve(256);
  world_.setGravity(ToBt(gravity_));
  // Static colliders only move when code moves them; we update their boxes then.
  world_.setForceUpdateAllAabbs(false);
  // A walking animal leaves its broadphase box (fattened by 5 cm) every step at walking pace, and
  // Bullet then takes it out of its tree and puts it back. Boxes stretched ahead of the motion by
  // half their size last several steps.
  broadphase_.setVelocityPrediction(kBoxPrediction);
  // The solver stops once its impulses have settled instead of always going ten rounds: bodies
  // on the ground with nothing else to push settle within a round or two.
  world_.getSolverInfo().m_leastSquaresResidualThreshold = kSolverSettled;
  ignore_[Physics::kSearcherLayer] |= 1u << Physics::kGroundLayer;
  ignore_[Physics::kGroundLayer] |= 1u << Physics::kSearcherLayer;
}

PhysicsWorld::~PhysicsWorld() {
  // Components take themselves out before the world goes; anything left is removed quietly.
  for (auto& b : bodies_)
    if (b->in_world) world_.removeRigidBody(b->rb.get());
  for (auto& c : colliders_) {
    if (c->object) world_.removeCollisionObject(c->object.get());
    c->entity->transform().move_sink = nullptr;
  }
  for (auto& g : groups_)
    if (g->in_world) world_.removeCollisionObject(&g->object);
  bodies_.clear();
  colliders_.clear();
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
  ignore_[Physics::kSearcherLayer] |= 1u << Physics::kGroundLayer;
  ignore_[Physics::kGroundLayer] |= 1u << Physics::kSearcherLayer;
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
      if (auto qi = it->find("query_only"); qi != it->end()) {
        if (!qi->is_array()) {
          Log::Error(where + "\"query_only\" must be a list of layers; ignored");
        } else {
          for (size_t k = 0; k < qi->size(); ++k) {
            const Json& l = (*qi)[k];
            if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31) {
              Log::Error(where + "\"query_only\" entry " + std::to_string(k) +
                         " is not a layer 0..31; skipped");
              continue;
            }
            // Found by ray casts and overlap queries only: it pairs with no layer at all.
            const uint32_t layer = l.get<uint32_t>();
            ignore_[layer] = ~0u;
            for (uint32_t& row : ignore_) row |= 1u << layer;
          }
        }
      }
    }
  }
  set_gravity(g);
  RefreshAll();
}

void PhysicsWorld::Step(float dt) {
  PreStep();
  // No sub-steps: one call is one step of dt.
  world_.stepSimulation(dt, 0);
  world_.movers.clear();  // the pre-step's list, for this step only
  ++steps_;
  WriteBack();
  Gather();
  Deliver();
  keeper_.AfterStep(bodies_, colliders_, terrain_revision_);
}

}  // namespace wk::detail
