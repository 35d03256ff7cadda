// The scene walk alone: what the renderer is handed each frame (SceneCollector::Collect) on the
// game's landscape, along the render benchmark's camera path, with no window and no GL. The game
// runs a frame between walks, so animals move as they do in play. Prints the walk's time per frame
// (median, 90th percentile, mean), what it gave (shapes drawn, culled, figures posed) and what it
// looked at (entities walked, cells of still scenery, figures left unposed), as text and as one
// JSON line.
//
//   taskset -c 2 build/bench_render_walk [--frames N] [--full-walk 1]
//
// --full-walk 1 walks every entity and poses every figure each frame, as the walk did before it
// kept still scenery in cells: the same draws, for a side-by-side of the two.
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "RenderPath.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"
#include "support/TestWorld.h"

int main(int argc, char** argv) {
  bench::Options opt;
  if (!opt.Parse(argc, argv, {"--frames", "--full-walk"})) return 2;
  const int frames = std::clamp(opt.Int("--frames", 600), 10, 100000);
  TestWorld tw;
  if (!tw.world().LoadSceneNow("game").ok()) {
    std::fprintf(stderr, "the game scene does not load\n");
    return 1;
  }
  tw.Frames(2);
  // Our own camera on the path, with the game camera's reach and layer distances.
  wk::Entity* cam = tw.Create("PathCamera");
  wk::Camera* c = bench::AddPathCamera(*cam);
  const auto* terrain = tw.world().FindObjectOfType<wk::TerrainCollider>();
  const bench::PathFlight flight;

  wk::SceneCollector collector;
  collector.set_still_cells(opt.Int("--full-walk", 0) == 0);
  wk::SceneDrawList list;
  std::vector<double> ms;
  ms.reserve(size_t(frames));
  double shapes = 0, culled = 0, figures = 0, walked = 0, cells = 0, kept = 0, skipped = 0;
  int rechecks = 0;
  for (int f = 0; f < frames; ++f) {
    flight.PlaceAt(*cam, terrain, f, frames);
    tw.world().Frame(1.0f / 60.0f);
    const auto t0 = std::chrono::steady_clock::now();
    collector.Collect(tw.world(), c, 1280.0f / 720.0f, list);
    const auto t1 = std::chrono::steady_clock::now();
    if (f < 5) continue;  // the first walks grow the lists
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    shapes += double(list.opaque.size() + list.transparent.size() + list.casters.size());
    culled += list.culled;
    figures += list.figures;
    const wk::SceneCollector::Counts& k = collector.counts();
    walked += k.walked;
    cells += k.cells;
    kept += k.still_shapes;
    skipped += k.figures_skipped;
    rechecks += k.rechecks;
  }
  const double n = double(ms.size());
  double sum = 0;
  for (double v : ms) sum += v;
  const double median = bench::Percentile(ms, 0.5), p90 = bench::Percentile(ms, 0.9);
  std::printf(
      "scene walk over %zu frames: median %.3f ms, 90th percentile %.3f ms, mean %.3f ms; per "
      "frame %.0f shapes drawn, %.0f culled, %.1f figures posed\n",
      ms.size(), median, p90, sum / n, shapes / n, culled / n, figures / n);
  std::printf(
      "per frame %.0f entities walked, %.0f cells of still scenery looked into holding %.0f "
      "shapes, %.1f figures out of view not posed; %d looks at the kept entities after a change\n",
      walked / n, cells / n, kept / n, skipped / n, rechecks);
  std::printf(
      "{\"frames\":%zu,\"walk_ms_median\":%.3f,\"walk_ms_p90\":%.3f,\"walk_ms_mean\":%.3f,"
      "\"shapes\":%.0f,\"culled\":%.0f,\"figures\":%.1f,\"walked\":%.0f,\"cells\":%.0f,"
      "\"still_shapes\":%.0f,\"figures_skipped\":%.1f,\"rechecks\":%d}\n",
      ms.size(), median, p90, sum / n, shapes / n, culled / n, figures / n, walked / n, cells / n,
      kept / n, skipped / n, rechecks);
  return 0;
}
