#pragma once
// The command line shared by the desktop game and the headless runner. Kept apart from the Runner
// so its every refusal can be tested without a world.
#include <cstdint>
#include <string>

struct RunOptions {
  std::string scene = "menu";
  bool scene_given = false;
  double seconds = 10;
  bool seconds_given = false;
  uint64_t seed = 1;
  std::string data_dir;
  std::string content_dir;
  float dt = 1.0f / 60.0f;
  bool report = false;
  bool quiet = false;
  int level = -1;  // -1: leave the stored mission level alone
  std::string script;
  // The game plays itself through the stick and the action keys (both programs).
  bool autopilot = false;
  // Where the autopilot writes what it pressed, as lines of a script that plays the same game.
  std::string autopilot_record;
  // Desktop only.
  bool fullscreen = false;
  std::string screenshot;
  int frames = 0;
  int width = 1280;
  int height = 720;
  int bench = 0;               // frames to render in a hidden window, then print the frame rate
  bool check_display = false;  // only say whether a window could be opened, then exit
};

// Limits of the flags, also quoted in their error messages.
inline constexpr double kMinDt = 1e-4;  // 10,000 frames per game second
inline constexpr double kMaxDt = 1.0;
inline constexpr double kMaxSeconds = 1e7;
inline constexpr int64_t kMaxRunFrames = 1'000'000'000;
inline constexpr int kMaxWindowSide = 16384;

// Parses argv; on a bad option returns false with `error` set ("help" for --help).
bool ParseOptions(int argc, char** argv, RunOptions& out, std::string& error);
std::string UsageText(const char* program);
// ParseOptions for a program's main(): on --help or a bad option prints what fits and returns
// false with the exit code to use (0 for help, 2 for a bad option).
bool ParseOptionsOrUsage(int argc, char** argv, const char* program, RunOptions& out,
                         int& exit_code);
// Frames a headless run of `seconds` at `dt` steps through.
int64_t RunFrames(const RunOptions& o);
