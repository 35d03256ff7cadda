// wildkin-worldgen [--seed N] CONTENT_DIR: writes the landscape's terrain file and templates.
#include "WorldGen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  uint32_t seed = worldgen::kDefaultSeed;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (!end || *end || v > 0xFFFFFFFFul) {
        std::fprintf(stderr, "worldgen: --seed needs a number 0..4294967295\n");
        return 2;
      }
      seed = uint32_t(v);
    } else if (dir.empty() && !a.starts_with("-")) {
      dir = a;
    } else {
      std::fprintf(stderr, "usage: wildkin-worldgen [--seed N] CONTENT_DIR\n");
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: wildkin-worldgen [--seed N] CONTENT_DIR\n");
    return 2;
  }
  const worldgen::World world = worldgen::Generate(seed);
  std::string error;
  if (!worldgen::WriteFiles(world, dir, &error)) {
    std::fprintf(stderr, "worldgen: %s\n", error.c_str());
    return 1;
  }
  int boxes = 0;
  for (int n : world.region_boxes) boxes += n;
  std::printf(
      "worldgen: seed %u: %zu files, %zu landmarks, %zu water sources, %zu food, %zu props, %d "
      "region boxes\n",
      seed, world.files.size(), world.landmarks.size(), world.water.size(), world.food.size(),
      world.props.size(), boxes);
  return 0;
}
