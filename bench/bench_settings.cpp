// What one save costs: 20 changed keys committed with a full sync, the way the game saves when a
// scene loads or the window loses focus.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace {

void BM_SaveTwentyChangedKeys(benchmark::State& state) {
  std::string dir =
      (std::filesystem::temp_directory_path() / "wildkin-bench-settings-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("cannot make a temp folder");
    return;
  }
  {
    auto store = wk::OpenSqliteStore(dir + "/settings.db");
    int round = 0;
    for (auto _ : state) {
      state.PauseTiming();
      // New values every time: SQLite writes nothing for a row that did not change.
      ++round;
      for (int i = 0; i < 20; ++i) store->SetInt("key" + std::to_string(i), round * 20 + i);
      state.ResumeTiming();
      if (!store->Save()) {
        state.SkipWithError("save failed");
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveTwentyChangedKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
