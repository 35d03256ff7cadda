// One physics step of a busy scene, as the frame loop runs it (World::Frame of exactly 0.02 s):
// fifty capsules kept awake by nudges on generated hills, ten trigger boxes, and a hundred ray
// casts straight down each step (what spawning and ground checks ask). Also counts heap
// allocations inside the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace {

// Counts trigger traffic the way game code would handle it: cheaply.
struct Counter : wk::Component {
  long events = 0;
  void OnTriggerEnter(wk::Collider&) override { ++events; }
  void OnTriggerStay(wk::Collider&) override { ++events; }
  void OnTriggerExit(wk::Collider&) override { ++events; }
};

// Casts the step's rays and nudges a couple of capsules so the pile never falls asleep.
struct Driver : wk::Component {
  std::vector<wk::Rigidbody*> bodies;
  int rays = 100;
  long hits = 0;
  int step = 0;
  void FixedUpdate() override {
    for (int i = 0; i < rays; ++i) {
      const float x = wk::Random::Range(-40.0f, 40.0f), z = wk::Random::Range(-40.0f, 40.0f);
      wk::RaycastHit hit;
      hits += wk::Physics::Raycast({x, 200, z}, {0, -1, 0}, hit, 2000);
    }
    ++step;
    for (size_t i = size_t(step % 25); i < bodies.size(); i += 25) {
      const wk::Vec3 p = bodies[i]->transform().position();
      const wk::Vec2 d = wk::Random::InsideUnitCircle() * 4.0f;
      wk::Vec3 j(d.x, 1, d.y);
      if (glm::length(wk::Vec2(p.x, p.z)) > 40) j += glm::normalize(wk::Vec3(-p.x, 0, -p.z)) * 6.0f;
      bodies[i]->AddImpulse(j);
    }
  }
};

struct Scene {
  TestWorld tw;
  Driver* driver = nullptr;

  Scene() {
    wk::TypeRegistry::Get().Add<Counter>("Counter");
    wk::TypeRegistry::Get().Add<Driver>("Driver");
    tw.Load(R"({"entities": [{"name": "Ground", "layer": 12,
        "components": [{"type": "TerrainCollider", "seed": 3}]}]})");
    const wk::Heightfield& ground =
        tw.Find("Ground")->GetComponent<wk::TerrainCollider>()->heightfield();
    wk::Random::Seed(7);
    for (int t = 0; t < 10; ++t) {
      const float a = float(t) * 0.6283185f;
      const float x = 22 * std::cos(a), z = 22 * std::sin(a);
      wk::Entity* e = tw.Create("Trigger");
      e->transform().set_position({x, ground.HeightAt(x, z) + 1, z});
      auto* box = e->AddComponent<wk::BoxCollider>();
      box->is_trigger = true;
      box->size = {8, 6, 8};
      e->AddComponent<Counter>();
    }
    driver = tw.Create("Driver")->AddComponent<Driver>();
    for (int i = 0; i < 50; ++i) {
      const float x = float(i % 10) * 5 - 22.5f, z = float(i / 10) * 5 - 10;
      wk::Entity* e = tw.Create("Capsule");
      e->transform().set_position({x, ground.HeightAt(x, z) + 2, z});
      driver->bodies.push_back(e->AddComponent<wk::Rigidbody>());
      e->AddComponent<wk::CapsuleCollider>();
      e->AddComponent<Counter>();
    }
    tw.Frames(250, wk::Time::kFixedStep);  // let the pile land and spread
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Scene scene;
  scene.driver->rays = int(state.range(0));
  auto* physics = scene.tw.world().GetService<wk::PhysicsService>();
  const int64_t steps_before = physics->step_count();
  const long allocations_before = g_allocations.load();
  for (auto _ : state) scene.tw.world().Frame(wk::Time::kFixedStep);
  const double iterations = double(state.iterations());
  state.counters["steps/frame"] = double(physics->step_count() - steps_before) / iterations;
  state.counters["allocs/step"] = double(g_allocations.load() - allocations_before) / iterations;
  if (state.range(0) > 0)
    state.counters["ray_hits"] =
        double(scene.driver->hits) / double(physics->step_count() * state.range(0));
}
BENCHMARK(BM_PhysicsStep)->Arg(100)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RaycastDown(benchmark::State& state) {
  Scene scene;
  long hits = 0;
  for (auto _ : state) {
    const float x = wk::Random::Range(-40.0f, 40.0f), z = wk::Random::Range(-40.0f, 40.0f);
    wk::RaycastHit hit;
    hits += wk::Physics::Raycast({x, 200, z}, {0, -1, 0}, hit, 2000);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastDown)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
