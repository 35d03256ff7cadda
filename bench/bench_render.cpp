// What the renderer costs the CPU each frame, without a GPU: gathering the posed, culled scene
// and turning the HUD into draw commands, on the game's scene and on the render demo. The GPU
// side (frames per second, draw calls) is measured by the desktop program itself:
// `DISPLAY=:99 build/wildkin --scene game --bench 300 --size 1280x720`.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "platform/graphics/Camera.h"
#include "platform/graphics/HudDraw.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/physics/Heightfield.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

// The game's scenes load by name; the render demo is a file of the benchmarks' own, beside them.
bool LoadScene(TestWorld& tw, const std::string& scene) {
  if (scene != "render_demo") return tw.world().LoadSceneNow(scene).ok();
  std::ifstream in(WILDKIN_BENCH_DIR "/render_demo.json");
  std::stringstream text;
  text << in.rdbuf();
  return in && tw.world().LoadSceneFromJson(text.str(), scene).ok();
}

bool LoadViewedScene(TestWorld& tw, const char* scene, benchmark::State& state) {
  if (!LoadScene(tw, scene)) {
    state.SkipWithError("the scene does not load");
    return false;
  }
  tw.Frames(3);
  if (!wk::Camera::Main()) {
    state.SkipWithError("the scene has no camera");
    return false;
  }
  return true;
}

void BM_CollectScene(benchmark::State& state, const char* scene) {
  TestWorld tw;
  if (!LoadViewedScene(tw, scene, state)) return;
  wk::SceneCollector collector;
  wk::SceneDrawList list;
  for (auto _ : state) {
    collector.Collect(tw.world(), wk::Camera::Main(), 16.0f / 9.0f, list);
    benchmark::DoNotOptimize(list.opaque.data());
  }
  state.counters["shapes"] = double(list.opaque.size() + list.transparent.size());
  state.counters["figures"] = list.figures;
  state.counters["culled"] = list.culled;
}
BENCHMARK_CAPTURE(BM_CollectScene, game, "game");
BENCHMARK_CAPTURE(BM_CollectScene, render_demo, "render_demo");

void BM_BuildHud(benchmark::State& state, const char* scene) {
  TestWorld tw;
  if (!LoadViewedScene(tw, scene, state)) return;
  wk::UiService* ui = wk::UiService::Get();
  wk::HudContext ctx;
  wk::HudList hud;
  const std::vector<wk::TextDraw> no_texts;
  for (auto _ : state) {
    hud.Clear();
    wk::BuildHud(ui->Drawables(), no_texts, ctx, hud);
    benchmark::DoNotOptimize(hud.commands.data());
  }
  state.counters["commands"] = double(hud.commands.size());
}
BENCHMARK_CAPTURE(BM_BuildHud, game, "game");
BENCHMARK_CAPTURE(BM_BuildHud, render_demo, "render_demo");

// Built once per terrain change; this is the stall a new terrain costs.
void BM_TerrainMesh(benchmark::State& state) {
  wk::Heightfield f;
  f.columns = f.rows = int(state.range(0));
  f.cell_size = 2;
  f.heights = wk::GenerateTerrainHeights(f.columns, f.rows, f.cell_size, wk::TerrainNoise{});
  for (auto _ : state) {
    wk::MeshData m = wk::TerrainMesh(f, wk::TerrainPalette{}, 0.0f);
    benchmark::DoNotOptimize(m.vertices.data());
  }
}
BENCHMARK(BM_TerrainMesh)->Arg(129)->Arg(257)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
