// One frame of animation for a crowd: 100 runtimes (animals and allies from the committed
// controllers) driven through walk, run, attack and back, with hooks and relay events firing.
// Also counts heap allocations inside the timed loop; steady play should make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateHooks.h"
#include "platform/core/Paths.h"
#include "support/CountAllocations.h"

namespace {

// Measures what animator runtimes cost per frame, and separately what loading a controller costs.
// Crowd builds the runtimes and scripts their parameters by frame number, while hooks and event
// callbacks add to counters that the crowd owns. The update benchmark warms the crowd up,
// snapshots the counters, and reports their growth per timed frame.
class CountingHook : public wk::StateHook {
 public:
  explicit CountingHook(long* counter) : counter_(counter) {}
  void OnStateEnter(wk::AnimatorRuntime&, const wk::StateInfo&, int) override { ++*counter_; }
  void OnStateExit(wk::AnimatorRuntime& a, const wk::StateInfo&, int) override {
    // Drops an attack trigger still pending on exit, so it cannot start another attack later.
    a.ResetTrigger("AttackEnable");
  }

 private:
  long* counter_;
};

struct Crowd {
  long hook_calls = 0;
  long events = 0;
  // Declared before the runtimes, which are given its address, so it is destroyed after them.
  wk::StateHookRegistry registry;
  std::vector<std::unique_ptr<wk::AnimatorRuntime>> runtimes;
  int frame = 0;

  explicit Crowd(int count) {
    // The factories and event callbacks capture `this`, so a Crowd must stay at the address where
    // it was built.
    registry.Register("NPCAttackSMB",
                      [this] { return std::make_unique<CountingHook>(&hook_calls); });
    registry.Register("MotionSpeedSMB",
                      [this] { return std::make_unique<CountingHook>(&hook_calls); });
    const auto animal = wk::LoadControllerFile(wk::Paths::ContentPath("animation/animal.json"));
    const auto ally = wk::LoadControllerFile(wk::Paths::ContentPath("animation/ally.json"));
    if (!animal.ok() || !ally.ok()) std::abort();
    for (int i = 0; i < count; ++i) {
      // Odd indices get the ally controller and even ones the animal, so 100 runtimes split 50/50.
      auto r =
          std::make_unique<wk::AnimatorRuntime>(i % 2 ? ally.value() : animal.value(), &registry);
      r->SetEventCallback([this](const wk::AnimationEvent&) { ++events; });
      runtimes.push_back(std::move(r));
    }
  }

  // Each animal runs its own 4-second cycle, offset so the crowd is spread over it.
  void Frame() {
    for (size_t i = 0; i < runtimes.size(); ++i) {
      wk::AnimatorRuntime& a = *runtimes[i];
      // Seven frames apart: at frame 0 runtime 1 is at phase 7, and runtime 35 wraps to 245 % 240
      // = 5.
      const int phase = (frame + int(i) * 7) % 240;
      if (phase == 0) a.SetBool("Idle", false);
      if (phase == 60) a.SetBool("Agrro", true);
      if (phase == 120) a.SetBool("AttackRange", true);
      if (phase == 130 || phase == 170) a.SetTrigger("AttackEnable");
      if (phase == 200) {
        a.SetBool("Agrro", false);
        a.SetBool("AttackRange", false);
        a.SetBool("Idle", true);
      }
      // Rises from 0.8 through 1.0 at phase 120 to just under 1.2, then drops back, so the value
      // changes every frame.
      a.SetFloat("Speed", 0.8f + 0.4f * float(phase) / 240.0f);
      a.Update(1.0f / 60.0f);
    }
    ++frame;
  }
};

void BM_Update100Runtimes(benchmark::State& state) {
  Crowd crowd(100);
  // 480 frames are two whole cycles. Runtime 1 starts at phase 7 and first gets Idle=false at
  // frame 233, so one cycle is needed to bring all into step.
  for (int i = 0; i < 480; ++i) crowd.Frame();  // warm up: every state visited once
  const long hooks0 = crowd.hook_calls, events0 = crowd.events;
  const long allocs0 = g_allocations.load();
  for (auto _ : state) crowd.Frame();
  const double frames = double(state.iterations());
  // `frames` is the iteration count, as each iteration runs one crowd frame.
  state.counters["allocs_per_frame"] = double(g_allocations.load() - allocs0) / frames;
  state.counters["hook_enters_per_frame"] = double(crowd.hook_calls - hooks0) / frames;
  state.counters["events_per_frame"] = double(crowd.events - events0) / frames;
  state.counters["runtimes"] = double(crowd.runtimes.size());
}
BENCHMARK(BM_Update100Runtimes)->Unit(benchmark::kMicrosecond);

void BM_LoadAnimalController(benchmark::State& state) {
  const std::string path = wk::Paths::ContentPath("animation/animal.json");
  for (auto _ : state) {
    auto r = wk::LoadControllerFile(path);
    // The result dies inside the loop, so freeing the controller is timed too.
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LoadAnimalController)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
