#pragma once
// What the desktop game and the headless runner share: the command line, setting up the data
// folder, log, stored settings, types and services, and the closing report.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"

struct RunOptions {
  std::string scene = "menu";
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
  // Desktop only.
  bool fullscreen = false;
  std::string screenshot;
  int frames = 0;
  int width = 1280;
  int height = 720;
  int bench = 0;  // frames to render in a hidden window, then print the frame rate
};

// Parses argv; on a bad option returns false with `error` set.
bool ParseOptions(int argc, char** argv, RunOptions& out, std::string& error);
std::string UsageText(const char* program);
// ParseOptions for a program's main(): on --help or a bad option prints what fits and returns
// false with the exit code to use (0 for help, 2 for a bad option).
bool ParseOptionsOrUsage(int argc, char** argv, const char* program, RunOptions& out,
                         int& exit_code);

class Runner {
 public:
  explicit Runner(const RunOptions& options, bool headless);
  ~Runner();
  // Loads the first scene; false (with the error logged) when the game could not be set up or the
  // scene cannot be loaded. start_error() then says which, with the reason.
  bool Start();
  const std::string& start_error() const { return start_error_; }
  wk::World& world() { return *world_; }
  const RunOptions& options() const { return options_; }
  // One frame of `dt` seconds; false once the game asked to quit.
  bool Frame(float dt);
  // Commits stored settings (quit, focus loss).
  void Commit();
  nlohmann::json BuildReport(double wall_seconds) const;
  int64_t frames() const { return frames_; }

 private:
  RunOptions options_;
  bool headless_;
  std::unique_ptr<wk::SettingsStore> store_;
  std::unique_ptr<wk::World> world_;
  int64_t frames_ = 0;
  std::string start_error_;
};
