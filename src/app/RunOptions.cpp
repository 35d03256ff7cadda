/*
 * Turns the command line into a RunOptions, or into one error text for the first thing it refuses.
 * ParseOptions walks the arguments left to right and writes each value as it is met, then checks
 * what depends on several flags together. ParseOptionsOrUsage wraps it for main() and picks the
 * output stream and exit code. RunFrames turns seconds and frame time into a frame count, which
 * the final limit check also uses.
 */
#include "app/RunOptions.h"

#include <cmath>
#include <cstdio>

#include "platform/core/TextInput.h"

namespace {

std::string Quoted(const std::string& v) {
  return "\"" + wk::Abbreviate(v) + "\"";
}

}  // namespace

std::string UsageText(const char* program) {
  return std::string("usage: ") + program +
         " [--scene NAME] [--level N] [--seconds S] [--seed N] [--dt SECONDS]\n"
         "       [--data-dir DIR] [--content DIR] [--script FILE] [--report] [--quiet]\n"
         "       [--autopilot] [--autopilot-record FILE]\n"
         "       [--fullscreen] [--screenshot FILE --frames N] [--size WxH] [--bench FRAMES]\n";
}

bool ParseOptionsOrUsage(int argc, char** argv, const char* program, RunOptions& out,
                         int& exit_code) {
  std::string error;
  if (ParseOptions(argc, argv, out, error)) return true;
  // The text "help" is a signal, not a message: requested usage goes to stdout with code 0, while
  // a refusal goes to stderr with code 2. On success exit_code is left untouched.
  if (error == "help") {
    std::fputs(UsageText(argv[0]).c_str(), stdout);
    exit_code = 0;
  } else {
    std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), UsageText(argv[0]).c_str());
    exit_code = 2;
  }
  return false;
}

int64_t RunFrames(const RunOptions& o) {
  // Adding 0.5 before the cast rounds to the nearest frame. The float 1/60 is slightly above the
  // true value, so 10 seconds gives about 599.99997, which plain truncation would turn into 599
  // instead of 600.
  return int64_t(o.seconds / double(o.dt) + 0.5);
}

// On a false return the options may be partly filled, since flags before the bad one have already
// been stored. When a flag with a value is repeated, the last one wins.
bool ParseOptions(int argc, char** argv, RunOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    std::string value;
    bool has_inline = false;
    // Only the first '=' splits, so "--script=a=b" means the file "a=b". Arguments without a
    // leading "--" are left whole.
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      has_inline = true;
    }
    // Gives the inline value if there was one, otherwise consumes the next argument by advancing
    // the loop's own i. That argument is taken even if it starts with a dash, so in "--seconds -1"
    // the -1 is refused as a bad number of seconds, not as an unknown option.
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
    // Refuses "--quiet=1". In "--quiet 1" the flag is accepted and the 1 then fails as an unknown
    // option.
    auto flag_without_value = [&] {
      if (has_inline) error = flag + " takes no value";
      return !has_inline;
    };
    std::string v;
    if (flag == "--report") {
      if (!flag_without_value()) return false;
      o.report = true;
    } else if (flag == "--quiet") {
      if (!flag_without_value()) return false;
      o.quiet = true;
    } else if (flag == "--autopilot") {
      if (!flag_without_value()) return false;
      o.autopilot = true;
    } else if (flag == "--fullscreen") {
      if (!flag_without_value()) return false;
      o.fullscreen = true;
    } else if (flag == "--check-display") {
      if (!flag_without_value()) return false;
      o.check_display = true;
    } else if (flag == "--help" || flag == "-h") {
      error = "help";
      return false;
    } else if (flag == "--scene") {
      if (!take(o.scene)) return false;
      // The comma operator sets the error first and then returns false; the refusals below use the
      // same form.
      if (o.scene.empty()) return error = "--scene needs a name", false;
      // Recorded separately because the default scene is already "menu", so the name alone cannot
      // tell whether it was asked for.
      o.scene_given = true;
    } else if (flag == "--seconds") {
      if (!take(v)) return false;
      if (!wk::ParseDecimal(v, o.seconds) || o.seconds < 0 || o.seconds > kMaxSeconds)
        return error = "--seconds takes a number of seconds 0..1e7, got " + Quoted(v), false;
      o.seconds_given = true;
    } else if (flag == "--seed") {
      if (!take(v)) return false;
      if (!wk::ParseWhole(v, o.seed))
        return error = "--seed takes a whole number 0 or more, got " + Quoted(v), false;
    } else if (flag == "--dt") {
      if (!take(v)) return false;
      double dt = 0;
      // Checked as the float the frame loop steps with: 1e-50 is a fine double and a zero float.
      if (!wk::ParseDecimal(v, dt) || !(float(dt) >= float(kMinDt)) || float(dt) > float(kMaxDt))
        return error = "--dt takes seconds per frame from 0.0001 to 1, got " + Quoted(v), false;
      o.dt = float(dt);
    } else if (flag == "--data-dir") {
      if (!take(o.data_dir)) return false;
      // An empty folder name would fall back to the player's own save folder.
      if (o.data_dir.empty()) return error = "--data-dir needs a folder name", false;
    } else if (flag == "--content") {
      if (!take(o.content_dir)) return false;
      if (o.content_dir.empty()) return error = "--content needs a folder name", false;
    } else if (flag == "--level") {
      if (!take(v)) return false;
      // An explicit -1 is refused, so a level of 0 or more after parsing means that the flag was
      // given.
      if (!wk::ParseWhole(v, o.level) || o.level < 0 || o.level > 30)
        return error = "--level takes a mission level 0..30, got " + Quoted(v), false;
    } else if (flag == "--autopilot-record") {
      if (!take(o.autopilot_record)) return false;
      if (o.autopilot_record.empty()) return error = "--autopilot-record needs a file name", false;
      o.autopilot = true;
    } else if (flag == "--script") {
      if (!take(o.script)) return false;
      if (o.script.empty()) return error = "--script needs a file name", false;
    } else if (flag == "--screenshot") {
      if (!take(o.screenshot)) return false;
      if (o.screenshot.empty()) return error = "--screenshot needs a file name", false;
    } else if (flag == "--frames") {
      if (!take(v)) return false;
      if (!wk::ParseWhole(v, o.frames) || o.frames < 1)
        return error = "--frames takes a positive whole number, got " + Quoted(v), false;
    } else if (flag == "--bench") {
      if (!take(v)) return false;
      if (!wk::ParseWhole(v, o.bench) || o.bench < 1 || o.bench > 1000000)
        return error = "--bench takes a number of frames 1..1000000, got " + Quoted(v), false;
    } else if (flag == "--size") {
      if (!take(v)) return false;
      const auto x = v.find('x');
      // The npos test has to come first: without an 'x', x + 1 wraps to 0 and "800" would be read
      // as both width and height.
      if (x == std::string::npos || !wk::ParseWhole(std::string_view(v).substr(0, x), o.width) ||
          !wk::ParseWhole(std::string_view(v).substr(x + 1), o.height) || o.width < 64 ||
          o.height < 64 || o.width > kMaxWindowSide || o.height > kMaxWindowSide)
        return error = "--size takes WIDTHxHEIGHT, each 64..16384, got " + Quoted(v), false;
    } else {
      error = "unknown option " + Quoted(flag);
      return false;
    }
  }
  // Checked after the loop because it needs the final seconds and dt, whichever flag came first.
  // Each can be within its own limits and still be too much together: 1e7 seconds at 0.0001 is
  // about 1e11 frames.
  if (RunFrames(o) > kMaxRunFrames) {
    error = "--seconds " + std::to_string(o.seconds) + " at --dt " + std::to_string(o.dt) +
            " would be " + std::to_string(RunFrames(o)) + " frames; at most 1000000000";
    return false;
  }
  // A mission level means playing it: start in the game unless a scene was named.
  if (o.level >= 0 && !o.scene_given) o.scene = "game";
  return true;
}
