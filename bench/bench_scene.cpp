// The frame loop's own costs: components, routines, events.
#include <benchmark/benchmark.h>

#include "platform/core/Event.h"
#include "support/TestWorld.h"

namespace {

struct Ticker : wk::Component {
  float angle = 0;
  void Update() override { angle += wk::Time::Delta(); }
};

struct Sleeper : wk::Component {
  int wakes = 0;
  wk::Routine Loop() {
    for (;;) {
      co_await wk::NextFrame();
      ++wakes;
    }
  }
};

// The library may call a benchmark function several times, so the same names are added more than
// once in one process.
void Register() {
  wk::TypeRegistry::Get().Add<Ticker>("BenchTicker");
  wk::TypeRegistry::Get().Add<Sleeper>("BenchSleeper");
}

void BM_FrameThousandEntities(benchmark::State& state) {
  Register();
  TestWorld tw;
  for (int i = 0; i < 1000; ++i) tw.Create("e" + std::to_string(i))->AddComponent<Ticker>();
  // Two frames before the timed loop keep first-frame work out of the result.
  tw.Frames(2);
  for (auto _ : state) tw.world().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameThousandEntities);

void BM_ResumeTenThousandRoutines(benchmark::State& state) {
  Register();
  TestWorld tw;
  for (int i = 0; i < 100; ++i) {
    Sleeper* s = tw.Create("s" + std::to_string(i))->AddComponent<Sleeper>();
    // 100 routines on each of 100 sleepers make the 10,000. They all share the name "loop"; the
    // counter below shows how many the scheduler holds.
    for (int k = 0; k < 100; ++k) s->StartRoutine("loop", s->Loop());
  }
  tw.Frames(2);
  for (auto _ : state) tw.world().Frame(1.0f / 60.0f);
  state.counters["routines"] = tw.world().scheduler().Count();
}
BENCHMARK(BM_ResumeTenThousandRoutines);

void BM_StartShortRoutine(benchmark::State& state) {
  Register();
  TestWorld tw;
  Sleeper* s = tw.Create("s")->AddComponent<Sleeper>();
  for (auto _ : state) {
    s->StartRoutine("loop", s->Loop());
    // Stopped in the same iteration so that routines do not pile up. No frame runs here, so
    // `wakes` stays 0.
    s->StopRoutine("loop");
  }
}
BENCHMARK(BM_StartShortRoutine);

void BM_RaiseEventHundredSubscribers(benchmark::State& state) {
  wk::Event<int> ev;
  int sum = 0;
  // Declared last and so destroyed first, while `ev` and the `sum` that the handlers capture still
  // exist.
  wk::Connections subs;
  for (int i = 0; i < 100; ++i) ev.Subscribe(subs, [&sum](int v) { sum += v; });
  for (auto _ : state) {
    ev.Raise(1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RaiseEventHundredSubscribers);

}  // namespace

BENCHMARK_MAIN();
