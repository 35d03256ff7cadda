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
//   --layout stand|walk            stand (the default): the player stands where it starts, so
//                                  every animal is within the spawn ring (28-70 m) or has walked
//                                  off from it. walk: the player runs a loop of the middle of the
//                                  map all along (filling included), as in play, where the
//                                  animals it passed stay behind until 300 m. One side (--mode)
//                                  also prints how far from the player the animals were while
//                                  measured, at which pace, and how many of their bodies were
//                                  awake (solved by Bullet) rather than asleep or carried.
//
// It also counts heap allocations in 300 frames of steady play (goal: none).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchBullet.h"
#include "BenchSupport.h"
#include "animals/AnimalPace.h"
#include "animals/BotController.h"
#include "core/StaticData.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundContact.h"
#include "platform/scene/World.h"
#include "player/PlayerController.h"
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

// Where the animals were from the player while measured: counts of animal samples (one a game
// second) by distance on the ground.
struct Spread {
  static constexpr float kEdges[] = {30, 60, 80, 120, 160, 220, 300};
  static constexpr int kBins = int(std::size(kEdges)) + 1;
  long counts[kBins] = {};
  long total = 0;
  void Add(float d) {
    int i = 0;
    while (i < kBins - 1 && d >= kEdges[i]) ++i;
    ++counts[i];
    ++total;
  }
  double game_seconds = 0;  // what the game clock really ran (a dead player stops it)
  long levels[kPaceLevels] = {};
  long carried = 0;
  long awake[kPaceLevels][2] = {};  // dynamic bodies awake, by level and idle/walking
  long count[kPaceLevels][2] = {};
  void Print() const {
    std::printf("game time run: %.2f s\n", game_seconds);
    if (total == 0) return;
    std::printf("animals by pace level (0 = full):");
    for (int i = 0; i < kPaceLevels; ++i)
      std::printf(" %d: %.0f%%", i, 100.0 * double(levels[i]) / double(total));
    std::printf(", carried along the ground %.0f%%\n", 100.0 * double(carried) / double(total));
    std::printf("bodies awake (of the animals at that level, idle / walking):");
    for (int i = 0; i < kPaceLevels; ++i)
      for (int w = 0; w < 2; ++w)
        std::printf(" %d%s %ld/%ld", i, w ? "w" : "i", awake[i][w], count[i][w]);
    std::printf("\n");
    std::printf("animals by distance from the player (%ld samples):", total);
    for (int i = 0; i < kBins; ++i) {
      if (i < kBins - 1)
        std::printf(" <%g m %.0f%%", kEdges[i], 100.0 * double(counts[i]) / double(total));
      else
        std::printf(" >=%g m %.0f%%", kEdges[kBins - 2], 100.0 * double(counts[i]) / double(total));
    }
    std::printf("\n");
  }
};

struct GameSide {
  TestWorld tw;
  const wk::Heightfield* ground = nullptr;
  BotController* bot = nullptr;
  PlayerController* player = nullptr;
  bool walk = false;
  size_t waypoint = 0;
  float since_sample = 0;
  Spread spread;

  // The loop the walking player runs, well inside the walls, clockwise around the start.
  static constexpr float kLoop[][2] = {{-150, -150}, {-150, 150}, {150, 150}, {150, -150}};

  bool Load(int animals, bool walking) {
    walk = walking;
    StaticData::MissionLevel = 0;
    if (!tw.world().LoadSceneNow("game").ok()) return false;
    auto* terrain = tw.world().FindObjectOfType<wk::TerrainCollider>();
    bot = BotController::Instance();
    player = PlayerController::Instance();
    if (!terrain || !bot || !player) return false;
    ground = &terrain->heightfield();
    if (!walk) return bench::FillSpawner(tw, *bot, animals, 3.0);  // then landed and settled
    // As FillSpawner, frame by frame with the player running.
    bot->max_objects = animals;
    for (int f = 0; f < animals * 60 && int(bot->objects_spawned.size()) < animals; ++f) Frame();
    for (int f = 0; f < 180; ++f) Frame();
    return int(bot->objects_spawned.size()) >= animals * 9 / 10;
  }
  // The stick of a player running to the next corner of the loop: full ahead, turning while the
  // corner is more than ten degrees off.
  void Steer() {
    const wk::Transform& t = player->transform();
    const wk::Vec3 at = t.position();
    const float* goal = kLoop[waypoint];
    float dx = goal[0] - at.x, dz = goal[1] - at.z;
    if (dx * dx + dz * dz < 100) {
      waypoint = (waypoint + 1) % std::size(kLoop);
      goal = kLoop[waypoint];
      dx = goal[0] - at.x;
      dz = goal[1] - at.z;
    }
    const wk::Vec3 f = t.forward();
    const float cross = f.z * dx - f.x * dz;  // > 0: the corner is to the right
    const float dot = f.x * dx + f.z * dz;
    const float off = std::atan2(std::fabs(cross), dot);
    wk::Input::InjectAxis("Horizontal", off > 10 * wk::kDeg2Rad ? (cross > 0 ? 1.0f : -1.0f) : 0);
    wk::Input::InjectAxis("Vertical", 1);
  }
  void Frame() {
    if (walk) Steer();
    tw.world().Frame(kFrame);
  }
  // Stay in the game: a dead player stops the clock (the animals around a player who stands
  // still for long enough kill it), so one fallen low is healed.
  void KeepAlive() {
    if (PlayerStats* stats = player->Stats())
      if (stats->GetCurrentValue(StatType::health) < stats->GetMaxValue(StatType::health) / 3)
        player->Revival();
  }
  void Sample() {
    const wk::Vec3 at = player->transform().position();
    for (const BotController::NPCNode* n : bot->objects_spawned) {
      const wk::Vec3 d = n->position() - at;
      spread.Add(std::sqrt(d.x * d.x + d.z * d.z));
      if (NPCBehaviour* npc = n->NPC()) {
        const int level = std::clamp(npc->PaceLevel(), 0, kPaceLevels - 1);
        ++spread.levels[level];
        spread.carried += npc->Carried() ? 1 : 0;
        const int walking = npc->speed != 0 ? 1 : 0;
        ++spread.count[level][walking];
        if (wk::Rigidbody* b = npc->rb())
          if (!b->is_kinematic && !b->IsSleeping()) ++spread.awake[level][walking];
      }
    }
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
  void Run(float seconds) {
    const double start = wk::Time::Now();
    const int frames = int(std::lround(seconds / kFrame));
    for (int f = 0; f < frames; ++f) {
      KeepAlive();
      Frame();
      since_sample += kFrame;
      if (since_sample >= 1.0f) {
        since_sample -= 1.0f;
        Sample();
      }
    }
    spread.game_seconds = wk::Time::Now() - start;
  }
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
double Measure(bool game, int animals, float seconds, bool walk, const Setup& setup = {},
               long* allocations_per_frame = nullptr, Spread* spread = nullptr) {
  GameSide g;
  if (!g.Load(animals, walk)) return -1;
  if (game) {
    const auto t0 = std::chrono::steady_clock::now();
    g.Run(seconds);
    const double wall = Seconds(t0, std::chrono::steady_clock::now()) / seconds;
    if (spread) *spread = g.spread;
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
  if (!opt.Parse(argc, argv, {"--mode", "--animals", "--runs", "--seconds", "--setup", "--layout"}))
    return 2;
  const std::string layout = opt.Get("--layout", "stand");
  if (layout != "stand" && layout != "walk") {
    std::fprintf(stderr, "--layout takes stand or walk\n");
    return 2;
  }
  const bool walk = layout == "walk";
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
    Spread spread;
    const double wall = Measure(mode == "game", animals, seconds, walk, setup, nullptr, &spread);
    std::printf("%s %d animals: %.2f ms per game second\n", mode.c_str(), animals, wall * 1e3);
    spread.Print();
    return wall > 0 ? 0 : 1;
  }
  std::printf(
      "animals  game ms/game s  bare Bullet ms/game s  ratio game/bare  allocations in 300 "
      "steady frames\n");
  for (int n : {30, 60}) {
    std::vector<double> game, bare;
    long allocs = -1;
    for (int r = 0; r < runs; ++r) {
      game.push_back(Measure(true, n, seconds, walk, setup, r == 0 ? &allocs : nullptr));
      bare.push_back(Measure(false, n, seconds, walk, setup));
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
