/*
 * Keeps a limited population of pooled animals around the player. Init prepares the lists, the
 * pool, the player and the map data, then starts the cr_SpawnCD loop, which hands far animals back
 * and adds new ones. Spawn chooses a place, pops an entity and gives it an NPCNode;
 * `all_inited_npc` owns the nodes for good, while `objects_spawned` points to those that are out
 * now. Each node's subscriptions bring death, eating and destruction back to the handlers at the
 * end.
 */
#include "animals/BotController.h"

#include <algorithm>

#include "core/MainConroller.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"

namespace {
// What the spawn rays look through: the player, animals, allies, searcher triggers and small
// decor would hide the spawn box below them.
constexpr uint32_t kSpawnRayMask =
    wk::kDefaultRaycastLayers & ~((1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 16));
// What an animal stands on: props and the terrain.
constexpr uint32_t kGroundMask = (1u << 0) | (1u << 12);

// A random point of the box, but never under the ground: where a box dips into a slope the point
// is raised onto the ground, so no animal starts buried.
wk::Vec3 PointAboveGround(const wk::Bounds& box) {
  wk::Vec3 p = SpawnLocations::GetRandomPositionInBounds(box);
  // The ray starts half a metre above the box and reaches 50 m below its floor: for a box from y 2
  // to 6 it runs from 6.5 down 54.5 m to -48. The hit can only raise the point, never lower it.
  const float top = box.max().y + 0.5f;
  wk::RaycastHit hit;
  if (wk::Physics::Raycast({p.x, top, p.z}, -wk::kUp, hit, top - box.min().y + 50.0f,
                           kGroundMask) &&
      hit.point.y > p.y)
    p.y = hit.point.y;
  return p;
}
}  // namespace

BotController::NPCNode::NPCNode(wk::Entity* e, std::string k)
    : name(e ? e->name() : std::string()), obj(e), pull_key(std::move(k)) {
  if (e) npc = e->GetComponent<NPCBehaviour>();
}

// A lost entity reads as the origin, so cr_SpawnCD drops such nodes before it measures distances.
wk::Vec3 BotController::NPCNode::position() const {
  wk::Entity* e = obj.Get();
  return e ? e->transform().position() : wk::Vec3(0);
}

void BotController::Describe(wk::TypeBuilder<BotController>& t) {
  t.Field("max_spawn_radius", &BotController::max_spawn_radius)
      .Field("min_spawn_radius", &BotController::min_spawn_radius)
      .Field("destroy_radius_sqr", &BotController::destroy_radius_sqr)
      .Field("max_objects", &BotController::max_objects)
      .Field("respawn_cd", &BotController::respawn_cd)
      .Field("default_layer_mask", &BotController::default_layer_mask)
      .Field("default_key", &BotController::default_key)
      .Field("SL", &BotController::SL)
      .Field("key", &BotController::key)
      .Method("Init", &BotController::Init)
      .Method("SpawnWithKey", &BotController::SpawnWithKey);
}

// Without a player, the controller's own position becomes the centre for spawning and clearing.
wk::Vec3 BotController::PlayerPosition() const {
  if (wk::Entity* p = player.Get()) return p->transform().position();
  return transform().position();
}

void BotController::Init() {
  instance = this;
  // `max_objects` is a divisor in cr_SpawnCD, so it must not be 0.
  if (max_objects < 1) {
    wk::Log::Error("BotController: max_objects " + std::to_string(max_objects) +
                   " is below 1; 1 is used");
    max_objects = 1;
  }
  // Both lists are emptied in the same Init, as this one points to nodes the other owns.
  objects_spawned.clear();
  objects_spawned.reserve(size_t(max_objects) + 1);
  all_inited_npc.clear();
  all_inited_npc.reserve(size_t(max_objects) * 2);
  pull = MonoPull::Instance();
  // Every animal runs the same few routines; room for two of each per animal out (a timer that
  // starts the next one while it ends) is made now rather than during play.
  if (MonoPull* p = pull.Get())
    for (const auto& [k, tmpl] : p->aux)
      if (wk::Entity* t = tmpl.Get())
        if (auto* npc = t->GetComponentInChildren<NPCBehaviour>(true)) {
          // One template is enough, so the search stops at the first that holds an animal. With
          // `max_objects` 10 this makes room for 28 frames.
          npc->PrimeRoutineFrames(2 * max_objects + 8);
          break;
        }
  player = nullptr;
  if (MainConroller* m = MainConroller::Instance())
    if (PlayerController* p = m->player.Get()) player = &p->entity();
  if (!player)
    if (PlayerController* p = PlayerController::Instance()) player = &p->entity();
  FindGroundAndWalls();
  viewer_at_ = -1;
  // Stopping first keeps a repeated Init from leaving two spawn loops running.
  StopRoutine("cr_SpawnCD");
  // A controller that is not active yet leaves the start of the loop to OnEnable.
  start_pending_ = !IsActiveAndEnabled();
  if (!start_pending_) StartRoutine("cr_SpawnCD", cr_SpawnCD());
}

namespace {
// Props (rocks, trees) and big landmarks.
constexpr int kPropLayer = 0, kLandmarkLayer = 17;
// What stands less than this above the ground is stepped over.
constexpr float kStepOver = 0.5f;
}  // namespace

// Sorts the scene's colliders in two passes, because judging the props needs the terrain the first
// pass finds. Bounds are copied, so a wall or prop that moves later is not followed until the next
// Init.
void BotController::FindGroundAndWalls() {
  terrain_ = nullptr;
  walls_.clear();
  const std::vector<wk::Collider*> colliders = wk::FindObjectsOfType<wk::Collider>();
  for (wk::Collider* c : colliders) {
    if (auto* t = dynamic_cast<wk::TerrainCollider*>(c)) {
      if (!terrain_) terrain_ = t;
    } else if (!c->is_trigger && c->entity().layer() == wk::Physics::kIgnoreRaycastLayer) {
      walls_.push_back(c->bounds());
    }
  }
  const wk::Heightfield* g = Ground();
  if (!g || g->empty()) {
    // Without ground the prop map is emptied; the walls found above stay in use.
    props_.Reset(0, 0, 0, 0);
    return;
  }
  props_.Reset(g->origin.x, g->origin.z, g->origin.x + g->width(), g->origin.z + g->depth());
  for (wk::Collider* c : colliders) {
    const int layer = c->entity().layer();
    // Only solid colliders with no rigidbody count, since the map holds fixed boxes.
    if (c->is_trigger || (layer != kPropLayer && layer != kLandmarkLayer) ||
        c->kind() == wk::ColliderKind::Terrain || c->attached_rigidbody())
      continue;
    const wk::Bounds b = c->bounds();
    // The ground is measured under the box's centre: where it is 3.0 high, a rock topping out at
    // 3.4 is left out and one at 3.6 is added.
    if (b.max().y > g->HeightAt(b.center.x, b.center.z) + kStepOver) props_.Add(b);
  }
}

const wk::Heightfield* BotController::Ground() const {
  const wk::TerrainCollider* t = terrain_.Get();
  return t ? &t->heightfield() : nullptr;
}

// Each wall's box is grown by `reach` on all sides, with the edge itself outside: for a wall from
// x 10 to 12 and a reach of 1, x 9.5 can be inside but 9 cannot.
bool BotController::InBorderWall(const wk::Vec3& p, float reach) const {
  for (const wk::Bounds& w : walls_) {
    const wk::Vec3 lo = w.min(), hi = w.max();
    if (p.x > lo.x - reach && p.x < hi.x + reach && p.z > lo.z - reach && p.z < hi.z + reach &&
        p.y > lo.y - reach && p.y < hi.y + reach)
      return true;
  }
  return false;
}

const PaceViewer& BotController::Viewer() {
  const double now = wk::Time::Now();
  // Calls at the same game time share one result, so asking once per animal costs a single camera
  // lookup.
  if (now == viewer_at_) return viewer_;
  viewer_at_ = now;
  // Cleared first, so a missing or inactive camera leaves it false, and NextPaceLevel then gives
  // every animal full pace.
  viewer_.valid = false;
  PlayerController* p = PlayerController::Instance();
  wk::Camera* cam = p ? p->camera.Get() : nullptr;
  if (cam && cam->entity().ActiveInHierarchy()) {
    const wk::Transform& t = cam->transform();
    viewer_.Look(t.position(), t.forward(), cam->field_of_view);
  }
  return viewer_;
}

void BotController::OnEnable() {
  // Only a start that Init put off is made up for here.
  if (!start_pending_) return;
  start_pending_ = false;
  StartRoutine("cr_SpawnCD", cr_SpawnCD());
}

void BotController::Update() {
  // Neither this nor SpawnWithKey checks `max_objects`; only the loop does.
  if (wk::Input::GetKeyDown(wk::Key::T)) Spawn(key);
}

void BotController::SpawnWithKey() {
  Spawn(key);
}

wk::Routine BotController::cr_SpawnCD() {
  for (;;) {
    // The fuller the population, the longer the wait: 5 of 20 out gives 0.25 s, a full one 1 s.
    // This overwrites the value set in the scene.
    respawn_cd = float(objects_spawned.size()) / float(max_objects);
    co_await wk::WaitSeconds(respawn_cd);
    const wk::Vec3 at = PlayerPosition();
    // `i` moves on only when the animal stays, because both ways of removing one shift the next
    // into its place.
    for (size_t i = 0; i < objects_spawned.size();) {
      NPCNode* n = objects_spawned[i];
      NPCBehaviour* npc = n->npc.Get();
      // An entity destroyed behind the pool's back cannot be handed back; it only leaves the list.
      if (!n->obj || !npc) {
        objects_spawned.erase(objects_spawned.begin() + long(i));
        continue;
      }
      const wk::Vec3 d = n->position() - at;
      if (glm::dot(d, d) > destroy_radius_sqr && !npc->dontDestroy) {
        ReturnInPull(n);
        continue;
      }
      ++i;
    }
    // At most one animal is added per round; the empty key lets the chosen location decide the
    // kind.
    if (int(objects_spawned.size()) < max_objects) Spawn("");
  }
}

void BotController::ReturnInPull(NPCNode* node) {
  if (MonoPull* p = pull.Get())
    if (wk::Entity* e = node->obj.Get()) p->Return(e, node->pull_key);
  // The node leaves the list even when the pool or the entity is gone. It still lives in
  // `all_inited_npc`, so callers may go on using the pointer.
  std::erase(objects_spawned, node);
}

// Tries random points in a ring around the player and looks straight down from each for a spawn
// box on a known layer. When either budget runs out or a ray hits nothing, a box of the default
// layer is used.
void BotController::RandomSpawnPosition(wk::Vec3& position, std::string& location_key) {
  location_key.clear();
  SpawnLocations* sl = SL.Get();
  if (!sl) {
    wk::Log::Error("BotController: no spawn locations (SL) set");
    position = PlayerPosition();
    location_key = default_key;
    return;
  }
  const uint32_t fallback_mask = uint32_t(default_layer_mask);
  auto from_default_layer = [&] {
    const auto& boxes = sl->DictBounds();
    auto it = boxes.find(fallback_mask);
    if (it == boxes.end() || it->second.empty()) {
      position = sl->GetRandomPosition(fallback_mask);  // logs the level-data error
      return;
    }
    position = PointAboveGround(it->second[size_t(wk::Random::Range(0, int(it->second.size())))]);
  };

  const wk::Vec3 at = PlayerPosition();
  int samples = kSampleBudget, rays = kRayBudget;
  for (;;) {
    const wk::Vec2 d = wk::Random::InsideUnitCircle() * max_spawn_radius;
    // Every draw counts, including those too close to the player, so the loop ends even if the
    // minimum radius exceeds the maximum. The key is then a random one of the default layer, not
    // `default_key` as after failed rays.
    if (--samples == 0) {
      location_key = sl->RandomKey(fallback_mask);
      from_default_layer();
      return;
    }
    if (glm::dot(d, d) <= min_spawn_radius * min_spawn_radius) continue;
    wk::RaycastHit hit;
    if (!wk::Physics::Raycast({at.x + d.x, at.y + _aux_height, at.z + d.y}, -wk::kUp, hit,
                              kRayLength, kSpawnRayMask, /*hit_triggers=*/true))
      break;
    const int layer = hit.entity ? hit.entity->layer() : -1;
    if (layer >= 0 && sl->ContainsLayer(layer) && hit.collider) {
      location_key = sl->RandomKey(SpawnLocations::MaskOf(layer));
      // The point is drawn from the whole box that was hit, so it may lie nearer or farther than
      // the two radii allow.
      position = PointAboveGround(hit.collider->bounds());
      return;
    }
    if (--rays <= 0) break;
  }
  location_key = default_key;
  from_default_layer();
}

BotController::NPCNode* BotController::NodeOf(const wk::Entity* e) const {
  if (!e) return nullptr;
  for (const auto& n : all_inited_npc)
    if (n->obj.Get() == e) return n.get();
  return nullptr;
}

NPCBehaviour* BotController::Spawn(const std::string& k) {
  wk::Vec3 position;
  std::string location_key;
  RandomSpawnPosition(position, location_key);
  // A given key decides only the kind of animal; the place is still chosen by RandomSpawnPosition.
  const std::string& use = k.empty() ? location_key : k;
  MonoPull* p = pull.Get() ? pull.Get() : MonoPull::Instance();
  wk::Entity* e = p && !use.empty() ? p->Pop(use) : nullptr;
  if (!e) {
    wk::Log::Info(use);
    return nullptr;
  }
  NPCBehaviour* npc = e->GetComponent<NPCBehaviour>();
  if (!npc) {
    wk::Log::Error("BotController: the pool key \"" + use + "\" holds no animal");
    p->Return(e, use);
    return nullptr;
  }
  e->transform().set_position(position);
  // Lifts the animal by half its height: with extents.y 0.6, a point at height 3 becomes 3.6.
  npc->y(npc->y() + npc->bounds().extents.y);

  NPCNode* node = NodeOf(e);
  // The pool hands the same entities out again, so a known one keeps its node and subscriptions.
  // Subscribing on every spawn would count one death several times. OnInit is therefore raised
  // once per entity, OnSpawn on every spawn.
  if (!node) {
    all_inited_npc.push_back(std::make_unique<NPCNode>(e, use));
    node = all_inited_npc.back().get();
    node->on_destroy = npc->OnDestroy.Subscribe([this](NPCBehaviour* s) { OnNPCDestroy(s); });
    node->on_death = npc->OnDeath.Subscribe([this](NPCBehaviour* s) { OnNPCDie(s); });
    node->on_eat = npc->OnEat.Subscribe([this](Food* s) { OnNPCEaten(s); });
    node->inited = true;
    OnInit.Raise(npc);
  }
  // Listed before Init runs, so a handler raised during Init already finds the node.
  objects_spawned.push_back(node);
  npc->Init();
  OnSpawn.Raise(npc);
  return npc;
}

// Gives the living animal of this kind nearest to the player, or spawns one if there is none; the
// result is null when that spawn fails.
NPCBehaviour* BotController::FindWithKey(const std::string& k) {
  const wk::Vec3 at = PlayerPosition();
  NPCBehaviour* best = nullptr;
  float best_d = 0;
  for (const auto& n : all_inited_npc) {
    NPCBehaviour* npc = n->npc.Get();
    if (!npc || n->pull_key != k || npc->Dead()) continue;
    const float d = glm::length(n->position() - at);
    if (!best || d < best_d) {
      best = npc;
      best_d = d;
    }
  }
  return best ? best : Spawn(k);
}

std::vector<NPCBehaviour*> BotController::GetSpawnedObjects() const {
  std::vector<NPCBehaviour*> out;
  GetSpawnedObjects(out);
  return out;
}

void BotController::GetSpawnedObjects(std::vector<NPCBehaviour*>& out) const {
  // The caller's vector is refilled, so its storage can be reused from call to call.
  out.clear();
  for (const NPCNode* n : objects_spawned)
    if (NPCBehaviour* npc = n->npc.Get()) out.push_back(npc);
}

void BotController::GetSpawnedAnimals(std::vector<IAnimal*>& out) const {
  out.clear();
  for (const NPCNode* n : objects_spawned)
    if (NPCBehaviour* npc = n->npc.Get()) out.push_back(npc);
}

// The node stays in `objects_spawned`: a corpse goes back to the pool when it is eaten, destroyed
// or left far behind.
void BotController::OnNPCDie(NPCBehaviour* npc) {
  ++kills;
  OnDeath.Raise(npc);
}

void BotController::OnNPCEaten(Food* sender) {
  if (!sender) return;
  NPCNode* node = nullptr;
  for (NPCNode* n : objects_spawned)
    if (n->obj.Get() == &sender->entity()) {
      node = n;
      break;
    }
  // An animal no longer out is ignored, so a repeated event does not count a second meal.
  if (!node) return;
  ReturnInPull(node);
  ++meals;
  // Listeners are told after the animal has gone back to the pool.
  OnEated.Raise(node->NPC());
}

void BotController::OnNPCDestroy(NPCBehaviour* sender) {
  // Returns at once, because ReturnInPull erases from the list this loop walks.
  for (NPCNode* n : objects_spawned)
    if (n->npc.Get() == sender) return ReturnInPull(n);
}
