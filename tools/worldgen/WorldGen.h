#pragma once
// The landscape of the "game" scene, made from a seed: terrain heights and regions, the region
// spawn boxes, scattered plants and rocks, landmarks, food, water sources and the world's borders.
// Generate() is a pure function of the seed (no clocks, no libm calls whose last bit may differ
// between library versions, our own random numbers), so the same seed gives byte-identical files.
// The files are committed under content/ and are what the game reads; `ninja world` rewrites them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Heightfield.h"

namespace worldgen {

enum Region : uint8_t { kSavanna = 0, kForest = 1, kRockyHills = 2, kSwamp = 3, kRiverbank = 4 };
constexpr int kRegionCount = 5;
// Entity names of the region groups under World/Regions and their spawn layers.
extern const char* const kRegionNames[kRegionCount];
constexpr int kRegionLayer[kRegionCount] = {20, 21, 22, 23, 24};

constexpr int kGridPoints = 513;  // per side
constexpr float kCellSize = 2.0f;
constexpr float kHalfSize = 512.0f;  // the ground spans -512..512 on x and z
constexpr float kWaterLevel = -1.0f;
// Inside these the animal walks; walls stand just outside them.
constexpr float kWalkEast = 454, kWalkWest = -438, kWalkNorth = 486, kWalkSouth = -454;
constexpr uint32_t kDefaultSeed = 20261223;

// Where something was put, for the tests and the notes.
struct Placed {
  std::string path;  // entity path in the scene, e.g. "World/Water/River_3"
  wk::Vec3 position{0};
  int region = 0;
};

struct World {
  wk::Heightfield field;  // the heights as the game reads them back (quantised), origin set
  // Relative to content/: the terrain file and the templates (text of each file).
  std::map<std::string, std::string> files;
  std::vector<Placed> landmarks, water, food, props;
  // Trails kept free of obstacles, as segments (x, z, x, z).
  std::vector<glm::vec4> trails;
  int region_boxes[kRegionCount] = {};
};

World Generate(uint32_t seed = kDefaultSeed);

// Writes every file of `world` under `content_dir`, creating folders; false with `error` set when a
// file cannot be written.
bool WriteFiles(const World& world, const std::string& content_dir, std::string* error);

}  // namespace worldgen
