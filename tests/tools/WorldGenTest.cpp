// The landscape generator: the same seed gives the same files, the committed files are its output,
// and the world it makes is one a player can live in: regions with their spawn boxes, a flat open
// start, clear trails, every landmark and water source reachable on foot, food and water near
// everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "WorldGen.h"
#include "platform/core/Paths.h"

namespace {

using worldgen::kWaterLevel;

// The default world is generated once, on the first call, and shared by the tests as a const
// static, so none of them can change what a later one reads.
const worldgen::World& Default() {
  static const worldgen::World w = worldgen::Generate();
  return w;
}

// Binary mode keeps the bytes exact for comparison; a file that cannot be opened reads as an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The children of a generated template, one entity per line.
std::vector<nlohmann::json> Children(const std::string& file) {
  // An unknown file name throws from `at`, and malformed JSON throws from `parse`, so either one
  // fails the calling test.
  const auto j = nlohmann::json::parse(Default().files.at("templates/world/" + file + ".json"));
  return j["entity"]["children"].get<std::vector<nlohmann::json>>();
}

glm::vec3 Position(const nlohmann::json& e) {
  return {e["position"][0].get<float>(), e["position"][1].get<float>(),
          e["position"][2].get<float>()};
}

// The comparisons are strict: a point exactly on the fence line counts as outside.
bool Walkable(float x, float z) {
  return x < worldgen::kWalkEast && x > worldgen::kWalkWest && z < worldgen::kWalkNorth &&
         z > worldgen::kWalkSouth;
}

TEST(WorldGen, SameSeedSameFilesOtherSeedOtherGround) {
  const worldgen::World again = worldgen::Generate();
  // With equal counts, finding every default name in the second world proves both hold the same
  // set of files, so one loop in one direction is enough.
  ASSERT_EQ(again.files.size(), Default().files.size());
  for (const auto& [name, text] : Default().files)
    EXPECT_TRUE(again.files.at(name) == text) << name;
  const worldgen::World other = worldgen::Generate(7);
  EXPECT_NE(other.files.at("world/landscape.terrain"),
            Default().files.at("world/landscape.terrain"));
  EXPECT_NE(other.files.at("templates/world/props.json"),
            Default().files.at("templates/world/props.json"));
}

TEST(WorldGen, TheCommittedFilesAreItsOutput) {
  namespace fs = std::filesystem;
  const std::string content = wk::Paths::Content();
  for (const auto& [name, text] : Default().files)
    EXPECT_TRUE(ReadFile(content + "/" + name) == text)
        << name << " differs from the generator's output: run `ninja world` and commit";
  // The loop above catches files that are missing or differ; this one catches leftovers the
  // generator no longer makes. It looks at the direct entries of this one folder only.
  for (const auto& entry : fs::directory_iterator(content + "/templates/world"))
    EXPECT_TRUE(Default().files.count("templates/world/" + entry.path().filename().string()))
        << entry.path() << " is not made by the generator";
}

TEST(WorldGen, FilesStaySmall) {
  size_t total = 0;
  for (const auto& [name, text] : Default().files) total += text.size();
  // 8 << 20 is 8,388,608 bytes (8 MiB), summed over all generated files.
  EXPECT_LT(total, size_t(8) << 20);
}

TEST(WorldGen, EveryRegionHasGroundAndSpawnBoxesFloatingOverIt) {
  const wk::Heightfield& f = Default().field;
  // Dry, walkable ground is sampled every 4 m, at most 250 x 250 points, and `RegionAt` must
  // return an index below kRegionCount.
  int points[worldgen::kRegionCount] = {}, total = 0;
  for (float z = -500; z < 500; z += 4)
    for (float x = -500; x < 500; x += 4)
      if (Walkable(x, z) && f.HeightAt(x, z) > kWaterLevel) {
        ++points[f.RegionAt(x, z)];
        ++total;
      }
  const auto groups = Children("regions");
  // Must stop the test on a mismatch, since the loop below indexes `groups` by region number; the
  // groups therefore have to be in region order.
  ASSERT_EQ(groups.size(), size_t(worldgen::kRegionCount));
  for (int r = 0; r < worldgen::kRegionCount; ++r) {
    // The riverbank is a strip along the water; the others are large parts of the map.
    const int percent = r == worldgen::kRiverbank ? 1 : 8;
    // Compares shares without dividing: with 40,000 land points and 8 percent, a region needs more
    // than 3,200 points. No land at all fails too, as 0 is not greater than 0.
    EXPECT_GT(points[r] * 100, total * percent)
        << worldgen::kRegionNames[r] << " is under " << percent << " % of the land";
    const auto& g = groups[size_t(r)];
    EXPECT_EQ(g["name"], worldgen::kRegionNames[r]);
    EXPECT_EQ(g["layer"], worldgen::kRegionLayer[r]);
    ASSERT_GE(g["children"].size(), 3u) << worldgen::kRegionNames[r];
    for (const auto& box : g["children"]) {
      EXPECT_EQ(box["layer"], worldgen::kRegionLayer[r]);
      const auto& col = box["components"][0];
      EXPECT_EQ(col["type"], "BoxCollider");
      EXPECT_TRUE(col["is_trigger"].get<bool>());
      // The box's own position is taken as a world position; its group's position is not added, so
      // a group moved off the origin would make this check wrong.
      const glm::vec3 c = Position(box);
      const glm::vec3 half(col["size"][0].get<float>() / 2, col["size"][1].get<float>() / 2,
                           col["size"][2].get<float>() / 2);
      float top = -1e9f;
      // Finds the highest ground under the box in 2 m steps from its low edge; the far edge is
      // sampled only when the side is a multiple of 2 m.
      for (float z = c.z - half.z; z <= c.z + half.z; z += 2)
        for (float x = c.x - half.x; x <= c.x + half.x; x += 2)
          top = std::max(top, f.HeightAt(x, z));
      EXPECT_GT(c.y - half.y, top) << box["name"] << " of " << g["name"] << " dips into the ground";
    }
  }
}

TEST(WorldGen, TheStartIsFlatAndOpen) {
  const wk::Heightfield& f = Default().field;
  // The square grid is cut to a disc of radius 40: (24, 32) gives 1,600 and is checked, (40, 40)
  // gives 3,200 and is skipped.
  for (float z = -40; z <= 40; z += 2)
    for (float x = -40; x <= 40; x += 2)
      if (x * x + z * z <= 40 * 40) {
        ASSERT_NEAR(f.HeightAt(x, z), 0, 0.01) << x << ", " << z;
      }
  for (const auto& p : Children("props")) {
    const glm::vec3 at = Position(p);
    // Small decoration may stand closer to the start. A template not named here is held to the 45
    // m limit, so a new kind of decoration has to be added to this list.
    const bool decor = p["template"] == "world/grass_dry" || p["template"] == "world/grass_clump" ||
                       p["template"] == "world/flowers" || p["template"] == "world/rock_small" ||
                       p["template"] == "world/reeds";
    EXPECT_GT(glm::length(glm::vec2(at.x, at.z)), decor ? 14 : 45) << p["name"];
  }
}

TEST(WorldGen, TrailsAreFreeOfObstacles) {
  for (const auto& p : Children("props")) {
    const std::string t = p["template"];
    // Here the default is the other way round: a template not named is skipped, so a new kind of
    // obstacle goes unchecked until it is listed.
    if (t != "world/tree_acacia" && t != "world/tree_broadleaf" && t != "world/tree_pine" &&
        t != "world/tree_dead" && t != "world/bush" && t != "world/rock_big" && t != "world/log")
      continue;
    const glm::vec3 at = Position(p);
    for (const glm::vec4& s : Default().trails) {
      const glm::vec2 a(s.x, s.y), b(s.z, s.w), q(at.x, at.z);
      // Projects the prop onto the trail segment and clamps to its ends. For a = (0, 0), b = (10,
      // 0), q = (13, 4), 130 / 100 clamps to 1, the nearest point is b and the distance is 5. The
      // segment needs a length above zero.
      const float k = std::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
      ASSERT_GT(glm::length(q - (a + (b - a) * k)), 3.4f) << p["name"] << " stands on a trail";
    }
  }
}

// Walking on the grid: a step to a neighbouring point is possible where the ground rises less
// than 0.8 m per metre (about 39°).
std::vector<char> ReachableFromStart(const wk::Heightfield& f) {
  const int n = f.columns;
  std::vector<char> seen(size_t(n) * size_t(f.rows), 0);
  auto index = [&](int c, int r) { return size_t(r) * size_t(n) + size_t(c); };
  auto walkable = [&](int c, int r) {
    return Walkable(f.origin.x + float(c) * f.cell_size, f.origin.z + float(r) * f.cell_size);
  };
  // The grid point of the world's origin, where the start is. The field's origin must be negative
  // in x and z for it to fall inside the grid.
  const int c0 = int(-f.origin.x / f.cell_size), r0 = int(-f.origin.z / f.cell_size);
  std::deque<std::pair<int, int>> todo{{c0, r0}};
  // Points are marked when queued, not when taken out, so each enters the queue at most once.
  seen[index(c0, r0)] = 1;
  const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
  while (!todo.empty()) {
    auto [c, r] = todo.front();
    todo.pop_front();
    for (int k = 0; k < 4; ++k) {
      const int nc = c + dc[k], nr = r + dr[k];
      // The bounds come first because `index` would otherwise address outside `seen`.
      if (nc < 0 || nr < 0 || nc >= n || nr >= f.rows || seen[index(nc, nr)] || !walkable(nc, nr))
        continue;
      // The absolute difference makes steps work both ways: a steep drop blocks like a steep
      // climb, so whatever is reached can also be walked back from. Water depth is not considered,
      // which lets the walk enter the waterhole.
      if (std::abs(f.Height(nc, nr) - f.Height(c, r)) > 0.8f * f.cell_size) continue;
      seen[index(nc, nr)] = 1;
      todo.push_back({nc, nr});
    }
  }
  return seen;
}

TEST(WorldGen, LandmarksAndWaterAreReachableOnFootAndSomeSlopesAreNot) {
  const wk::Heightfield& f = Default().field;
  const std::vector<char> seen = ReachableFromStart(f);
  auto reached = [&](const glm::vec3& p) {
    // Any grid point within 3 m: things stand on or beside the ground they are reached from.
    for (float dz = -3; dz <= 3; dz += 1)
      for (float dx = -3; dx <= 3; dx += 1) {
        // Rounds to the nearest column; the offsets cover a square, so its corners lie about 4.2 m
        // away.
        const int c = int(std::round((p.x + dx - f.origin.x) / f.cell_size));
        const int r = int(std::round((p.z + dz - f.origin.z) / f.cell_size));
        if (c >= 0 && r >= 0 && c < f.columns && r < f.rows && seen[size_t(r) * f.columns + c])
          return true;
      }
    return false;
  };
  for (const char* name :
       {"Waterhole", "GreatTree", "RockArch", "Ruin", "Cave", "Camp", "Hilltop"}) {
    const auto it = std::find_if(Default().landmarks.begin(), Default().landmarks.end(),
                                 [&](const worldgen::Placed& l) {
                                   return l.path == std::string("World/Landmarks/") + name;
                                 });
    ASSERT_NE(it, Default().landmarks.end()) << name;
    EXPECT_TRUE(Walkable(it->position.x, it->position.z)) << name;
    // The waterhole's point is its water; everything else stands on dry ground.
    if (std::string(name) == "Waterhole")
      EXPECT_LT(it->position.y, kWaterLevel) << name;
    else
      EXPECT_GT(it->position.y, kWaterLevel + 0.3f) << name << " is under water";
    EXPECT_TRUE(reached(it->position)) << name << " cannot be walked to";
  }
  // An empty water list would pass here, but it fails the distance test below, where the nearest
  // source stays at 1e9.
  for (const worldgen::Placed& w : Default().water) EXPECT_TRUE(reached(w.position)) << w.path;
  // `land` counts every grid point inside the fence, including those under water.
  size_t unreachable_land = 0, land = 0;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.columns; ++c) {
      const float x = f.origin.x + float(c) * f.cell_size, z = f.origin.z + float(r) * f.cell_size;
      if (!Walkable(x, z)) continue;
      ++land;
      unreachable_land += !seen[size_t(r) * f.columns + c];
    }
  // Mesa tops, gorge walls and cliffs: there, but a small part of the world.
  EXPECT_GT(unreachable_land, 0u);
  // Under 8 percent: of 1,000 points, at most 79 may be unreachable.
  EXPECT_LT(unreachable_land * 100, land * 8);
}

TEST(WorldGen, FoodAndWaterAreNearEverywhere) {
  const wk::Heightfield& f = Default().field;
  std::vector<glm::vec2> water, food;
  for (const worldgen::Placed& w : Default().water) water.push_back({w.position.x, w.position.z});
  for (const worldgen::Placed& p : Default().food) food.push_back({p.position.x, p.position.z});
  auto nearest = [](const std::vector<glm::vec2>& list, glm::vec2 p) {
    float best = 1e9f;
    for (glm::vec2 q : list) best = std::min(best, glm::length(q - p));
    return best;
  };
  float worst_water = 0, worst_food = 0;
  // Distances are straight lines from dry points 10 m apart, not walking routes; the worst point
  // decides.
  for (float z = -470; z < 480; z += 10)
    for (float x = -430; x < 470; x += 10) {
      if (!Walkable(x, z) || f.HeightAt(x, z) < kWaterLevel) continue;
      worst_water = std::max(worst_water, nearest(water, {x, z}));
      worst_food = std::max(worst_food, nearest(food, {x, z}));
    }
  // At the animal's walking speed (8 m/s) both are well within a minute away.
  EXPECT_LT(worst_water, 240);
  // At 8 m/s, 120 m is 15 seconds and the 240 m allowed for water is 30.
  EXPECT_LT(worst_food, 120);
  int per_region[worldgen::kRegionCount] = {};
  // `region` is used as an index unchecked, so each food item must carry a valid region number.
  for (const worldgen::Placed& p : Default().food) ++per_region[p.region];
  for (int r = 0; r < worldgen::kRegionCount; ++r)
    EXPECT_GE(per_region[r], 5) << worldgen::kRegionNames[r];
}

}  // namespace
