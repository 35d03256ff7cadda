/*
 * Sets up everything a run of the game needs, steps it frame by frame and tears it down again. The
 * constructor prepares paths, log, random seed, types, stored settings and the world; Start must
 * then succeed before Frame is called. A failed Start leaves its reason in start_error_.
 */
#include "app/Runner.h"

#include <cstdio>

#include "game/GameSetup.h"
#include "game/GameTypes.h"
#include "platform/app/AppServices.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

Runner::Runner(const RunOptions& options, bool headless, wk::SqliteStoreOptions store)
    : options_(options), headless_(headless) {
  // The folders are chosen before the log and settings paths are asked for below.
  if (!options_.data_dir.empty()) wk::Paths::SetDataDir(options_.data_dir);
  if (!options_.content_dir.empty()) wk::Paths::SetContent(options_.content_dir);
  wk::Log::SetStderr(!options_.quiet);
  wk::Log::OpenFile(wk::Paths::LogFile());
  wk::Random::Seed(options_.seed);
  wk::App::SetHeadless(headless);
  wk::App::ClearQuit();
  RegisterGameTypes();
  store_ = wk::OpenSqliteStore(wk::Paths::SettingsFile(), store);
  // Prefs gets a plain pointer while store_ keeps ownership, so the destructor has to uninstall it
  // before the store goes.
  wk::Prefs::Install(store_.get());
  world_ = std::make_unique<wk::World>();
  InstallGame(*world_, GameOptions{headless, options_.level, options_.script, options_.autopilot,
                                   options_.autopilot_record});
}

Runner::~Runner() {
  Commit();
  // The world goes while settings and log are still in place, so its teardown can use both.
  world_.reset();
  wk::Prefs::Install(nullptr);
  wk::Log::CloseFile();
}

bool Runner::Start() {
  start_error_.clear();
  // Both reasons are in the log already; --quiet keeps that off the terminal, so say it again.
  if (std::string why; !GameSetupOk(&why)) {
    start_error_ = "the game could not be set up: " + why;
    return false;
  }
  const wk::LoadResult r = world_->LoadSceneNow(options_.scene);
  if (!r.ok()) {
    start_error_ = "scene \"" + options_.scene + "\" could not be loaded: " + r.error();
    return false;
  }
  return true;
}

bool Runner::Frame(float dt) {
  world_->Frame(dt);
  // The frame in which the game asks to quit is counted too.
  ++frames_;
  return !wk::App::QuitRequested();
}

void Runner::Commit() {
  if (store_) store_->Save();
}

nlohmann::json Runner::BuildReport(double wall_seconds) const {
  nlohmann::json r = wk::Report::Build();
  r["scene"] = world_->active_scene().name();
  r["frames"] = frames_;
  r["game_seconds"] = wk::Time::Now();
  r["real_seconds"] = wk::Time::UnscaledNow();
  r["wall_seconds"] = wall_seconds;
  r["seed"] = options_.seed;
  char state[17];
  // Sixteen padded hex digits plus the terminator fill the 17 chars; 255 becomes
  // "00000000000000ff". Text keeps all 64 bits where a JSON reader using doubles would round.
  std::snprintf(state, sizeof state, "%016llx", (unsigned long long)wk::Random::StateBits());
  r["random"] = {{"draws", wk::Random::Draws()}, {"state", state}};
  return r;
}
