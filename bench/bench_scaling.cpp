// What each animal-sized body costs free play, against Bullet alone doing the same physics.
//
// The game side is the "game" scene in free play (mission level 0) with N stand-in animals added:
// a capsule rigid body on the animals' layer that walks on the terrain and idles in turns, with a
// searcher trigger on the searchers' layer following it. Two worlds hold them:
//   - "none": the spawner is stopped as the scene loads, so the N stand-ins (and the player) are
//     the only bodies: free play with N animal-sized bodies, the figure against bare Bullet;
//   - "own": the spawner runs as in free play and brings out the world's own animals one by one
//     while the clock runs (about twenty in the first ten seconds), N stand-ins beside them.
// The bare side is a plain Bullet world built in the same run from the same scene: the same
// heightfield, every collider of the scene that belongs to no body (props, food, water, zones) as
// a plain static object, the player's compound capsule with its two triggers, and the same N
// capsules with their searchers walked the same way (never the world's own animals). Both step
// 0.02 s; the game runs frames of 1/60 s as the headless runner does.
//
//   bench_scaling                       the table: 0, 10, 30, 60 bodies, both sides in turn, for
//                                       each world, median of --runs runs (5) of --seconds game
//                                       seconds (20); --world none|own for one world's rows only
//   bench_scaling --mode game|bare --bodies N [--seconds S] [--world own|none]
//                 [--setup bullet|game]  one side once (for timing whole processes side by side;
//                                       the world is "own" unless told, as before "none" came;
//                                       the bare side's set-up is Bullet's own unless told)
//
// The table gives the bare side twice: with Bullet's own shapes and pairs, and with the game's
// collision set-up (see BareSide).
//
// Game seconds per wall second are printed for each side ("x real time") with their ratio, and
// the game side's rigid bodies when its clock starts and stops.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchBullet.h"
#include "BenchSupport.h"
#include "animals/BotController.h"
#include "core/StaticData.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundContact.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"
#include "support/TestWorld.h"

namespace {

using bench::kFrame;
using bench::kStep;
using bench::Median;
using bench::Seconds;
constexpr int kAnimalLayer = 9;
constexpr int kSearcherLayer = 11;
constexpr float kRadius = 0.5f, kHeight = 2.0f, kSearchRadius = 3.5f;
constexpr float kWalkSpeed = 3.0f, kWalkSeconds = 6.0f, kIdleSeconds = 4.0f;
constexpr float kArea = 60.0f;  // animals wander within ±kArea of the centre

// One animal's walk, the same on both sides: walk towards a waypoint, then stand still a while.
struct Gait {
  float phase = 0;
  float heading = 0;
  bool Walking(float t) const {
    return std::fmod(t + phase, kWalkSeconds + kIdleSeconds) < kWalkSeconds;
  }
  // Horizontal velocity at time t and position (x, z): turns back towards the centre at the edge.
  void Velocity(float t, float x, float z, float& vx, float& vz) {
    if (!Walking(t)) {
      vx = vz = 0;
      return;
    }
    if (std::abs(x) > kArea || std::abs(z) > kArea) heading = std::atan2(-x, -z);
    heading += 0.01f;
    vx = std::sin(heading) * kWalkSpeed;
    vz = std::cos(heading) * kWalkSpeed;
  }
};

std::vector<Gait> MakeGaits(int n) {
  std::vector<Gait> g(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    g[size_t(i)].phase = float(i) * 1.37f;
    g[size_t(i)].heading = float(i) * 2.4f;
  }
  return g;
}

void StartPoint(int i, float& x, float& z) {
  const float a = float(i) * 2.39996f, r = 8.0f + 50.0f * std::sqrt(float(i + 1) / 61.0f);
  x = std::sin(a) * r;
  z = std::cos(a) * r;
}

// The stand-in animal of the game side.
struct BenchAnimal : wk::Component {
  Gait gait;
  wk::Rigidbody* body = nullptr;
  void FixedUpdate() override {
    if (!body) body = GetComponent<wk::Rigidbody>();
    const wk::Vec3 p = transform().position();
    float vx = 0, vz = 0;
    const bool walking = gait.Walking(float(wk::Time::Now()));
    gait.Velocity(float(wk::Time::Now()), p.x, p.z, vx, vz);
    // An idle animal leaves its body alone, so the body can fall asleep.
    if (walking) body->set_velocity({vx, body->velocity().y, vz});
  }
};

struct GameSide {
  TestWorld tw;
  const wk::Heightfield* ground = nullptr;

  int BodyCount() { return int(tw.world().FindObjectsOfType<wk::Rigidbody>().size()); }

  bool Load(int bodies, bool own_animals) {
    static bool registered = false;
    if (!registered) {
      wk::TypeRegistry::Get().Add<BenchAnimal>("BenchAnimal");
      registered = true;
    }
    StaticData::MissionLevel = 0;
    if (!tw.world().LoadSceneNow("game").ok()) return false;
    if (!own_animals)
      if (BotController* bot = BotController::Instance()) bot->StopRoutine("cr_SpawnCD");
    auto* terrain = tw.world().FindObjectOfType<wk::TerrainCollider>();
    if (!terrain) return false;
    ground = &terrain->heightfield();
    std::vector<Gait> gaits = MakeGaits(bodies);
    for (int i = 0; i < bodies; ++i) {
      float x, z;
      StartPoint(i, x, z);
      wk::Entity* e = tw.Create("Animal " + std::to_string(i));
      e->set_layer(kAnimalLayer);
      e->transform().set_position({x, ground->HeightAt(x, z) + kHeight * 0.5f + 0.05f, z});
      auto* rb = e->AddComponent<wk::Rigidbody>();
      rb->mass = 60;
      rb->freeze_rotation_x = rb->freeze_rotation_y = rb->freeze_rotation_z = true;
      auto* cap = e->AddComponent<wk::CapsuleCollider>();
      cap->radius = kRadius;
      cap->height = kHeight;
      e->AddComponent<BenchAnimal>()->gait = gaits[size_t(i)];
      wk::Entity* s = tw.Create("Searcher", e);
      s->set_layer(kSearcherLayer);
      auto* sphere = s->AddComponent<wk::SphereCollider>();
      sphere->is_trigger = true;
      sphere->radius = kSearchRadius;
    }
    tw.Frames(60, kFrame);  // settle
    return true;
  }
  void Run(float seconds) { tw.Advance(seconds, kFrame); }
};

// Plain Bullet: the same shapes, no engine around them.
// With `game_setup` the bare world takes the game's own collision choices, as far as plain
// Bullet can: the game's ground shape and its one-point contact for bodies that cannot turn,
// searchers that do not pair with the ground, no spawn-region boxes (they pair with nothing in
// the game), resting statics asleep (left out of the pass over awake objects), boxes stretched
// ahead of their motion by half their size, and a solver that stops once its impulses have settled.
// Without, every shape is Bullet's own and pairs with all.
struct BareSide {
  explicit BareSide(bool game) : game_setup(game) {
    if (!game) return;
    wk::detail::RegisterGroundContact(dispatcher, ground_contact);
    broadphase.setVelocityPrediction(0.5f);
    world.getSolverInfo().m_leastSquaresResidualThreshold = 1e-6f;
  }
  bool game_setup = false;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  wk::detail::GroundContactCreate ground_contact;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  bench::BareGround ground;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  struct Body {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCollisionObject> searcher;  // follows the body, as the engine moves it
    std::unique_ptr<btCollisionObject> ground_check;
    Gait gait;
  };
  std::vector<Body> bodies;
  float time = 0;

  btCollisionShape* Keep(btCollisionShape* s) {
    shapes.emplace_back(s);
    return s;
  }
  btCollisionObject* Static(btCollisionShape* s, const btVector3& at, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    // Resting: out of Bullet's pass over awake objects' boxes, as the game's statics are.
    if (game_setup) o->setActivationState(ISLAND_SLEEPING);
    // Bullet's own advice for statics: they never pair with each other.
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    statics.push_back(std::move(o));
    return statics.back().get();
  }
  // The searchers' group, and the ground's, which searchers do not meet in the game's set-up.
  static constexpr int kSearchers = btBroadphaseProxy::SensorTrigger;
  static constexpr int kGroundCheck = btBroadphaseProxy::CharacterFilter;
  std::unique_ptr<btCollisionObject> Follower(float radius, int group = kSearchers) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(Keep(new btSphereShape(radius)));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A sensor that moves: it meets the statics (food, water) as well as the bodies.
    world.addCollisionObject(o.get(), group, btBroadphaseProxy::AllFilter);
    return o;
  }
  Body& AddBody(const btVector3& at, float mass) {
    auto* compound = new btCompoundShape(true, 0);
    Keep(compound);
    btCollisionShape* cap = Keep(new btCapsuleShape(kRadius, kHeight - 2 * kRadius));
    compound->addChildShape(btTransform::getIdentity(), cap);
    btVector3 inertia;
    cap->calculateLocalInertia(mass, inertia);
    motions.push_back(
        std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), compound, inertia);
    info.m_friction = 0.6f;
    Body b;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setAngularFactor(btVector3(0, 0, 0));
    world.addRigidBody(b.rb.get());
    b.searcher = Follower(kSearchRadius);
    bodies.push_back(std::move(b));
    return bodies.back();
  }

  // Every collider of the scene that belongs to no body, as a plain static object of its shape.
  void AddSceneStatics(const wk::World& w) {
    w.ForEachEntity([&](wk::Entity& e) {
      if (!e.ActiveInHierarchy() || e.GetComponentInParent<wk::Rigidbody>()) return;
      if (game_setup && PairsWithNothing(e.layer())) return;
      for (const auto& comp : e.components()) {
        auto* c = dynamic_cast<wk::Collider*>(comp.get());
        if (!c || !c->IsActiveAndEnabled()) continue;
        const wk::Transform& t = e.transform();
        const wk::Vec3 s = glm::abs(t.lossy_scale());
        btCollisionShape* shape = nullptr;
        if (auto* b = dynamic_cast<wk::BoxCollider*>(c)) {
          const wk::Vec3 h = glm::max(glm::abs(b->size) * s * 0.5f, wk::Vec3(1e-3f));
          shape = Keep(new btBoxShape(btVector3(h.x, h.y, h.z)));
        } else if (auto* sp = dynamic_cast<wk::SphereCollider*>(c)) {
          shape = Keep(new btSphereShape(std::max(sp->radius * std::max({s.x, s.y, s.z}), 1e-3f)));
        } else if (auto* cap = dynamic_cast<wk::CapsuleCollider*>(c)) {
          const float r = cap->radius * std::max(s.x, s.z);
          const float h = std::max(cap->height * s.y - 2 * r, 0.0f);
          shape =
              Keep(cap->direction == 0   ? static_cast<btCollisionShape*>(new btCapsuleShapeX(r, h))
                   : cap->direction == 2 ? static_cast<btCollisionShape*>(new btCapsuleShapeZ(r, h))
                                         : new btCapsuleShape(r, h));
        } else {
          continue;  // the terrain is added on its own; meshes are not in the scene
        }
        const wk::Vec3 at = t.TransformPoint(c->center);
        const wk::Quat q = t.rotation();
        btCollisionObject* o = Static(shape, btVector3(at.x, at.y, at.z), c->is_trigger);
        o->setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z)));
        ++scene_statics;
      }
    });
  }
  int scene_statics = 0;
  static bool PairsWithNothing(int layer) {
    for (int other = 0; other < 32; ++other)
      if (!wk::Physics::GetIgnoreLayerCollision(layer, other)) return false;
    return true;
  }

  void Build(const wk::World& w, const wk::Heightfield& hf, int n) {
    // Statics' boxes are computed once, not every step (a Bullet setting, off by default).
    world.setForceUpdateAllAabbs(false);
    // Bullet's own advice for statics: they never pair with each other.
    const int ground_mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    btCollisionObject* terrain = ground.Build(hf, game_setup);
    if (game_setup) terrain->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(terrain, btBroadphaseProxy::StaticFilter,
                             game_setup ? ground_mask ^ kSearchers : ground_mask);
    AddSceneStatics(w);
    auto at = [&](float x, float y, float z) { return btVector3(x, hf.HeightAt(x, z) + y, z); };
    // The player, standing still, with its searcher and ground check.
    const wk::Entity* pe = w.FindWithTag("Player");
    const wk::Vec3 pp = pe ? pe->transform().position() : wk::Vec3(0, hf.HeightAt(0, 0) + 1.15f, 0);
    Body& player = AddBody(btVector3(pp.x, pp.y, pp.z), 1);
    player.ground_check = Follower(0.35f, kGroundCheck);
    player.gait.phase = -1;
    std::vector<Gait> gaits = MakeGaits(n);
    for (int i = 0; i < n; ++i) {
      float x, z;
      StartPoint(i, x, z);
      AddBody(at(x, kHeight * 0.5f + 0.05f, z), 60).gait = gaits[size_t(i)];
    }
    for (int i = 0; i < 60; ++i) StepOnce();  // settle, as the game side does
  }

  void StepOnce() {
    for (Body& b : bodies) {
      btTransform t;
      b.rb->getMotionState()->getWorldTransform(t);
      if (b.gait.phase >= 0 && b.gait.Walking(time)) {
        float vx, vz;
        b.gait.Velocity(time, t.getOrigin().x(), t.getOrigin().z(), vx, vz);
        b.rb->activate(true);
        b.rb->setLinearVelocity(btVector3(vx, b.rb->getLinearVelocity().y(), vz));
      }
      b.searcher->setWorldTransform(t);
      world.updateSingleAabb(b.searcher.get());
      if (b.ground_check) {
        b.ground_check->setWorldTransform(t);
        world.updateSingleAabb(b.ground_check.get());
      }
    }
    world.stepSimulation(kStep, 0);
    time += kStep;
  }
  void Run(float seconds) {
    const int steps = int(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) StepOnce();
  }
  ~BareSide() {
    for (Body& b : bodies) {
      world.removeRigidBody(b.rb.get());
      world.removeCollisionObject(b.searcher.get());
      if (b.ground_check) world.removeCollisionObject(b.ground_check.get());
    }
    for (auto& s : statics) world.removeCollisionObject(s.get());
    if (ground.object) world.removeCollisionObject(ground.object.get());
  }
};

// Rigid bodies in the game world when its clock started and stopped.
struct Held {
  int first = 0, last = 0;
};

// Game seconds per wall second of one side, set-up excluded; 0 when the scene does not load.
double Measure(bool game, int bodies, float seconds, bool own_animals, Held* held = nullptr,
               bool game_setup = false) {
  GameSide g;
  if (!g.Load(bodies, own_animals)) return 0;
  if (game) {
    const int first = g.BodyCount();
    const auto t0 = std::chrono::steady_clock::now();
    g.Run(seconds);
    const double x = seconds / Seconds(t0, std::chrono::steady_clock::now());
    if (held) *held = {first, g.BodyCount()};
    return x;
  }
  BareSide b(game_setup);
  b.Build(g.tw.world(), *g.ground, bodies);
  const auto t0 = std::chrono::steady_clock::now();
  b.Run(seconds);
  return seconds / Seconds(t0, std::chrono::steady_clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options opt;
  if (!opt.Parse(argc, argv, {"--mode", "--bodies", "--seconds", "--runs", "--world", "--setup"}))
    return 2;
  const std::string mode = opt.Get("--mode"), world = opt.Get("--world"),
                    setup = opt.Get("--setup", "bullet");
  const int bodies = opt.Int("--bodies", -1), runs = opt.Int("--runs", 5);
  const float seconds = opt.Float("--seconds", 20);
  if (!(seconds > 0) || runs < 1) {
    std::fprintf(stderr, "--seconds and --runs must be positive\n");
    return 2;
  }
  if (!world.empty() && world != "own" && world != "none") {
    std::fprintf(stderr, "--world is own or none\n");
    return 2;
  }
  if (setup != "bullet" && setup != "game") {
    std::fprintf(stderr, "--setup is bullet or game\n");
    return 2;
  }
  if (!mode.empty()) {
    if ((mode != "game" && mode != "bare") || bodies < 0) {
      std::fprintf(stderr, "--mode game|bare needs --bodies N\n");
      return 2;
    }
    const bool own = world != "none";
    Held held;
    const double x = Measure(mode == "game", bodies, seconds, own, &held, setup == "game");
    if (mode == "game")
      std::printf("game %d bodies (world %s, %d..%d rigid bodies): %.1fx real time\n", bodies,
                  own ? "own" : "none", held.first, held.last, x);
    else
      std::printf("bare %d bodies (set-up %s): %.1fx real time\n", bodies, setup.c_str(), x);
    return x > 0 ? 0 : 1;
  }
  // The bare sides are the same for both worlds: measured once per size.
  const int sizes[] = {0, 10, 30, 60};
  double bare_median[2][4] = {};
  for (const bool own : {false, true}) {
    if (!world.empty() && own != (world == "own")) continue;
    std::printf(own ? "world own: the spawner's animals come out while measured, N stand-ins "
                      "beside them (bare: the N stand-ins only)\n"
                    : "world none: the spawner stopped, the N stand-ins are the only animals\n");
    std::printf(
        "bodies  game rigid bodies  game x real time  bare Bullet x real time  "
        "cost ratio game/bare  bare, game's set-up  cost ratio game/that\n");
    for (int i = 0; i < 4; ++i) {
      const int n = sizes[i];
      std::vector<double> game, bare[2];
      Held held;
      for (int r = 0; r < runs; ++r) {
        game.push_back(Measure(true, n, seconds, own, &held));
        for (int k = 0; k < 2; ++k)
          if (bare_median[k][i] == 0)
            bare[k].push_back(Measure(false, n, seconds, own, nullptr, k == 1));
      }
      for (int k = 0; k < 2; ++k)
        if (bare_median[k][i] == 0) bare_median[k][i] = Median(bare[k]);
      const double g = Median(game), b = bare_median[0][i], bg = bare_median[1][i];
      if (g <= 0 || b <= 0 || bg <= 0) {
        std::fprintf(stderr, "the game scene does not load\n");
        return 1;
      }
      char count[32];
      std::snprintf(count, sizeof count, "%d..%d", held.first, held.last);
      std::printf("%6d  %17s  %16.1f  %23.1f  %20.2f  %19.1f  %20.2f\n", n, count, g, b, b / g, bg,
                  bg / g);
    }
  }
  return 0;
}
