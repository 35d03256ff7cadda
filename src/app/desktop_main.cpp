// wildkin: the desktop game. A window with the rendered world and HUD, sound, and every input
// device; the frame loop measures real time. `--screenshot FILE --frames N` renders N frames at
// the fixed frame time and saves the last one; `--bench N` renders N frames in a hidden window
// as fast as it can and prints the frame rate. `--check-display` only says whether a window could
// be opened here (exit 0) or not (exit 1, with the reason), for the play script.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Runner.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Time.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/DisplayProbe.h"
#include "platform/desktop/SdlAudio.h"

namespace {

struct BenchTotals {
  int frames = 0;
  double seconds = 0;
  long long draw_calls = 0;
  long long triangles = 0;
};

}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  int exit_code = 0;
  if (!ParseOptionsOrUsage(argc, argv, "wildkin", options, exit_code)) return exit_code;
  const bool shooting = !options.screenshot.empty();
  const bool bench = options.bench > 0;
  if (shooting && options.frames == 0) options.frames = 1;

  // Screenshots and benchmarks show no window, so SDL's offscreen driver serves them; a game to
  // play needs a display someone can see.
  std::string no_display;
  const bool display_ok = wk::ProbeDisplay(/*offscreen_is_enough=*/shooting || bench, &no_display);
  if (options.check_display) {
    if (!display_ok) std::printf("%s\n", no_display.c_str());
    return display_ok ? 0 : 1;
  }
  if (!display_ok && !bench) {
    std::fprintf(stderr, "wildkin: %s; wildkin-headless runs without one\n", no_display.c_str());
    return 1;
  }

  auto runner = std::make_unique<Runner>(options, /*headless=*/false);
  wk::DesktopWindow window;
  wk::WindowConfig config;
  config.width = options.width;
  config.height = options.height;
  config.fullscreen = options.fullscreen && !bench && !shooting;
  config.hidden = bench;
  config.vsync = !bench && !shooting;
  config.pause_on_focus_loss = !bench && !shooting;
  if (!window.Open(config)) {
    if (bench) {
      // Benchmarks run wherever the build runs; without a display there is nothing to measure.
      std::printf("render benchmark skipped: no display to open a window on\n");
      return 0;
    }
    std::fprintf(stderr, "wildkin: no window could be opened; wildkin-headless runs without one\n");
    return 1;
  }
  wk::AudioBackend::Install(std::make_unique<wk::SdlAudio>());
  // A player who switches away may never come back: keep what was stored.
  window.focus().on_pause = [r = runner.get()] { r->Commit(); };

  int status = 0;
  if (!runner->Start()) {
    std::fprintf(stderr, "wildkin: %s\n", runner->start_error().c_str());
    status = 1;
  }
  BenchTotals totals;
  const auto t0 = std::chrono::steady_clock::now();
  double played = 0;
  int frame = 0;
  while (status == 0 && window.PumpEvents()) {
    float dt = window.FrameDelta();
    // Screenshots and benchmarks step the fixed frame time, so N frames are always the same game.
    if (shooting || bench) dt = options.dt;
    if (!runner->Frame(dt)) break;
    ++frame;
    played += dt;
    const auto d0 = std::chrono::steady_clock::now();
    window.Draw(runner->world(), float(wk::Time::UnscaledNow()));
    if (shooting && frame >= options.frames) {
      if (!window.SaveScreenshot(options.screenshot)) status = 1;
      break;
    }
    window.Present();
    if (bench) {
      totals.frames++;
      totals.seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - d0).count();
      totals.draw_calls += window.stats().draw_calls;
      totals.triangles += window.stats().triangles;
      if (frame >= options.bench) break;
    }
    if (!shooting && !bench && options.frames > 0 && frame >= options.frames) break;
    if (options.seconds_given && played >= options.seconds) break;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (bench && totals.frames > 0) {
    const wk::Vec2 size = window.drawable_size();
    std::printf(
        "{\"scene\":\"%s\",\"width\":%d,\"height\":%d,\"frames\":%d,\"fps\":%.1f,"
        "\"render_fps\":%.1f,\"draw_calls_per_frame\":%.1f,\"triangles_per_frame\":%.0f}\n",
        options.scene.c_str(), int(size.x), int(size.y), totals.frames,
        double(totals.frames) / wall, double(totals.frames) / totals.seconds,
        double(totals.draw_calls) / totals.frames, double(totals.triangles) / totals.frames);
  }
  if (options.report) std::printf("%s\n", runner->BuildReport(wall).dump().c_str());
  runner->Commit();
  window.focus().on_pause = nullptr;
  // In this order: voices stop (they read their clips), the world and its clips go, then the
  // sound device, and SDL last.
  wk::AudioBackend::Current().ReleaseClips();
  runner.reset();
  wk::AudioBackend::Install(nullptr);
  window.Close();
  return status;
}
