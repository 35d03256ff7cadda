// What the animals cost free play, against Bullet alone moving the same bodies.
//
// The game side is the "game" scene in free play with the spawn controller's max_objects set to
// N and filled (N animals of the region keys out around the standing player, idling, walking,
// some provoked). The bare side is a plain Bullet world built in the same run: the same terrain
// heightfield, the player's capsule, and N capsules placed where the game's animals stand, each
// stepped forward along its heading by code every physics step (as the animals move) and given
// the ray casts the spawn controller makes in a second (one down-ray per cycle and its ground
// check). Both step 0.02 s for one game second; the game runs frames of 1/60 s.
//
//   bench_animals                  the table for 30 and 60 animals: median of --runs (7) runs
//   bench_animals --mode game|bare --animals N    one side once (for farm-bench --vs)
//   --seconds S                    game seconds measured (1), printed per game second
//   --setup a,b                    the bare world's collision set-up: ground (the game's
//   closed-form
//                                  ground contact for spheres and capsules), iter4 (4 solver
//                                  iterations), sweep (axis sweep broadphase), step30 (1/30 s step)
//
// It also counts heap allocations in 300 frames of steady play (goal: none).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchBullet.h"
#include "BenchSupport.h"
#include "animals/BotController.h"
#include "core/StaticData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundContact.h"
#include "platform/scene/World.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace {

using bench::kFrame;
using bench::kStep;
using bench::Median;
using bench::Seconds;

struct Placed {
  wk::Vec3 at;
  float heading;
  float speed;
  float radius, length;
};

struct GameSide {
  TestWorld tw;
  const wk::Heightfield* ground = nullptr;
  BotController* bot = nullptr;

  bool Load(int animals) {
    StaticData::MissionLevel = 0;
    if (!tw.world().LoadSceneNow("game").ok()) return false;
    auto* terrain = tw.world().FindObjectOfType<wk::TerrainCollider>();
    bot = BotController::Instance();
    if (!terrain || !bot) return false;
    ground = &terrain->heightfield();
    return bench::FillSpawner(tw, *bot, animals, 3.0);  // then landed and settled
  }
  std::vector<Placed> Snapshot() const {
    std::vector<Placed> out;
    for (const BotController::NPCNode* n : bot->objects_spawned) {
      NPCBehaviour* npc = n->NPC();
      if (!npc) continue;
      const wk::Bounds b = npc->bounds();
      out.push_back({npc->position(), npc->transform().euler_angles().y * wk::kDeg2Rad, npc->speed,
                     std::min(b.extents.x, b.extents.y), 2 * b.extents.z});
    }
    return out;
  }
  void Run(float seconds) { tw.Advance(seconds, kFrame); }
};

// Choices of the bare world's collision set-up, to see what Bullet itself can do with them.
struct Setup {
  bool ground = false;  // spheres and capsules meet the terrain through the game's closed form
  int iterations = 10;  // solver iterations (Bullet's default 10)
  bool sweep = false;   // an axis sweep broadphase over the landscape instead of the tree
  float step = kStep;   // physics step
  bool Parse(const std::string& list) {
    size_t at = 0;
    while (at <= list.size()) {
      const size_t end = std::min(list.find(',', at), list.size());
      const std::string w = list.substr(at, end - at);
      if (w == "ground")
        ground = true;
      else if (w == "iter4")
        iterations = 4;
      else if (w == "sweep")
        sweep = true;
      else if (w == "step30")
        step = 1.0f / 30.0f;
      else if (!w.empty() && w != "default")
        return false;
      at = end + 1;
    }
    return true;
  }
};

struct BareSide {
  explicit BareSide(const Setup& s) : setup(s) {
    if (s.sweep)
      broadphase = std::make_unique<btAxisSweep3>(btVector3(-600, -100, -600),
                                                  btVector3(600, 300, 600), 1024);
    else
      broadphase = std::make_unique<btDbvtBroadphase>();
    world =
        std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
    world->getSolverInfo().m_numIterations = s.iterations;
    if (s.ground) wk::detail::RegisterGroundContact(dispatcher, ground_contact);
  }
  Setup setup;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  wk::detail::GroundContactCreate ground_contact;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  bench::BareGround ground;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  btCollisionObject* terrain = nullptr;
  struct Body {
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> rb;
    float heading = 0, speed = 0;
  };
  std::vector<Body> bodies;
  float time = 0, next_cycle = 0;

  void Build(const wk::Heightfield& hf, const std::vector<Placed>& placed) {
    terrain = ground.Build(hf, setup.ground);
    world->addCollisionObject(terrain, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter);
    AddBody({0, hf.HeightAt(0, 0) + 1.0f, 0}, 0, 0, 0.4f, 1.4f, 1);
    for (const Placed& p : placed)
      AddBody(p.at, p.heading, p.speed, std::max(p.radius, 0.1f), std::max(p.length, 0.3f), 100);
  }
  void AddBody(const wk::Vec3& at, float heading, float speed, float r, float len, float mass) {
    auto* cap = new btCapsuleShapeZ(r, std::max(len - 2 * r, 0.01f));
    shapes.emplace_back(cap);
    Body b;
    b.motion = std::make_unique<btDefaultMotionState>(
        btTransform(btQuaternion(btVector3(0, 1, 0), heading), btVector3(at.x, at.y, at.z)));
    btVector3 inertia(0, 0, 0);
    cap->calculateLocalInertia(mass, inertia);
    b.rb = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, b.motion.get(), cap, inertia));
    b.rb->setAngularFactor(btVector3(0, 0, 0));
    b.heading = heading;
    b.speed = speed;
    world->addRigidBody(b.rb.get());
    bodies.push_back(std::move(b));
  }
  void StepOnce() {
    // Code moves every animal along its heading before the step, as the game's animals do.
    for (Body& b : bodies) {
      if (b.speed == 0) continue;
      btTransform t = b.rb->getWorldTransform();
      t.setOrigin(t.getOrigin() +
                  btVector3(std::sin(b.heading), 0, std::cos(b.heading)) * (b.speed * setup.step));
      b.rb->setWorldTransform(t);
      b.motion->setWorldTransform(t);
      b.rb->activate(true);
    }
    world->stepSimulation(setup.step, 0);
    time += setup.step;
    if (time >= next_cycle) {  // the spawn search's ray and its ground check, once a second
      next_cycle += 1.0f;
      for (float y0 : {200.0f, 6.0f}) {
        btCollisionWorld::ClosestRayResultCallback ray(btVector3(40, y0, 30),
                                                       btVector3(40, y0 - 2000, 30));
        world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
      }
    }
  }
  void Run(float seconds) {
    const int steps = int(std::lround(seconds / setup.step));
    for (int i = 0; i < steps; ++i) StepOnce();
  }
  ~BareSide() {
    for (Body& b : bodies) world->removeRigidBody(b.rb.get());
    if (terrain) world->removeCollisionObject(terrain);
  }
};

// Wall seconds for one game second of one side, set-up excluded; negative when it cannot load.
double Measure(bool game, int animals, float seconds, const Setup& setup = {},
               long* allocations_per_frame = nullptr) {
  GameSide g;
  if (!g.Load(animals)) return -1;
  if (game) {
    const auto t0 = std::chrono::steady_clock::now();
    g.Run(seconds);
    const double wall = Seconds(t0, std::chrono::steady_clock::now()) / seconds;
    if (allocations_per_frame) {
      const long before = g_allocations.load();
      g.tw.Frames(300, kFrame);
      *allocations_per_frame = g_allocations.load() - before;
    }
    return wall;
  }
  BareSide b(setup);
  b.Build(*g.ground, g.Snapshot());
  b.Run(1.0f);  // settle
  const auto t0 = std::chrono::steady_clock::now();
  b.Run(seconds);
  return Seconds(t0, std::chrono::steady_clock::now()) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options opt;
  if (!opt.Parse(argc, argv, {"--mode", "--animals", "--runs", "--seconds", "--setup"})) return 2;
  const std::string mode = opt.Get("--mode");
  const int animals = opt.Int("--animals", -1), runs = opt.Int("--runs", 7);
  const float seconds = opt.Float("--seconds", 1);
  Setup setup;
  if (!setup.Parse(opt.Get("--setup"))) {
    std::fprintf(stderr, "--setup takes default,ground,iter4,sweep,step30\n");
    return 2;
  }
  if (runs < 1 || !(seconds > 0)) return 2;
  if (!mode.empty()) {
    if ((mode != "game" && mode != "bare") || animals < 1) {
      std::fprintf(stderr, "--mode game|bare needs --animals N\n");
      return 2;
    }
    const double wall = Measure(mode == "game", animals, seconds, setup);
    std::printf("%s %d animals: %.2f ms per game second\n", mode.c_str(), animals, wall * 1e3);
    return wall > 0 ? 0 : 1;
  }
  std::printf(
      "animals  game ms/game s  bare Bullet ms/game s  ratio game/bare  allocations in 300 "
      "steady frames\n");
  for (int n : {30, 60}) {
    std::vector<double> game, bare;
    long allocs = -1;
    for (int r = 0; r < runs; ++r) {
      game.push_back(Measure(true, n, seconds, setup, r == 0 ? &allocs : nullptr));
      bare.push_back(Measure(false, n, seconds, setup));
    }
    const double g = Median(game), b = Median(bare);
    if (g <= 0 || b <= 0) {
      std::fprintf(stderr, "the game scene does not load or does not fill\n");
      return 1;
    }
    std::printf("%7d  %14.2f  %21.2f  %15.1f  %ld\n", n, g * 1e3, b * 1e3, g / b, allocs);
  }
  return 0;
}
