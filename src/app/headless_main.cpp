// wildkin-headless: the game without a window, at a fixed frame time, as fast as the CPU allows.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/Runner.h"
#include "autopilot/Autopilot.h"
#include "platform/core/Time.h"

int main(int argc, char** argv) {
  RunOptions options;
  int exit_code = 0;
  if (!ParseOptionsOrUsage(argc, argv, "wildkin-headless", options, exit_code)) return exit_code;
  if (options.check_display) {
    std::fprintf(stderr, "wildkin-headless: --check-display is a flag of the desktop game\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  Runner runner(options, /*headless=*/true);
  if (!runner.Start()) {
    std::fprintf(stderr, "wildkin-headless: %s\n", runner.start_error().c_str());
    return 1;
  }
  // Frames of the fixed time until the asked-for span of frame time has passed; the game's own
  // pauses (time scale 0) do not stop the clock of the run.
  const int64_t total = RunFrames(options);
  // A run that plays itself ends with its mission won or lost.
  const Autopilot* pilot = Autopilot::Get();
  for (int64_t i = 0; i < total; ++i) {
    if (!runner.Frame(options.dt)) break;
    if (pilot && pilot->finished()) break;
  }
  runner.Commit();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (options.report) std::printf("%s\n", runner.BuildReport(wall).dump().c_str());
  return 0;
}
