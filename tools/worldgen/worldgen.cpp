// wildkin-worldgen [--seed N] CONTENT_DIR: writes the landscape's terrain file and templates.
#include "WorldGen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Turns a seed and an output folder into landscape files on disk, then prints a summary of what
// was made. Arguments are parsed in full before anything is generated, so a bad command line exits
// with 2 and writes nothing. The world is built in memory and then written; a failed write exits
// with 1 and skips the report. The report goes to stdout and errors to stderr.
int main(int argc, char** argv) {
  uint32_t seed = worldgen::kDefaultSeed;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A trailing --seed with no value fails this test and ends in the usage branch, since it
    // starts with a dash.
    if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      // Leftover characters, as in "12x", leave *end non-zero. The range is checked before the
      // cast to 32 bits, which would otherwise wrap 4294967296 to 0.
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
  // What each region holds, for the level designer's notes.
  const wk::Heightfield& f = world.field;
  std::printf("%-11s %9s %6s %6s %6s %6s\n", "region", "land km2", "boxes", "food", "water",
              "props");
  for (int r = 0; r < worldgen::kRegionCount; ++r) {
    int land = 0, food = 0, water = 0, props = 0;
    // Samples sit at the centres of the 2 m grid cells, 512 per side from -511 to 511, so none
    // lies on the terrain's edge.
    for (float z = -511; z < 512; z += 2)
      for (float x = -511; x < 512; x += 2)
        land += x < worldgen::kWalkEast && x > worldgen::kWalkWest && z < worldgen::kWalkNorth &&
                z > worldgen::kWalkSouth && f.HeightAt(x, z) > worldgen::kWaterLevel &&
                f.RegionAt(x, z) == r;
    for (const auto& p : world.food) food += p.region == r;
    for (const auto& p : world.water) water += p.region == r;
    for (const auto& p : world.props) props += p.region == r;
    // Each land sample stands for 2 m x 2 m, or 4e-6 km2: 50,000 samples print as 0.200.
    std::printf("%-11s %9.3f %6d %6d %6d %6d\n", worldgen::kRegionNames[r], land * 4e-6,
                world.region_boxes[r], food, water, props);
  }
  for (const auto& l : world.landmarks)
    std::printf("%-32s (%.0f, %.1f, %.0f) %s\n", l.path.c_str(), l.position.x, l.position.y,
                l.position.z, worldgen::kRegionNames[l.region]);
  int boxes = 0;
  for (int n : world.region_boxes) boxes += n;
  std::printf(
      "worldgen: seed %u: %zu files, %zu landmarks, %zu water sources, %zu food, %zu props, %d "
      "region boxes\n",
      seed, world.files.size(), world.landmarks.size(), world.water.size(), world.food.size(),
      world.props.size(), boxes);
  return 0;
}
