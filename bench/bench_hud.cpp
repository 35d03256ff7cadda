// The HUD's drawing on its own: the "game" scene in free play from the player's own camera, each
// frame drawn in a hidden window with the world finished before the HUD starts and the HUD
// finished before the frame goes on, so the HUD's milliseconds are its own. Prints the median and
// the 90th percentile of the HUD's time and the vertices it sent, as text and as one JSON line.
// Needs a display; without one it says so and succeeds.
//
//   taskset -c 0,1 env DISPLAY=:72 LIBGL_ALWAYS_SOFTWARE=1 build/bench_hud [--frames N]
//       [--size WxH] [--shot FILE]
//
// --shot FILE saves the last frame as a PNG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/scene/World.h"
#include "support/TestWorld.h"

using bench::Percentile;

int main(int argc, char** argv) {
  int frames = 200, width = 1280, height = 720;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      frames = std::clamp(std::atoi(argv[++i]), 10, 100000);
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
        std::fprintf(stderr, "--size takes WIDTHxHEIGHT\n");
        return 2;
      }
    } else if (a == "--shot" && i + 1 < argc) {
      shot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_hud [--frames N] [--size WxH] [--shot FILE]\n");
      return 2;
    }
  }
  if (!std::getenv("DISPLAY")) {
    std::printf("HUD benchmark skipped: no display to open a window on\n");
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
  config.hidden = true;
  config.vsync = false;
  config.pause_on_focus_loss = false;
  config.time_hud = true;
  if (!window.Open(config)) {
    std::printf("HUD benchmark skipped: no window could be opened\n");
    return 0;
  }
  std::vector<double> ms;
  long long vertices = 0;
  for (int f = 0; f < frames; ++f) {
    tw.world().Frame(1.0f / 60.0f);
    window.Draw(tw.world(), float(f) / 60.0f);
    if (f >= 5) {  // the first frames build the fonts, the sprites and the shaders
      ms.push_back(window.hud_ms());
      vertices += window.hud_vertices();
    }
    if (f + 1 == frames && !shot.empty() && !window.SaveScreenshot(shot))
      std::fprintf(stderr, "could not save %s\n", shot.c_str());
    window.Present();
  }
  const double n = double(ms.size());
  std::printf(
      "HUD of %zu frames at %dx%d: median %.2f ms, 90th percentile %.2f ms, %.0f vertices\n",
      ms.size(), width, height, Percentile(ms, 0.5), Percentile(ms, 0.9), double(vertices) / n);
  std::printf(
      "{\"frames\":%zu,\"width\":%d,\"height\":%d,\"hud_median_ms\":%.3f,\"hud_p90_ms\":%.3f,"
      "\"hud_vertices\":%.0f}\n",
      ms.size(), width, height, Percentile(ms, 0.5), Percentile(ms, 0.9), double(vertices) / n);
  window.Close();
  return 0;
}
