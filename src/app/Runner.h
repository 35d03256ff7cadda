#pragma once
// What the desktop game and the headless runner share: the command line, setting up the data
// folder, log, stored settings, types and services, and the closing report.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"

class Runner {
 public:
  // `store` tunes the stored settings' file (the browser build flushes it after each commit).
  explicit Runner(const RunOptions& options, bool headless, wk::SqliteStoreOptions store = {});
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
