#pragma once
// What the free-play benchmarks share: the step and frame they run at, timing and medians, the
// options they read, and filling the spawner with animals. BenchBullet.h adds what their bare
// Bullet sides share.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "animals/BotController.h"
#include "support/TestWorld.h"

namespace bench {

constexpr float kStep = 0.02f;          // the game's physics step
constexpr float kFrame = 1.0f / 60.0f;  // frames as the headless runner plays them

inline double Seconds(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The value below which a share `p` (0..1) of the samples lie, the nearest sample's.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// "--name value" pairs; false (with the option named on stderr) for one not in `known` or one
// without its value.
struct Options {
  std::vector<std::pair<std::string, std::string>> given;
  bool Parse(int argc, char** argv, std::initializer_list<const char*> known) {
    for (int i = 1; i < argc; i += 2) {
      const std::string flag = argv[i];
      const bool ok = i + 1 < argc && std::any_of(known.begin(), known.end(),
                                                  [&](const char* k) { return flag == k; });
      if (!ok) {
        std::fprintf(stderr, "unknown option or missing value: %s\n", flag.c_str());
        return false;
      }
      given.emplace_back(flag, argv[i + 1]);
    }
    return true;
  }
  std::string Get(const std::string& flag, const std::string& fallback = "") const {
    for (const auto& [f, v] : given)
      if (f == flag) return v;
    return fallback;
  }
  int Int(const std::string& flag, int fallback) const {
    const std::string v = Get(flag);
    return v.empty() ? fallback : std::atoi(v.c_str());
  }
  float Float(const std::string& flag, float fallback) const {
    const std::string v = Get(flag);
    return v.empty() ? fallback : float(std::atof(v.c_str()));
  }
};

// Lets the spawner bring out `animals` (its cycle waits out/max seconds per spawn: N animals
// take about N/2 game seconds), then `settle` more seconds; true when nine tenths are out.
inline bool FillSpawner(TestWorld& tw, BotController& bot, int animals, double settle) {
  bot.max_objects = animals;
  for (int s = 0; s < animals && int(bot.objects_spawned.size()) < animals; ++s)
    tw.Advance(1.0, kFrame);
  tw.Advance(settle, kFrame);
  return int(bot.objects_spawned.size()) >= animals * 9 / 10;
}

}  // namespace bench
