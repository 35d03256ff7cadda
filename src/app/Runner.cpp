#include "app/Runner.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/GameSetup.h"
#include "core/GameTypes.h"
#include "platform/app/AppServices.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace {

bool ToDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0;
}

template <class T>
bool ToInt(const std::string& s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string UsageText(const char* program) {
  return std::string("usage: ") + program +
         " [--scene NAME] [--level N] [--seconds S] [--seed N] [--dt SECONDS]\n"
         "       [--data-dir DIR] [--content DIR] [--script FILE] [--report] [--quiet]\n"
         "       [--fullscreen] [--screenshot FILE --frames N] [--size WxH] [--bench FRAMES]\n";
}

bool ParseOptionsOrUsage(int argc, char** argv, const char* program, RunOptions& out,
                         int& exit_code) {
  std::string error;
  if (ParseOptions(argc, argv, out, error)) return true;
  if (error == "help") {
    std::fputs(UsageText(argv[0]).c_str(), stdout);
    exit_code = 0;
  } else {
    std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), UsageText(argv[0]).c_str());
    exit_code = 2;
  }
  return false;
}

bool ParseOptions(int argc, char** argv, RunOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    std::string value;
    bool has_inline = false;
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      has_inline = true;
    }
    auto take = [&](std::string& v) -> bool {
      if (has_inline) {
        v = value;
        return true;
      }
      if (i + 1 >= argc) {
        error = flag + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    if (flag == "--report") {
      o.report = true;
    } else if (flag == "--quiet") {
      o.quiet = true;
    } else if (flag == "--fullscreen") {
      o.fullscreen = true;
    } else if (flag == "--help" || flag == "-h") {
      error = "help";
      return false;
    } else if (flag == "--scene") {
      if (!take(o.scene)) return false;
      if (o.scene.empty()) return error = "--scene needs a name", false;
    } else if (flag == "--seconds") {
      if (!take(v)) return false;
      if (!ToDouble(v, o.seconds) || !(o.seconds >= 0) || o.seconds > 1e7)
        return error = "--seconds takes a number of seconds, got \"" + v + "\"", false;
      o.seconds_given = true;
    } else if (flag == "--seed") {
      if (!take(v)) return false;
      if (!ToInt(v, o.seed)) return error = "--seed takes a whole number, got \"" + v + "\"", false;
    } else if (flag == "--dt") {
      if (!take(v)) return false;
      double dt = 0;
      if (!ToDouble(v, dt) || !(dt > 0) || dt > 1)
        return error = "--dt takes seconds per frame (0 < dt <= 1), got \"" + v + "\"", false;
      o.dt = float(dt);
    } else if (flag == "--data-dir") {
      if (!take(o.data_dir)) return false;
    } else if (flag == "--content") {
      if (!take(o.content_dir)) return false;
    } else if (flag == "--level") {
      if (!take(v)) return false;
      if (!ToInt(v, o.level) || o.level < 0 || o.level > 30)
        return error = "--level takes a mission level 0..30, got \"" + v + "\"", false;
    } else if (flag == "--script") {
      if (!take(o.script)) return false;
    } else if (flag == "--screenshot") {
      if (!take(o.screenshot)) return false;
    } else if (flag == "--frames") {
      if (!take(v)) return false;
      if (!ToInt(v, o.frames) || o.frames < 1)
        return error = "--frames takes a positive whole number, got \"" + v + "\"", false;
    } else if (flag == "--bench") {
      if (!take(v)) return false;
      if (!ToInt(v, o.bench) || o.bench < 1 || o.bench > 1000000)
        return error = "--bench takes a number of frames, got \"" + v + "\"", false;
    } else if (flag == "--size") {
      if (!take(v)) return false;
      const auto x = v.find('x');
      if (x == std::string::npos || !ToInt(v.substr(0, x), o.width) ||
          !ToInt(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64)
        return error = "--size takes WIDTHxHEIGHT, got \"" + v + "\"", false;
    } else {
      error = "unknown option \"" + flag + "\"";
      return false;
    }
  }
  return true;
}

Runner::Runner(const RunOptions& options, bool headless) : options_(options), headless_(headless) {
  if (!options_.data_dir.empty()) wk::Paths::SetDataDir(options_.data_dir);
  if (!options_.content_dir.empty()) wk::Paths::SetContent(options_.content_dir);
  wk::Log::SetStderr(!options_.quiet);
  wk::Log::OpenFile(wk::Paths::LogFile());
  wk::Random::Seed(options_.seed);
  wk::App::SetHeadless(headless);
  wk::App::ClearQuit();
  RegisterGameTypes();
  store_ = wk::OpenSqliteStore(wk::Paths::SettingsFile());
  wk::Prefs::Install(store_.get());
  world_ = std::make_unique<wk::World>();
  InstallGame(*world_, GameOptions{headless, options_.level, options_.script});
}

Runner::~Runner() {
  Commit();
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
  if (!r.ok) {
    start_error_ = "scene \"" + options_.scene + "\" could not be loaded: " + r.error;
    return false;
  }
  return true;
}

bool Runner::Frame(float dt) {
  world_->Frame(dt);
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
  return r;
}
