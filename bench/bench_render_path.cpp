// The desktop renderer on the game's landscape: a camera flown along a fixed path (the start, the
// river at the ford, the forest round the great tree and the forest lake, over to the hilltop and
// down to the rock arch), every frame drawn in a hidden window and shown, as a player's frames
// are. Prints frames per second (median and 1 % low), draw calls and triangles per frame, as text
// and as one JSON line. Needs a display; without one it says so and succeeds.
//
//   taskset -c 0,1 env DISPLAY=:44 LIBGL_ALWAYS_SOFTWARE=1 build/bench_render_path [--frames N]
//       [--size WxH] [--shots DIR]
//
// --shots DIR also saves the views of a forest, the river, a landmark and a hilltop as PNGs.
// The world is drawn at the size the player's "RenderScale" would give (auto: it follows the frame
// time on a software renderer); WILDKIN_RENDER_SCALE=100 holds it at full size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RenderPath.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"
#include "support/TestWorld.h"

using bench::kViews;
using bench::Place;
using bench::View;

int main(int argc, char** argv) {
  int frames = 600, width = 1280, height = 720;
  std::string shots;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      frames = std::clamp(std::atoi(argv[++i]), 10, 100000);
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
        std::fprintf(stderr, "--size takes WIDTHxHEIGHT\n");
        return 2;
      }
    } else if (a == "--shots" && i + 1 < argc) {
      shots = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_render_path [--frames N] [--size WxH] [--shots DIR]\n");
      return 2;
    }
  }
  if (!std::getenv("DISPLAY")) {
    std::printf("render path benchmark skipped: no display to open a window on\n");
    return 0;
  }
  TestWorld tw;
  if (!tw.world().LoadSceneNow("game").ok()) {
    std::fprintf(stderr, "the game scene does not load\n");
    return 1;
  }
  tw.Frames(2);
  wk::DesktopWindow window;
  wk::WindowConfig config;
  config.width = width;
  config.height = height;
  config.hidden = shots.empty();
  config.vsync = false;
  config.pause_on_focus_loss = false;
  if (!window.Open(config)) {
    std::printf("render path benchmark skipped: no window could be opened\n");
    return 0;
  }

  // Our own camera on the path, with the game camera's reach and layer distances.
  wk::Entity* cam = tw.Create("PathCamera");
  bench::AddPathCamera(*cam);
  const auto* terrain = tw.world().FindObjectOfType<wk::TerrainCollider>();

  const bench::PathFlight flight;
  std::vector<double> ms;
  long long draws = 0, triangles = 0, instances = 0, shadow_triangles = 0, terrain_triangles = 0,
            tap_triangles = 0, percent = 0;
  // Where a frame's time goes: the game's own frame, building and sending the draws, and the
  // present (which waits for the rasteriser to finish the frame).
  double game_ms = 0, draw_ms = 0, present_ms = 0;
  int max_draws = 0, max_triangles = 0;
  for (int f = 0; f < frames; ++f) {
    flight.PlaceAt(*cam, terrain, f, frames);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    tw.world().Frame(1.0f / 60.0f);
    const auto t1 = Clock::now();
    window.Draw(tw.world(), float(f) / 60.0f);
    const auto t2 = Clock::now();
    window.Present();
    const auto t3 = Clock::now();
    auto span = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const double d = span(t0, t3);
    if (f >= 5) {  // the first frames build the terrain and the meshes
      ms.push_back(d);
      game_ms += span(t0, t1);
      draw_ms += span(t1, t2);
      present_ms += span(t2, t3);
      draws += window.stats().draw_calls;
      triangles += window.stats().triangles;
      instances += window.stats().instances;
      shadow_triangles += window.stats().shadow_triangles;
      terrain_triangles += window.stats().terrain_triangles;
      tap_triangles += window.stats().tap_triangles;
      percent += window.stats().render_percent;
      max_draws = std::max(max_draws, window.stats().draw_calls);
      max_triangles = std::max(max_triangles, window.stats().triangles);
    }
  }
  const double n = double(ms.size());
  const double median_fps = 1000.0 / bench::Percentile(ms, 0.5);
  const double low_fps = 1000.0 / bench::Percentile(ms, 0.99);
  std::printf(
      "frames %zu at %dx%d: median %.1f fps, 1%% low %.1f fps; draw calls %.1f (max %d), "
      "triangles %.0f (max %d)\n",
      ms.size(), width, height, median_fps, low_fps, double(draws) / n, max_draws,
      double(triangles) / n, max_triangles);
  std::printf("mean ms per frame: game %.2f, draw %.2f, present %.2f\n", game_ms / n, draw_ms / n,
              present_ms / n);
  std::printf(
      "per frame: instances %.0f; triangles into the shadow map %.0f, of the terrain %.0f, with "
      "the shadow tap %.0f; the world drawn at %.0f %% of the window's size\n",
      double(instances) / n, double(shadow_triangles) / n, double(terrain_triangles) / n,
      double(tap_triangles) / n, double(percent) / n);
  std::printf(
      "{\"frames\":%zu,\"width\":%d,\"height\":%d,\"median_fps\":%.1f,\"low_1pct_fps\":%.1f,"
      "\"draw_calls\":%.1f,\"max_draw_calls\":%d,\"triangles\":%.0f,\"max_triangles\":%d,"
      "\"instances\":%.0f,\"shadow_triangles\":%.0f,\"terrain_triangles\":%.0f,"
      "\"tap_triangles\":%.0f,\"render_percent\":%.1f,"
      "\"game_ms\":%.2f,\"draw_ms\":%.2f,\"present_ms\":%.2f}\n",
      ms.size(), width, height, median_fps, low_fps, double(draws) / n, max_draws,
      double(triangles) / n, max_triangles, double(instances) / n, double(shadow_triangles) / n,
      double(terrain_triangles) / n, double(tap_triangles) / n, double(percent) / n, game_ms / n,
      draw_ms / n, present_ms / n);

  if (!shots.empty()) {
    for (const View& v : kViews) {
      Place(*cam, terrain, v.at, v.toward);
      for (int i = 0; i < 3; ++i) {  // the shadow map and the level of detail settle
        tw.world().Frame(1.0f / 60.0f);
        window.Draw(tw.world(), 1.0f);
        if (i < 2) window.Present();
      }
      const std::string path = shots + "/" + v.name + ".png";
      if (!window.SaveScreenshot(path)) std::fprintf(stderr, "could not save %s\n", path.c_str());
      window.Present();
    }
  }
  window.Close();
  return 0;
}
