/*
 * Builds the game's landscape from a seed as a set of content files held in memory, which
 * WriteFiles then puts on disk. Planner turns the fixed plan of lakes, river, mesas and trails
 * into a height and a region per grid point. Generate eases the ground along the trails, encodes
 * it and decodes it again, and hands that field to a Builder. The placing functions share the
 * Builder's random stream, its list of spots to keep clear and the World they fill, so their order
 * matters: landmarks, water, food, then props. Region boxes and border walls complete the set.
 */
#include "WorldGen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/physics/TerrainFile.h"

namespace worldgen {

// Indexed by region number, as are kRegionLayer and the table in ScatterProps, so all of them must
// keep the same order.
const char* const kRegionNames[kRegionCount] = {"Savanna", "Forest", "RockyHills", "Swamp",
                                                "Riverbank"};

namespace {

using glm::vec2;
using Json = nlohmann::ordered_json;
using wk::Vec3;

// ---- numbers ------------------------------------------------------------------------------------

// splitmix64: tiny, fast and the same everywhere (std's distributions are not).
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  // Steps the state by a fixed odd constant and returns a scrambled copy of it. The unsigned
  // arithmetic wraps by definition, so a seed gives the same sequence on any platform.
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 24 bits, which a float holds exactly, so the largest result is just below 1 and
  // cannot round up to it.
  float Unit() { return float(Next() >> 40) / float(1 << 24); }  // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Unit(); }
};

// Eased step from 0 at e0 to 1 at e1. With the edges given in falling order it runs from 1 down to
// 0: Smooth(16, 6, d) is 1 up to d = 6, 0.5 at 11 and 0 from 16 on. The edges must differ, because
// their distance is a divisor.
float Smooth(float e0, float e1, float x) {
  if (e0 > e1) return 1.0f - Smooth(e1, e0, x);
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// A round hill of radius r, 1 in the middle, with a level rim.
float Bump(float d, float r) {
  // Squaring u makes the slope reach zero at the rim, so a hill joins the land without a crease.
  // Halfway out, u is 0.75 and the result 0.5625.
  if (d >= r) return 0;
  const float u = 1.0f - (d / r) * (d / r);
  return u * u;
}

// Callers divide the coordinates to set the size of the features and add a different offset to the
// seed for each use, so that the patterns do not repeat one another.
float Noise(float x, float z, uint32_t seed) {
  return wk::TerrainNoiseAt(x, z, int(seed));
}

// Rounds in double so that the JSON text stays short: 0.1f is written as 0.1 and not with the
// float's error behind it.
double Cm(float v) {
  return std::round(double(v) * 100.0) / 100.0;
}

Json V3(const Vec3& v) {
  return Json::array({Cm(v.x), Cm(v.y), Cm(v.z)});
}

// Clamping t keeps the nearest point on the segment. For a = (0, 0), b = (10, 0) and p = (13, 4),
// t is cut from 1.3 to 1 and the distance is 5. A segment of no length is treated as the point a.
float DistanceToSegment(vec2 p, vec2 a, vec2 b) {
  const vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Sixteen compass directions, written out so nothing depends on the library's sin and cos.
constexpr float kCompass[16][2] = {
    {1, 0},  {0.9239f, 0.3827f},   {0.7071f, 0.7071f},   {0.3827f, 0.9239f},
    {0, 1},  {-0.3827f, 0.9239f},  {-0.7071f, 0.7071f},  {-0.9239f, 0.3827f},
    {-1, 0}, {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
    {0, -1}, {0.3827f, -0.9239f},  {0.7071f, -0.7071f},  {0.9239f, -0.3827f}};

// ---- the landscape's plan -----------------------------------------------------------------------

struct Lake {
  // Also the prefix for the names of the lake's drink points, such as ForestLake_1.
  const char* name;
  float x, z, r, depth;
  // An upper limit: PlaceWater adds fewer when the shore offers too few good spots.
  int drink_points;
};
// A lake's position in this array picks the noise for its shoreline, so reordering the entries
// reshapes the lakes. SpringPool sits on the river's first control point, and PlaceLandmarks
// repeats the centres of Waterhole and ForestLake; move them together.
const Lake kLakes[] = {
    {"Waterhole", -48, 62, 13, 1.8f, 3},    {"SouthPool", 55, -225, 11, 1.5f, 2},
    {"ForestLake", -170, 330, 36, 3.5f, 5}, {"Bog", -300, -45, 24, 1.5f, 3},
    {"SpringPool", 335, 395, 20, 3.0f, 3},
};

// The river runs from the spring pool in the north-east hills, through a gorge, across the north
// of the savanna and through the swamp into the great lake in the west.
const vec2 kRiverControl[] = {{335, 395},  {300, 345},  {240, 262},   {160, 200},
                              {70, 152},   {-30, 140},  {-120, 100},  {-200, 25},
                              {-262, -40}, {-330, -90}, {-400, -105}, {-480, -112}};
// Shallow crossings: the north road, the swamp path and the way up to the hills.
const vec2 kFordNear[] = {{0, 142}, {-205, 20}, {165, 203}};

struct Mesa {
  // The top is height added to the ground already there, not a height above the water.
  float x, z, r, top;
};
const Mesa kMesas[] = {
    {385, -170, 26, 16}, {255, -70, 17, 13}, {425, 125, 22, 18}, {215, -335, 20, 14}};

// In plan points the vec2's y is the world's z, and larger values lie further north.
const vec2 kStart{0, 0};
const vec2 kHilltop{320, 255};
const vec2 kRuin{-300, -170};
const vec2 kGreatTree{-40, 300};
const vec2 kArch{300, 0};
const vec2 kCave{333, -170};  // the mouth; the cave runs east toward the big mesa
const vec2 kCamp{95, -262};

struct Trail {
  std::vector<vec2> points;
  // Metres kept free on either side of the middle line.
  float clearance;
};
const std::vector<Trail>& Trails() {
  static const std::vector<Trail> trails = {
      // Four roads from the start to the four borders.
      {{{0, 0}, {0, 478}}, 5},
      {{{0, 0}, {0, -452}}, 5},
      {{{0, 0}, {452, 0}}, 5},
      {{{0, 0}, {-434, 0}}, 5},
      // Paths to the landmarks.
      {{{0, 30}, {-38, 55}}, 3.5f},
      {{{0, 260}, {-32, 292}}, 3.5f},
      {{{-40, 300}, {-95, 318}, {-128, 326}}, 3.5f},
      {{{240, 0}, {285, 120}, {316, 240}}, 3.5f},
      {{{250, 0}, {300, -110}, {326, -170}}, 3.5f},
      {{{0, -210}, {82, -255}}, 3.5f},
      {{{-210, 0}, {-262, -100}, {-296, -160}}, 3.5f},
      {{{-240, 0}, {-276, -30}}, 3.5f},
  };
  return trails;
}

// Returns the distance to the edge of the nearest trail, not to its middle: 3 m from the middle of
// a road with clearance 5 gives -2. Because the edges are compared, a road 8 m away (3) wins over
// a path of clearance 3.5 that is 7 m away (3.5). The optional output is the winner's clearance,
// which lets a caller get back to the distance from the middle.
float TrailDistance(vec2 p, float* clearance = nullptr) {
  float best = 1e9f, clear = 0;
  for (const Trail& t : Trails())
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
      const float d = DistanceToSegment(p, t.points[i], t.points[i + 1]) - t.clearance;
      if (d < best) {
        best = d;
        clear = t.clearance;
      }
    }
  if (clearance) *clearance = clear;
  return best;  // below 0: on a trail
}

std::vector<vec2> RiverLine() {
  // Catmull-Rom through the control points, about every 4 m.
  std::vector<vec2> out;
  // The first and last control points stand in for their missing neighbours, which is what the
  // clamped indices below do.
  const int n = int(std::size(kRiverControl));
  for (int i = 0; i + 1 < n; ++i) {
    const vec2 p0 = kRiverControl[std::max(i - 1, 0)], p1 = kRiverControl[i];
    const vec2 p2 = kRiverControl[i + 1], p3 = kRiverControl[std::min(i + 2, n - 1)];
    // The first stretch is about 61 m long and so gets 15 steps. The minimum of two keeps short
    // stretches from losing their curve.
    const int steps = std::max(2, int(glm::length(p2 - p1) / 4.0f));
    for (int s = 0; s < steps; ++s) {
      // At t = 0 the formula gives p1 itself, so the river passes through each control point. t
      // never gets to 1, since that point opens the next stretch; the very last one is added after
      // the loop.
      const float t = float(s) / float(steps), t2 = t * t, t3 = t2 * t;
      out.push_back(0.5f *
                    ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                     (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3));
    }
  }
  out.push_back(kRiverControl[n - 1]);
  return out;
}

struct Weights {
  // Shares of the land types at one place, adding up to 1. Riverbank has no share: RegionOf
  // decides it by the distance to water.
  float savanna, forest, rocky, swamp;
};

struct Planner {
  uint32_t seed;
  std::vector<vec2> river;
  std::vector<vec2> fords;
  // Distance to the river's middle line per grid point, stamped once.
  std::vector<float> river_distance;

  // Snaps each ford to the nearest point of the finished river line, then stamps the river's
  // distance into the grid. The river must be complete before either step.
  explicit Planner(uint32_t s) : seed(s), river(RiverLine()) {
    for (vec2 f : kFordNear) {
      vec2 best = river.front();
      for (vec2 p : river)
        if (glm::length(p - f) < glm::length(best - f)) best = p;
      fords.push_back(best);
    }
    // Points that no segment reaches keep this huge value, which Height and RegionOf take as no
    // river near.
    river_distance.assign(size_t(kGridPoints) * kGridPoints, 1e9f);
    const float reach = 120;
    for (size_t i = 0; i + 1 < river.size(); ++i) {
      const vec2 a = river[i], b = river[i + 1];
      // Only the grid box around a segment, widened by the reach, is visited, instead of the whole
      // grid for each segment. The limits are held inside the grid, and the upper ones get one
      // extra point because the cast drops the fraction.
      const int c0 = std::max(0, int((std::min(a.x, b.x) - reach + kHalfSize) / kCellSize));
      const int c1 =
          std::min(kGridPoints - 1, int((std::max(a.x, b.x) + reach + kHalfSize) / kCellSize) + 1);
      const int r0 = std::max(0, int((std::min(a.y, b.y) - reach + kHalfSize) / kCellSize));
      const int r1 =
          std::min(kGridPoints - 1, int((std::max(a.y, b.y) + reach + kHalfSize) / kCellSize) + 1);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          const vec2 p(float(c) * kCellSize - kHalfSize, float(r) * kCellSize - kHalfSize);
          // Rows follow z and columns follow x; Height and RegionOf read with the same index.
          float& d = river_distance[size_t(r) * kGridPoints + size_t(c)];
          d = std::min(d, DistanceToSegment(p, a, b));
        }
    }
  }

  Weights RegionWeights(float x, float z) const {
    // Region borders wander: warped by a broad and a finer noise.
    const float wx =
        x + 70 * Noise(x / 260, z / 260, seed + 21) + 18 * Noise(x / 60, z / 60, seed + 23);
    const float wz =
        z + 70 * Noise(x / 260, z / 260, seed + 22) + 18 * Noise(x / 60, z / 60, seed + 24);
    // The hills take the east, and also the south once x is past 70 to 140. At a warped x of 210,
    // halfway between 175 and 245, the eastern share is 0.5.
    const float rocky =
        std::max(Smooth(175, 245, wx), Smooth(-290, -350, wz) * Smooth(70, 140, wx));
    const float forest = (1 - rocky) * Smooth(135, 195, wz);
    const float swamp = (1 - rocky) * (1 - forest) * Smooth(-165, -235, wx);
    // Rocky land needs a warped x above 70 and swamp one below -165, so the two never meet and the
    // shares cannot exceed the whole. The max only catches rounding.
    return {std::max(0.0f, 1 - rocky - forest - swamp), forest, rocky, swamp};
  }

  // 1 within 6 m of a ford and 0 from 16 m on. Taking the largest value keeps fords from adding
  // up.
  float FordFactor(vec2 p) const {
    float k = 0;
    for (vec2 f : fords) k = std::max(k, Smooth(16, 6, glm::length(p - f)));
    return k;
  }

  // Distance from the lake's centre, disturbed by noise in proportion to its radius so that the
  // shore is not a circle. Height and RegionOf must pass the same index for a lake, or its
  // riverbank would not follow its shore.
  float LakeDistance(const Lake& l, int index, float x, float z) const {
    return glm::length(vec2(x - l.x, z - l.z)) +
           0.18f * l.r * Noise(x / 25, z / 25, seed + 31 + uint32_t(index));
  }

  // Works in layers whose order matters. Regions, the hill, mesas and the ruin's mound are added
  // first; the level ground at the start then scales all of them down; the border heights come
  // after it and so are not flattened. The waters are cut last with min, so they lower whatever is
  // there and never raise it. c and r must be grid indices, because the river's distance is looked
  // up by them.
  float Height(int c, int r) const {
    const float x = float(c) * kCellSize - kHalfSize, z = float(r) * kCellSize - kHalfSize;
    const vec2 p(x, z);
    const Weights w = RegionWeights(x, z);
    const float n1 = Noise(x / 180, z / 180, seed), n2 = Noise(x / 45, z / 45, seed + 1);
    // The crest lies where the noise crosses zero, and squaring narrows it.
    float ridge = 1 - std::abs(Noise(x / 90, z / 90, seed + 2));
    ridge *= ridge;
    float h = w.savanna * (1.5f + 3 * n1 + 0.8f * n2) + w.forest * (3 + 8 * n1 + 2.5f * n2) +
              w.rocky * (11 + 12 * n1 + 12 * ridge + 2 * n2) +
              w.swamp * (-0.75f + 0.6f * n1 + 0.7f * n2);
    h += 38 * Bump(glm::length(p - kHilltop), 120);
    for (const Mesa& m : kMesas) {
      // The noise makes the rim uneven. A mesa has its full height up to 2 m inside its radius and
      // is gone 4 m outside it, so its side is only 6 m wide: for a radius of 26, from 24 to 30.
      const float d = glm::length(p - vec2(m.x, m.z)) + 4 * Noise(x / 15, z / 15, seed + 9);
      h += m.top * Smooth(m.r + 4, m.r - 2, d);
    }
    h += 2.4f * Bump(glm::length(p - kRuin), 48);
    // The start: level ground all around, rising gently into the savanna.
    h *= Smooth(45, 125, glm::length(p - kStart));
    // Borders: cliffs to the east and south, a wooded ridge to the north.
    h += 70 * Smooth(456, 470, x) + 70 * Smooth(-456, -470, z) + 24 * Smooth(430, 505, z);
    // The great lake along the west, deep a few metres out.
    const float coast = x + 12 * Noise(x / 60, z / 60, seed + 7);
    // Both branches give the water level at -395, so there is no step at the shore. Inland the
    // limit rises 0.12 per metre, which is 12 m above the water after 100 m; on the lake side the
    // bottom sinks to 14 m below it by -460.
    h = std::min(h, coast > -395 ? kWaterLevel + 0.12f * (coast + 395)
                                 : kWaterLevel - 14 * Smooth(-395, -460, coast));
    int i = 0;
    for (const Lake& l : kLakes) {
      const float d = LakeDistance(l, i++, x, z);
      // Shores rise by 0.12 per metre in low country and up to 0.5 in the hills.
      const float shore = 0.12f + 0.38f * w.rocky;
      // A bowl that is deepest in the middle and meets the shore at the water level. Halfway out
      // it still has three quarters of its depth: 2.625 m in a lake 3.5 m deep.
      h = std::min(h, d < l.r ? kWaterLevel - l.depth * (1 - (d / l.r) * (d / l.r))
                              : kWaterLevel + shore * (d - l.r));
    }
    const float d = river_distance[size_t(r) * kGridPoints + size_t(c)];
    const float half_width = 7;
    // The bed lies 2 m under the water, but only 0.35 m under it at a ford.
    const float bed = kWaterLevel - 2.0f + 1.65f * FordFactor(p);
    // The banks are nearly flat in the lowlands and climb a full metre per metre in the hills,
    // which is what forms the gorge.
    const float bank = 0.1f + 0.9f * w.rocky;
    // The bed curves up to 0.05 above the water at 7 m from the middle, where the bank takes over
    // at the same height.
    h = std::min(h, d < half_width
                        ? bed + (kWaterLevel + 0.05f - bed) * (d / half_width) * (d / half_width)
                        : kWaterLevel + 0.05f + bank * (d - half_width));
    return h;
  }

  // Takes the type with the largest share; the strict comparisons leave a tie with the one tested
  // first. The height is needed as well, since a high bank beside the river is not riverbank.
  uint8_t RegionOf(int c, int r, float h) const {
    const float x = float(c) * kCellSize - kHalfSize, z = float(r) * kCellSize - kHalfSize;
    // The cliffs on the east and south borders are rocky whatever the shares say.
    if (x > 455 || z < -455) return kRockyHills;
    const Weights w = RegionWeights(x, z);
    uint8_t best = kSavanna;
    float top = w.savanna;
    if (w.forest > top) best = kForest, top = w.forest;
    if (w.rocky > top) best = kRockyHills, top = w.rocky;
    if (w.swamp > top) best = kSwamp, top = w.swamp;
    // Swamp and hills keep their own type right up to the water, so riverbank appears only in
    // savanna and forest.
    if (best == kSwamp || best == kRockyHills) return best;
    const float d = river_distance[size_t(r) * kGridPoints + size_t(c)];
    if (d < 21 && h < kWaterLevel + 3) return kRiverbank;
    int i = 0;
    for (const Lake& l : kLakes)
      if (LakeDistance(l, i++, x, z) < l.r + 9) return kRiverbank;
    return best;
  }
};

// ---- templates ----------------------------------------------------------------------------------

Json Shape(int primitive, Vec3 size, Vec3 offset, const char* color, const char* part,
           Vec3 euler = Vec3(0)) {
  // The ordered JSON type writes keys in the order they are set here, which keeps the generated
  // text stable from run to run.
  Json s = {
      {"type", "Shape"}, {"primitive", primitive}, {"size", V3(size)}, {"offset", V3(offset)}};
  if (euler != Vec3(0)) s["rotation"] = V3(euler);
  s["color"] = color;
  s["part"] = part;
  return s;
}
constexpr int kBox = 0, kSphere = 1, kCylinder = 3, kCone = 4;

Json Box(Vec3 size, Vec3 center, bool trigger = false) {
  Json b = {{"type", "BoxCollider"}};
  if (trigger) b["is_trigger"] = true;
  b["size"] = V3(size);
  b["center"] = V3(center);
  return b;
}
Json Sphere(float radius, Vec3 center, bool trigger = false) {
  Json s = {{"type", "SphereCollider"}};
  if (trigger) s["is_trigger"] = true;
  s["radius"] = Cm(radius);
  s["center"] = V3(center);
  return s;
}
Json Capsule(float radius, float height, Vec3 center) {
  return {{"type", "CapsuleCollider"},
          {"radius", Cm(radius)},
          {"height", Cm(height)},
          {"center", V3(center)}};
}
// type_of_food: 0 WaterSingle, 1 WaterEndless, 2 FoodSingle, 3 FoodEndless; stat types: 0 health,
// 1 hunger, 2 energy.
Json FoodOf(int type_of_food, std::vector<std::pair<int, int>> values, const char* key) {
  // Each pair is a stat and an amount: {{0, 2}, {1, 15}} gives 2 health and 15 hunger.
  Json v = Json::array();
  for (auto [t, n] : values) v.push_back({{"type", t}, {"value", n}});
  return {{"type", "Food"},
          {"type_of_food", type_of_food},
          {"values", v},
          {"task_key", Json::array({key})}};
}

// The palette all props share, so the renderer can batch them.
constexpr const char* kTrunk = "#6d4c2f";
constexpr const char* kAcacia = "#7f9a3c";
constexpr const char* kLeaves = "#2e7d32";
constexpr const char* kPine = "#1f5a34";
constexpr const char* kBush = "#4f7f2f";
constexpr const char* kBerry = "#c0392b";
constexpr const char* kRock = "#8a857c";
constexpr const char* kRockDark = "#6f6a62";
constexpr const char* kReed = "#8c9a4a";
constexpr const char* kGrass = "#7fa343";
constexpr const char* kGrassDry = "#c2b25e";
constexpr const char* kFlower = "#e8c547";
constexpr const char* kDeadWood = "#5a4a3a";
constexpr const char* kStone = "#a39a8a";
constexpr const char* kWaterColor = "#3b7fc4";

// A layer of 0 and a missing tag are left out of the text, while the components array is written
// even when empty.
Json Entity(const std::string& name, const std::vector<Json>& components, int layer = 0,
            const char* tag = nullptr) {
  Json e = {{"name", name}};
  if (tag) e["tag"] = tag;
  if (layer) e["layer"] = layer;
  e["components"] = Json::array();
  for (const Json& c : components) e["components"].push_back(c);
  return e;
}

// The same three stalks as the decor template "reeds", but with a trigger and food on them. A
// change of looks has to be made in both.
Json ReedsFood() {
  Json e = Entity("Reeds",
                  {Shape(kCylinder, {0.12f, 1.6f, 0.12f}, {0, 0.8f, 0}, kReed, "reed"),
                   Shape(kCylinder, {0.1f, 1.3f, 0.1f}, {0.25f, 0.65f, 0.1f}, kReed, "reed"),
                   Shape(kCylinder, {0.1f, 1.1f, 0.1f}, {-0.2f, 0.55f, -0.15f}, kReed, "reed"),
                   Sphere(0.6f, {0, 0.5f, 0}, true), FoodOf(3, {{1, 4}}, "Reeds")},
                  0, "food");
  return e;
}

// Refers to a template by name instead of copying it. Rotation and scale are written only when
// they differ from 0 and 1.
Json Instance(const std::string& name, const std::string& tmpl, const Vec3& at, float yaw = 0,
              float scale = 1) {
  Json e = {{"name", name}, {"template", "world/" + tmpl}, {"position", V3(at)}};
  if (yaw != 0) e["rotation"] = V3({0, yaw, 0});
  if (scale != 1) e["scale"] = V3(Vec3(scale));
  return e;
}

// Prop and item templates under content/templates/world/.
std::map<std::string, Json> Templates() {
  // The keys become file names in Generate and are what Instance refers to, so renaming one means
  // changing its users too.
  std::map<std::string, Json> t;
  // The capsule follows the trunk and not the wide crown, so the space under the tree stays open.
  t["tree_acacia"] =
      Entity("Acacia", {Shape(kCylinder, {0.5f, 4, 0.5f}, {0, 2, 0}, kTrunk, "trunk"),
                        Shape(kSphere, {6, 1.4f, 6}, {0, 4.4f, 0}, kAcacia, "crown"),
                        Capsule(0.35f, 4.5f, {0, 2.25f, 0})});
  t["tree_broadleaf"] =
      Entity("Broadleaf", {Shape(kCylinder, {0.6f, 3, 0.6f}, {0, 1.5f, 0}, kTrunk, "trunk"),
                           Shape(kSphere, {4.5f, 5, 4.5f}, {0, 5, 0}, kLeaves, "crown"),
                           Capsule(0.45f, 4, {0, 2, 0})});
  t["tree_pine"] = Entity("Pine", {Shape(kCylinder, {0.45f, 2, 0.45f}, {0, 1, 0}, kTrunk, "trunk"),
                                   Shape(kCone, {3.6f, 4.5f, 3.6f}, {0, 3.5f, 0}, kPine, "crown"),
                                   Shape(kCone, {2.6f, 3.5f, 2.6f}, {0, 5.8f, 0}, kPine, "crown"),
                                   Capsule(0.4f, 4, {0, 2, 0})});
  t["tree_dead"] = Entity(
      "DeadTree",
      {Shape(kCylinder, {0.5f, 5, 0.5f}, {0, 2.5f, 0}, kDeadWood, "trunk"),
       Shape(kCylinder, {0.25f, 2, 0.25f}, {0.6f, 3.6f, 0}, kDeadWood, "branch", {0, 0, -50}),
       Capsule(0.35f, 5, {0, 2.5f, 0})});
  t["bush"] = Entity("Bush", {Shape(kSphere, {2, 1.4f, 2}, {0, 0.6f, 0}, kBush, "bush"),
                              Sphere(0.8f, {0, 0.6f, 0})});
  t["rock_big"] = Entity("Rock", {Shape(kSphere, {3, 2, 2.6f}, {0, 0.5f, 0}, kRock, "rock"),
                                  Box({2.6f, 1.8f, 2.2f}, {0, 0.5f, 0})});
  t["log"] =
      Entity("Log", {Shape(kCylinder, {0.6f, 4, 0.6f}, {0, 0.3f, 0}, kDeadWood, "log", {0, 0, 90}),
                     Box({4, 0.6f, 0.6f}, {0, 0.3f, 0})});
  // Small decor: no colliders, layer 16 (drawn only near the camera).
  t["rock_small"] =
      Entity("Pebbles", {Shape(kSphere, {0.8f, 0.5f, 0.7f}, {0, 0.1f, 0}, kRockDark, "rock")}, 16);
  t["reeds"] = Entity("Reeds",
                      {Shape(kCylinder, {0.12f, 1.6f, 0.12f}, {0, 0.8f, 0}, kReed, "reed"),
                       Shape(kCylinder, {0.1f, 1.3f, 0.1f}, {0.25f, 0.65f, 0.1f}, kReed, "reed"),
                       Shape(kCylinder, {0.1f, 1.1f, 0.1f}, {-0.2f, 0.55f, -0.15f}, kReed, "reed")},
                      16);
  t["grass_clump"] =
      Entity("Grass", {Shape(kCone, {0.6f, 0.7f, 0.6f}, {0, 0.35f, 0}, kGrass, "grass")}, 16);
  t["grass_dry"] =
      Entity("DryGrass", {Shape(kCone, {0.6f, 0.8f, 0.6f}, {0, 0.4f, 0}, kGrassDry, "grass")}, 16);
  t["flowers"] =
      Entity("Flowers",
             {Shape(kCone, {0.4f, 0.4f, 0.4f}, {0, 0.2f, 0}, kGrass, "grass"),
              Shape(kSphere, {0.25f, 0.25f, 0.25f}, {0.1f, 0.45f, 0}, kFlower, "flower"),
              Shape(kSphere, {0.25f, 0.25f, 0.25f}, {-0.15f, 0.4f, 0.1f}, kFlower, "flower")},
             16);
  // Food.
  t["berry_bush"] =
      Entity("BerryBush",
             {Shape(kSphere, {2, 1.4f, 2}, {0, 0.6f, 0}, kBush, "bush"),
              Shape(kSphere, {0.3f, 0.3f, 0.3f}, {0.7f, 0.9f, 0.3f}, kBerry, "berry"),
              Shape(kSphere, {0.3f, 0.3f, 0.3f}, {-0.5f, 1.1f, 0.5f}, kBerry, "berry"),
              Shape(kSphere, {0.3f, 0.3f, 0.3f}, {0.1f, 0.8f, -0.8f}, kBerry, "berry"),
              Sphere(0.8f, {0, 0.6f, 0}), FoodOf(3, {{0, 2}, {1, 15}}, "Berry")},
             0, "food");
  t["fruit_tree"] =
      Entity("FruitTree",
             {Shape(kCone, {3, 4, 3}, {0, 3, 0}, kLeaves, "crown"),
              Shape(kCylinder, {0.5f, 2, 0.5f}, {0, 1, 0}, kTrunk, "trunk"),
              Shape(kSphere, {0.35f, 0.35f, 0.35f}, {0.9f, 2.2f, 0.4f}, kFlower, "fruit"),
              Shape(kSphere, {0.35f, 0.35f, 0.35f}, {-0.7f, 2.6f, -0.6f}, kFlower, "fruit"),
              Capsule(0.6f, 5, {0, 2.5f, 0}), FoodOf(3, {{1, 15}}, "FruitTree")},
             0, "food");
  t["mushroom"] =
      Entity("Mushroom",
             {Shape(kCone, {0.7f, 0.7f, 0.7f}, {0, 0.35f, 0}, "#f0e6d2", "body"),
              Sphere(0.5f, {0, 0.4f, 0}, true), FoodOf(2, {{1, 20}, {2, 10}}, "Mushroom")},
             0, "food");
  // Water: a trigger over the water's edge and reeds to nibble inside it. The reeds are what
  // shows the eat button (water alone never does); they stand well inside the water's trigger, so
  // the water is always the first thing the animal reaches and the button drinks it.
  Json drink =
      Entity("DrinkPoint", {Box({6, 5, 6}, {0, 1.5f, 0}, true), FoodOf(1, {{2, 40}}, "water")}, 4,
             "water");
  // The child is looked up by template name, so this must match the key "reeds_food" set below.
  drink["children"] = Json::array({Instance("Reeds", "reeds_food", Vec3(0))});
  t["drink_point"] = drink;
  t["reeds_food"] = ReedsFood();
  Json spring = Entity("Spring",
                       {Shape(kCylinder, {4, 0.12f, 4}, {0, 0.06f, 0}, kWaterColor, "water"),
                        Shape(kSphere, {1, 0.6f, 0.9f}, {2.3f, 0.2f, 0}, kStone, "rock"),
                        Shape(kSphere, {0.9f, 0.5f, 1}, {-2.2f, 0.2f, 0.6f}, kStone, "rock"),
                        Shape(kSphere, {1.1f, 0.6f, 0.8f}, {0.4f, 0.2f, -2.3f}, kStone, "rock"),
                        Shape(kSphere, {0.8f, 0.5f, 0.9f}, {-0.6f, 0.2f, 2.2f}, kStone, "rock"),
                        Box({5, 4, 5}, {0, 1, 0}, true), FoodOf(1, {{2, 40}}, "water")},
                       4, "water");
  spring["children"] = Json::array({Instance("Reeds", "reeds_food", Vec3(0))});
  t["spring"] = spring;
  Json trough = Entity("Trough",
                       {Shape(kBox, {2.4f, 0.6f, 1.4f}, {0, 0.3f, 0}, "#7a5230", "trough"),
                        Shape(kBox, {2.2f, 0.1f, 1.2f}, {0, 0.58f, 0}, "#4aa3df", "water"),
                        Box({2.4f, 0.6f, 1.4f}, {0, 0.3f, 0}),
                        FoodOf(0, {{2, 60}}, "water"),
                        {{"type", "water_barrel"}, {"time", 30}}},
                       4, "water");
  // Hay in the middle of the trough: only reachable once the trough itself is.
  Json hay = Entity("Hay",
                    {Shape(kBox, {0.6f, 0.25f, 0.5f}, {0, 0, 0}, kGrassDry, "hay"),
                     Sphere(0.3f, {0, 0, 0}, true), FoodOf(3, {{1, 4}}, "Hay")},
                    0, "food");
  hay["position"] = V3({0, 0.7f, 0});
  trough["children"] = Json::array({hay});
  t["trough"] = trough;
  return t;
}

// ---- placing things -----------------------------------------------------------------------------

struct Builder {
  const Planner& plan;
  // Refers to the field inside the World that out refers to, so that World must stay in place
  // while the Builder is in use.
  const wk::Heightfield& f;
  World& out;
  // One stream serves water, food and props in turn. An extra draw in one of them changes
  // everything placed after it.
  Rng rng;
  // Spots that props keep clear of: (x, z, radius).
  std::vector<glm::vec3> clear;

  float H(vec2 p) const { return f.HeightAt(p.x, p.y); }
  // Gets the rise per metre from the unit normal: with n.y at 0.8 the level part is 0.6 and the
  // slope 0.75. The lower limits keep rounding and upright faces from breaking the root and the
  // division.
  float Slope(vec2 p) const {
    const Vec3 n = f.NormalAt(p.x, p.y);
    return std::sqrt(std::max(0.0f, 1 - n.y * n.y)) / std::max(n.y, 1e-3f);  // rise per metre
  }
  int RegionAt(vec2 p) const { return f.RegionAt(p.x, p.y); }
  bool Inside(vec2 p, float margin = 0) const {
    return p.x < kWalkEast - margin && p.x > kWalkWest + margin && p.y < kWalkNorth - margin &&
           p.y > kWalkSouth + margin;
  }
  // The extra widens each spot, and a negative one lets things stand closer to it.
  bool Clear(vec2 p, float extra = 0) const {
    for (const glm::vec3& c : clear)
      if (glm::length(p - vec2(c.x, c.y)) < c.z + extra) return false;
    return true;
  }
  Vec3 Ground(vec2 p) const { return {p.x, H(p), p.y}; }
};

// Shoreline: from a point in the water, the first point toward `dir` where the ground comes up
// to just under the water's surface.
bool Shore(const Builder& b, vec2 from, vec2 dir, float max_distance, vec2* edge) {
  // Walks in half-metre steps, so the edge can lie up to that far past the true shoreline. A start
  // that is already shallow is returned itself, and the output is left unset when nothing is
  // found.
  for (float s = 0; s < max_distance; s += 0.5f) {
    const vec2 p = from + dir * s;
    if (b.H(p) > kWaterLevel - 0.15f) {
      *edge = p;
      return true;
    }
  }
  return false;
}

// A drink point needs dry, walkable ground behind it for the animal to stand on.
bool GoodDrinkSpot(const Builder& b, vec2 edge, vec2 outward) {
  // Looks 4 m behind the edge for ground between 0.1 and 2.5 m above the water with a slope under
  // 0.7. The margin of 6 keeps the spot off the border walls.
  if (!b.Inside(edge, 6)) return false;
  const vec2 stand = edge + outward * 4.0f;
  return b.H(stand) > kWaterLevel + 0.1f && b.H(stand) < kWaterLevel + 2.5f &&
         b.Slope(stand) < 0.7f;
}

// Goes from the fixed waters to the fillers: lakes, river, great lake, swamp pools, then springs.
// Each stage measures its spacing against everything recorded so far, including the cave's spring,
// so PlaceLandmarks must have run before.
void PlaceWater(Builder& b, Json& water) {
  // Writes the instance, records its path for the caller and reserves 6 m around it, so that food
  // and props stay away from the water's edge.
  auto add = [&](const std::string& name, const std::string& tmpl, vec2 p, float yaw = 0) {
    const Vec3 at = b.Ground(p);
    water.push_back(Instance(name, tmpl, at, yaw));
    // The prefix must match the name of the group entity that Generate wraps around these
    // instances.
    b.out.water.push_back({"World/Water/" + name, at, b.RegionAt(p)});
    b.clear.push_back({p.x, p.y, 6});
  };
  auto far_from_water = [&](vec2 p, float d) {
    for (const Placed& w : b.out.water)
      if (glm::length(p - vec2(w.position.x, w.position.z)) < d) return false;
    return true;
  };
  // Lake shores: points around each lake, spread out.
  for (const Lake& l : kLakes) {
    int n = 0;
    for (int k = 0; k < 16 && n < l.drink_points; ++k) {
      // Steps of five round sixteen directions visit each one once, in the order 0, 5, 10, 15, 4.
      // Successive tries lie far apart, so a lake with few points gets them on different sides.
      const vec2 dir(kCompass[(k * 5) % 16][0], kCompass[(k * 5) % 16][1]);
      vec2 edge;
      if (!Shore(b, {l.x, l.z}, dir, l.r * 2.5f, &edge) || !GoodDrinkSpot(b, edge, dir)) continue;
      // The spacing grows with the lake: 32.4 m for a radius of 36, but 12 m for a radius of 11.
      if (!far_from_water(edge, std::max(12.0f, l.r * 0.9f))) continue;
      // Moved 0.6 m back toward the water, so the trigger lies across the shoreline.
      add(std::string(l.name) + "_" + std::to_string(++n), "drink_point", edge - dir * 0.6f);
    }
  }
  // Along the river, every 70 m or so, on alternating banks.
  int n = 0;
  // Length of river since the last drink point. It is reset only when one is placed, so after a
  // failure the very next river point is tried.
  float run = 0;
  bool left = true;
  // The ends are left out because the direction is taken from the points on both sides.
  for (size_t i = 1; i + 1 < b.plan.river.size(); ++i) {
    run += glm::length(b.plan.river[i] - b.plan.river[i - 1]);
    if (run < 70) continue;
    const vec2 along = glm::normalize(b.plan.river[i + 1] - b.plan.river[i - 1]);
    // Two failures flip the side twice and leave it as it was. A success flips it once more before
    // the break, so the next search begins on the opposite bank.
    for (int side = 0; side < 2; ++side, left = !left) {
      const vec2 dir = left ? vec2(-along.y, along.x) : vec2(along.y, -along.x);
      vec2 edge;
      if (!Shore(b, b.plan.river[i], dir, 30, &edge) || !GoodDrinkSpot(b, edge, dir)) continue;
      if (!far_from_water(edge, 35)) continue;
      add("River_" + std::to_string(++n), "drink_point", edge - dir * 0.6f);
      run = 0;
      left = !left;
      break;
    }
  }
  // The great lake's shore, every 90 m from south to north.
  n = 0;
  // Starts 10 m beyond the western limit of the walkable land and searches east for up to 140 m.
  for (float z = kWalkSouth + 30; z < kWalkNorth - 30; z += 90) {
    vec2 edge;
    if (!Shore(b, {kWalkWest - 10, z}, {1, 0}, 140, &edge) || !GoodDrinkSpot(b, edge, {1, 0}))
      continue;
    if (far_from_water(edge, 40))
      add("GreatLake_" + std::to_string(++n), "drink_point", edge - vec2(0.6f, 0));
  }
  // Swamp pools: shallow water with dry ground close by.
  n = 0;
  for (float z = kWalkSouth + 20; z < 200; z += 9)
    for (float x = kWalkWest + 20; x < -150; x += 9) {
      const vec2 p(x, z);
      // Only pools between 0.2 and 0.8 m deep qualify, which leaves out the river's middle and
      // damp ground.
      if (b.RegionAt(p) != kSwamp || b.H(p) > kWaterLevel - 0.2f || b.H(p) < kWaterLevel - 0.8f)
        continue;
      if (!far_from_water(p, 70)) continue;
      for (int k = 0; k < 16; k += 2) {
        const vec2 dir(kCompass[k][0], kCompass[k][1]);
        vec2 edge;
        if (Shore(b, p, dir, 12, &edge) && GoodDrinkSpot(b, edge, dir)) {
          add("SwampPool_" + std::to_string(++n), "drink_point", edge - dir * 0.6f);
          break;
        }
      }
    }
  // Springs wherever water is still far: a careful animal finds a drink within about 150 m.
  n = 0;
  // The second pass draws new offsets, which gives a cell another chance when its first random
  // point was steep, wet or taken. Springs from the first pass already count toward the 150 m.
  for (int pass = 0; pass < 2; ++pass)
    for (float z = kWalkSouth + 25; z < kWalkNorth - 20; z += 40)
      for (float x = kWalkWest + 25; x < kWalkEast - 20; x += 40) {
        const vec2 p(x + b.rng.Range(-8, 8), z + b.rng.Range(-8, 8));
        if (b.H(p) < kWaterLevel + 0.5f || b.Slope(p) > 0.25f || !far_from_water(p, 150)) continue;
        // Keeps 2 m off the edge of a trail, and 4 m beyond the spots already reserved.
        if (TrailDistance(p) < 2 || !b.Clear(p, 4)) continue;
        add("Spring_" + std::to_string(++n), "spring", p);
      }
}

// Goes over cells of 55 m and gives each at most one patch, found within eight random tries. A
// cell that is all water, cliff or reserved ground stays empty.
void PlaceFood(Builder& b, Json& food) {
  int counts[4] = {};
  // These two arrays run in parallel: kind indexes the template, the name and the counter alike.
  const char* kinds[] = {"berry_bush", "fruit_tree", "mushroom"};
  const char* names[] = {"BerryBush", "FruitTree", "Mushroom"};
  for (float z = kWalkSouth + 10; z < kWalkNorth - 10; z += 55)
    for (float x = kWalkWest + 10; x < kWalkEast - 10; x += 55) {
      for (int attempt = 0; attempt < 8; ++attempt) {
        const vec2 p(x + b.rng.Range(0, 55), z + b.rng.Range(0, 55));
        if (!b.Inside(p, 8) || b.H(p) < kWaterLevel + 0.4f || b.Slope(p) > 0.5f) continue;
        if (glm::length(p - kStart) < 40 || TrailDistance(p) < 1 || !b.Clear(p)) continue;
        const int region = b.RegionAt(p);
        int kind = 0;  // berry bushes: savanna, rocky hills, riverbank
        // Forest gets fruit trees six times in ten and mushrooms otherwise; swamp gets berry
        // bushes or mushrooms with equal chance.
        if (region == kForest) kind = b.rng.Unit() < 0.6f ? 1 : 2;
        if (region == kSwamp) kind = b.rng.Unit() < 0.5f ? 0 : 2;
        const float yaw = std::floor(b.rng.Range(0, 360));
        if (kind == 2) {
          // A ring of three mushrooms: single meals, so a patch feeds a while.
          for (int m = 0; m < 3; ++m) {
            // Uses directions 0, 5 and 10, which lie at 0, 112.5 and 225 degrees. Each mushroom
            // takes the height of its own spot, while slope and clearance were tested only at the
            // middle.
            const vec2 q = p + vec2(kCompass[m * 5][0], kCompass[m * 5][1]) * 1.6f;
            const std::string name =
                names[kind] + std::string("_") + std::to_string(++counts[kind]);
            food.push_back(Instance(name, kinds[kind], b.Ground(q), yaw));
            b.out.food.push_back({"World/Food/" + name, b.Ground(q), region});
          }
        } else {
          const std::string name = names[kind] + std::string("_") + std::to_string(++counts[kind]);
          food.push_back(Instance(name, kinds[kind], b.Ground(p), yaw));
          b.out.food.push_back({"World/Food/" + name, b.Ground(p), region});
        }
        // The radius of 4 covers the whole mushroom ring, so one entry serves for a patch.
        b.clear.push_back({p.x, p.y, 4});
        break;
      }
    }
}

struct Choice {
  const char* tmpl;
  // The chance per cell, not a relative share. The savanna's weights add up to 0.318, so about two
  // cells in three draw nothing there.
  float weight;
  bool needs_dry;  // not in or at the water
};

void ScatterProps(Builder& b, Json& props) {
  // Per 6 m cell: what grows there, by region. Weights leave room for empty cells.
  const std::vector<Choice> table[kRegionCount] = {
      /* Savanna */ {{"tree_acacia", 0.04f, true},
                     {"bush", 0.05f, true},
                     {"grass_dry", 0.16f, true},
                     {"rock_small", 0.03f, true},
                     {"flowers", 0.03f, true},
                     {"rock_big", 0.008f, true}},
      /* Forest */
      {{"tree_broadleaf", 0.34f, true},
       {"tree_pine", 0.22f, true},
       {"bush", 0.1f, true},
       {"grass_clump", 0.1f, true},
       {"log", 0.02f, true},
       {"rock_big", 0.02f, true},
       {"flowers", 0.03f, true}},
      /* Rocky */
      {{"rock_big", 0.1f, true},
       {"rock_small", 0.12f, true},
       {"bush", 0.04f, true},
       {"tree_pine", 0.04f, true},
       {"grass_dry", 0.05f, true}},
      /* Swamp */
      {{"reeds", 0.22f, false},
       {"tree_dead", 0.05f, true},
       {"bush", 0.05f, true},
       {"grass_clump", 0.12f, true},
       {"tree_broadleaf", 0.03f, true}},
      /* Riverbank */
      {{"reeds", 0.2f, false},
       {"bush", 0.06f, true},
       {"grass_clump", 0.14f, true},
       {"tree_broadleaf", 0.04f, true},
       {"flowers", 0.05f, true}},
  };
  // The wooded ridge along the north border: trees close together, bushes between them.
  const std::vector<Choice> thicket = {
      {"tree_pine", 0.55f, true}, {"tree_broadleaf", 0.3f, true}, {"bush", 0.15f, true}};
  // Names are numbered separately for each template.
  std::map<std::string, int> counts;
  const float cell = 6;
  for (float z = -kHalfSize + 4; z < kHalfSize - 4; z += cell)
    for (float x = -kHalfSize + 4; x < kHalfSize - 4; x += cell) {
      // All five draws are made before the first test, so a cell uses the same amount of the
      // stream whether or not it ends up with a prop. Changing a rule below does not shift the
      // cells after it.
      const vec2 p(x + b.rng.Range(0, cell), z + b.rng.Range(0, cell));
      const float pick = b.rng.Unit(), yaw = std::floor(b.rng.Range(0, 360));
      const float scale = std::round(b.rng.Range(0.8f, 1.3f) * 100) / 100;
      const bool ridge = p.y > 440 && p.x > kWalkWest && p.x < kWalkEast;
      // The thicket may grow beyond the walkable land; everything else keeps 2 m inside it.
      if (!ridge && !b.Inside(p, 2)) continue;
      const std::vector<Choice>& choices = ridge ? thicket : table[b.RegionAt(p)];
      // Adds up the weights until they pass the draw. In the savanna, 0.06 is above 0.04 but below
      // 0.09 and gives a bush, while 0.5 is above the total and leaves the cell empty.
      const Choice* chosen = nullptr;
      float acc = 0;
      for (const Choice& c : choices)
        if (pick < (acc += c.weight)) {
          chosen = &c;
          break;
        }
      if (!chosen) continue;
      const float h = b.H(p);
      // Decor follows looser rules below: steeper ground, trails and the surroundings of the start
      // are open to it. Reeds are not counted as decor here.
      const bool decor = std::string_view(chosen->tmpl).starts_with("grass") ||
                         std::string_view(chosen->tmpl) == "flowers" ||
                         std::string_view(chosen->tmpl) == "rock_small";
      // Plants that need dry ground start 0.3 m above the water. Reeds take the strip from 0.5 m
      // below it to 0.6 m above.
      if (chosen->needs_dry ? h < kWaterLevel + 0.3f
                            : (h < kWaterLevel - 0.5f || h > kWaterLevel + 0.6f))
        continue;
      if (b.Slope(p) > (decor ? 1.0f : 0.7f)) continue;
      if (glm::length(p - kStart) < 45 && !decor) continue;
      // Nothing at all within 14 m of the start; from there to 45 m only decor.
      if (glm::length(p - kStart) < 14) continue;
      if (!decor && TrailDistance(p) < 0) continue;
      // Props reserve no spots of their own, so only the cells keep them apart from each other.
      if (!b.Clear(p, decor ? -2.0f : 0.0f)) continue;
      const std::string base = chosen->tmpl;
      const std::string name = base + "_" + std::to_string(++counts[base]);
      props.push_back(Instance(name, base, b.Ground(p), yaw, decor ? 1.0f : scale));
      b.out.props.push_back({"World/Props/" + name, b.Ground(p), b.RegionAt(p)});
    }
}

// ---- landmarks ----------------------------------------------------------------------------------

Json Piece(const std::string& name, Vec3 at, Vec3 size, const char* color, bool collider = true,
           Vec3 euler = Vec3(0), int primitive = kBox) {
  // The piece is centred on its position, and its collider is 4 percent smaller than its looks: a
  // wall 10 m long gets 9.6 m. Cylinders get a box as well.
  Json comps = Json::array({Shape(primitive, size, {0, 0, 0}, color, "stone")});
  if (collider) comps.push_back(Box(size * 0.96f, {0, 0, 0}));
  Json e = {{"name", name}, {"layer", 17}, {"position", V3(at)}};
  if (euler != Vec3(0)) e["rotation"] = V3(euler);
  e["components"] = comps;
  return e;
}

// Places the fixed sights and reserves the ground around them. It has to run first, because water,
// food and props all consult what it leaves in clear and in the recorded water.
void PlaceLandmarks(Builder& b, Json& landmarks) {
  auto landmark = [&](const std::string& name, vec2 p, Json children,
                      Json components = Json::array()) {
    Json e = {{"name", name}, {"layer", 17}, {"position", V3(b.Ground(p))}};
    if (!components.empty()) e["components"] = components;
    e["children"] = std::move(children);
    b.out.landmarks.push_back({"World/Landmarks/" + name, b.Ground(p), b.RegionAt(p)});
    landmarks.push_back(std::move(e));
  };
  // Heights of children are relative to the landmark's own ground point.
  auto rel = [&](vec2 centre, vec2 p, float up) {
    // Gives a child the height of its own ground, so pieces on a slope neither float nor sink.
    // With 10 m at the centre, 12 m at p and up = 0.5, the child's y is 2.5.
    return Vec3(p.x - centre.x, b.H(p) - b.H(centre) + up, p.y - centre.y);
  };

  {  // The waterhole near the start: a pond among acacias where the savanna comes to drink.
    const vec2 c{-48, 62};
    Json kids = Json::array();
    const vec2 trees[] = {{-68, 70}, {-30, 80}, {-62, 40}};
    int i = 0;
    for (vec2 t : trees) {
      ++i;
      kids.push_back(Instance("Acacia_" + std::to_string(i), "tree_acacia", rel(c, t, 0),
                              float(40 * i), 1.3f));
    }
    kids.push_back(Instance("Rock", "rock_big", rel(c, {-27, 52}, 0), 20, 1.2f));
    landmark("Waterhole", c, kids);
    // This keeps springs, food and props out of the pond. The drink points on its shore still
    // appear, since lake shores are placed without asking Clear.
    b.clear.push_back({c.x, c.y, 30});
  }
  {  // The great tree: seen from far, on a rise in the forest.
    const vec2 c = kGreatTree;
    Json tree = {{"name", "Tree"},
                 {"layer", 17},
                 {"position", V3({0, 0, 0})},
                 {"components",
                  {Shape(kCylinder, {3.2f, 22, 3.2f}, {0, 11, 0}, kTrunk, "trunk"),
                   Shape(kSphere, {18, 9, 18}, {0, 22, 0}, kLeaves, "crown"),
                   Shape(kSphere, {12, 7, 12}, {4, 27, -2}, kLeaves, "crown"),
                   Shape(kSphere, {11, 6, 11}, {-5, 25, 3}, kLeaves, "crown"),
                   Shape(kBox, {6, 1.2f, 1.4f}, {2.5f, 0.3f, 0}, kTrunk, "root", {0, 0, -12}),
                   Shape(kBox, {1.4f, 1.2f, 6}, {0, 0.3f, -2.5f}, kTrunk, "root", {12, 0, 0}),
                   Shape(kBox, {5, 1, 1.2f}, {-2.2f, 0.3f, 0.5f}, kTrunk, "root", {0, 25, 12}),
                   Capsule(1.8f, 22, {0, 11, 0})}}};
    landmark("GreatTree", c, Json::array({tree}));
    b.clear.push_back({c.x, c.y, 18});
  }
  {  // The rock arch over the east road into the hills.
    const vec2 c = kArch;
    const float top = 13;
    auto pillar = [&](const char* name, vec2 p) {
      // From 6 m under its own ground up into the span.
      const float foot = b.H(p) - b.H(c) - 6, head = top + 2;
      return Piece(name, {p.x - c.x, (foot + head) / 2, p.y - c.y}, {5, head - foot, 5}, kRock);
    };
    Json kids = {pillar("PillarNorth", {c.x, c.y + 9}), pillar("PillarSouth", {c.x, c.y - 9}),
                 Piece("Span", {0, top + 1.5f, 0}, {6, 4, 24}, kRock),
                 Piece("Capstone", {0.5f, top + 4, 1}, {4, 2, 10}, kRockDark, false)};
    landmark("RockArch", c, kids);
    // One spot per pillar rather than a single large one, so the passage between them is not
    // reserved.
    b.clear.push_back({c.x, c.y + 9, 6});
    b.clear.push_back({c.x, c.y - 9, 6});
  }
  {  // The ruin on a mound in the swamp: broken walls of an old stone house and two columns.
    const vec2 c = kRuin;
    // Each wall is raised by 0.5 m less than half its height, so its foot is buried and uneven
    // ground shows no gap: 3.4 m tall, raised 1.2, starts at -0.5.
    Json kids = {Piece("WallNorth", rel(c, {c.x - 3, c.y + 8}, 1.2f), {10, 3.4f, 1}, kStone),
                 Piece("WallEast", rel(c, {c.x + 8, c.y + 1}, 0.9f), {1, 2.8f, 12}, kStone),
                 Piece("WallSouth", rel(c, {c.x + 3, c.y - 8}, 0.6f), {8, 2.2f, 1}, kStone),
                 Piece("WallWest", rel(c, {c.x - 8, c.y - 3}, 1.5f), {1, 4, 8}, kStone),
                 Piece("ColumnA", rel(c, {c.x - 2, c.y - 14}, 2.5f), {1.2f, 5, 1.2f}, kStone, true,
                       {0, 0, 0}, kCylinder),
                 Piece("ColumnB", rel(c, {c.x + 4, c.y - 14}, 1.5f), {1.2f, 3, 1.2f}, kStone, true,
                       {0, 0, 0}, kCylinder),
                 Piece("FallenColumn", rel(c, {c.x + 12, c.y - 16}, 0.5f), {1.2f, 5, 1.2f}, kStone,
                       true, {0, 30, 90}, kCylinder)};
    landmark("Ruin", c, kids);
    b.clear.push_back({c.x, c.y, 22});
  }
  {  // The cave: a rock shelter at the foot of the great mesa, open to the west.
    const vec2 c = kCave;
    const float g = 0;  // pieces stand on the mouth's ground
    // The walls reach from 1 m under the mouth's ground to 6 m above it, and the roof begins at
    // 5.25, so they overlap. The passage between the walls is 7 m wide.
    Json kids = {Piece("WallNorth", {6, g + 2.5f, 5}, {14, 7, 3}, kRockDark),
                 Piece("WallSouth", {6, g + 2.5f, -5}, {14, 7, 3}, kRockDark),
                 Piece("Back", {13, g + 2.5f, 0}, {2, 7, 13}, kRockDark),
                 Piece("Roof", {6, g + 6.5f, 0}, {15, 2.5f, 13}, kRock),
                 Piece("Brow", {-0.5f, g + 6, 0}, {2, 2, 9}, kRock, false)};
    const Vec3 spring = rel(c, c + vec2(9, 0), 0);
    kids.push_back(Instance("Spring", "spring", spring));
    landmark("Cave", c, kids);
    // Recorded by hand because this spring is a landmark's child and does not pass through
    // PlaceWater's add. Without the entry another spring could be put close by.
    b.out.water.push_back({"World/Landmarks/Cave/Spring", b.Ground(c) + spring, b.RegionAt(c)});
    b.clear.push_back({c.x + 6, c.y, 16});
  }
  {  // The camp: tents round a fire, where the humans live; a trough for their animals.
    const vec2 c = kCamp;
    Json kids = Json::array();
    const vec2 tents[] = {{-9, 4}, {-2, 10}, {8, 6}};
    int i = 0;
    for (vec2 t : tents) {
      Json tent = {{"name", "Tent_" + std::to_string(++i)},
                   {"position", V3(rel(c, c + t, 0))},
                   {"components",
                    {Shape(kCone, {5, 3.6f, 5}, {0, 1.8f, 0}, "#c9b28a", "tent"),
                     Capsule(2.2f, 3.6f, {0, 1.8f, 0})}}};
      kids.push_back(tent);
    }
    kids.push_back({{"name", "Fire"},
                    {"position", V3({0, 0, 0})},
                    {"components",
                     {Shape(kCone, {0.9f, 1.1f, 0.9f}, {0, 0.55f, 0}, "#ff8a2a", "fire"),
                      Shape(kCylinder, {1.8f, 0.25f, 1.8f}, {0, 0.1f, 0}, kStone, "stones")}}});
    // Index 0 is the flame, so the flame has to stay the first shape in the list above.
    kids.back()["components"][0]["emissive"] = true;
    kids.push_back(Instance("LogBench_1", "log", rel(c, c + vec2(0, -4), 0), 0, 0.8f));
    kids.push_back(Instance("LogBench_2", "log", rel(c, c + vec2(4, -1), 0), 70, 0.8f));
    landmark("Camp", c, kids);
    b.clear.push_back({c.x, c.y, 20});
  }
  {  // The hilltop: the highest point, with a cairn and a flag to climb to.
    const vec2 c = kHilltop;
    Json kids = {Piece("CairnBase", {0, 0.6f, 0}, {3, 1.4f, 3}, kStone),
                 Piece("CairnMiddle", {0, 1.8f, 0}, {2.2f, 1.1f, 2.2f}, kStone, true, {0, 30, 0}),
                 Piece("CairnTop", {0, 2.8f, 0}, {1.4f, 0.9f, 1.4f}, kStone, true, {0, 60, 0}),
                 {{"name", "Flag"},
                  {"layer", 17},
                  {"position", V3({0, 0, 0})},
                  {"components",
                   {Shape(kCylinder, {0.15f, 7, 0.15f}, {0, 3.5f, 0}, kDeadWood, "pole"),
                    Shape(kBox, {1.8f, 1.1f, 0.05f}, {0.95f, 6.3f, 0}, kBerry, "flag")}}}};
    landmark("Hilltop", c, kids);
    b.clear.push_back({c.x, c.y, 10});
  }
  {  // The ford where the north road crosses the river: stepping stones.
    // Index 0 is the north road's crossing only because it comes first in kFordNear.
    const vec2 c = b.plan.fords[0];
    Json kids = Json::array();
    // Five stones 2.4 m apart along z, named Stone_1 to Stone_5. The remainder keeps its sign, so
    // the x offsets run 0, -0.8, 0, 0.8, 0. They have no colliders and cannot block the road.
    for (int i = -2; i <= 2; ++i)
      kids.push_back(
          {{"name", "Stone_" + std::to_string(i + 3)},
           {"layer", 16},
           {"position", V3(rel(c, c + vec2(float(i % 2) * 0.8f, float(i) * 2.4f), 0.1f))},
           {"components",
            Json::array({Shape(kSphere, {1, 0.5f, 0.9f}, {0, 0, 0}, kStone, "rock")})}});
    landmark("Ford", c, kids);
  }
  {  // The forest lake.
    // An entry without children: it only records the place. The water itself comes from kLakes,
    // whose radius is repeated in the reserved spot.
    const vec2 c{-170, 330};
    landmark("ForestLake", c, Json::array());
    b.clear.push_back({c.x, c.y, 36});
  }
}

// ---- regions and borders ------------------------------------------------------------------------

// Region boxes: 32 m tiles, each given to the region most of its dry ground belongs to, merged
// along x where neighbours agree. A box floats just above the highest ground of its tiles: spawn
// rays hit its top, and what is placed inside it falls to the ground.
Json RegionGroups(Builder& b) {
  constexpr int kTile = 32, kTiles = int(2 * kHalfSize) / kTile;
  struct TileInfo {
    // Stays -1 for a tile with too little dry ground, which matches no region and so ends a run of
    // tiles.
    int region = -1;
    float top = 0;
  };
  std::vector<TileInfo> tiles(size_t(kTiles) * kTiles);
  for (int tz = 0; tz < kTiles; ++tz)
    for (int tx = 0; tx < kTiles; ++tx) {
      int counts[kRegionCount] = {}, dry = 0, total = 0;
      float top = -1e9f;
      // Every grid point of the tile, its edges included: the box must clear all of them.
      for (float z = 0; z <= kTile; z += kCellSize)
        for (float x = 0; x <= kTile; x += kCellSize) {
          const vec2 p(-kHalfSize + float(tx * kTile) + x, -kHalfSize + float(tz * kTile) + z);
          // Taken before the dry test, so water, cliffs and ground beyond the walkable land raise
          // the box too.
          top = std::max(top, b.H(p));
          ++total;
          if (!b.Inside(p) || b.H(p) < kWaterLevel + 0.1f) continue;
          ++dry;
          ++counts[b.RegionAt(p)];
        }
      // A tile needs at least three tenths of its points dry and walkable: 30 of 100 pass, 29 do
      // not.
      if (dry * 10 < total * 3) continue;
      int best = 0;
      for (int r = 1; r < kRegionCount; ++r)
        if (counts[r] > counts[best]) best = r;
      // Riverbank is a narrow strip that would seldom be the largest part, so a quarter of the dry
      // ground is enough for it.
      if (counts[kRiverbank] * 4 >= dry) best = kRiverbank;
      tiles[size_t(tz) * kTiles + size_t(tx)] = {best, top};
    }
  Json groups = Json::array();
  for (int region = 0; region < kRegionCount; ++region) {
    Json boxes = Json::array();
    for (int tz = 0; tz < kTiles; ++tz)
      for (int tx = 0; tx < kTiles;) {
        const TileInfo& t = tiles[size_t(tz) * kTiles + size_t(tx)];
        if (t.region != region) {
          ++tx;
          continue;
        }
        int end = tx + 1;
        float lo = t.top, hi = t.top;
        while (end < kTiles) {
          const TileInfo& n = tiles[size_t(tz) * kTiles + size_t(end)];
          // Limits the spread of heights in one box, so that it does not hang far above its lower
          // tiles. Tops of 10 and 12 are joined, but a following 15 would make the spread 5 and
          // starts a new box.
          if (n.region != region || std::max(hi, n.top) - std::min(lo, n.top) > 4) break;
          lo = std::min(lo, n.top);
          hi = std::max(hi, n.top);
          ++end;
        }
        const float x0 = -kHalfSize + float(tx * kTile), x1 = -kHalfSize + float(end * kTile);
        const float z0 = -kHalfSize + float(tz * kTile);
        // The box is 3 m high and its centre is 2 m above the highest ground, so its underside
        // clears that ground by half a metre.
        const Vec3 centre((x0 + x1) / 2, hi + 2.0f, z0 + kTile / 2.0f);
        const int n = int(boxes.size());
        boxes.push_back(
            {{"name", "Box_" + std::to_string(n)},
             {"layer", kRegionLayer[region]},
             {"position", V3(centre)},
             {"components", Json::array({Box({x1 - x0, 3, float(kTile)}, {0, 0, 0}, true)})}});
        // Continues after the merged run, so no tile lands in two boxes.
        tx = end;
      }
    b.out.region_boxes[region] = int(boxes.size());
    groups.push_back({{"name", kRegionNames[region]},
                      {"layer", kRegionLayer[region]},
                      {"children", std::move(boxes)}});
  }
  return groups;
}

// Walls just outside the walkable area, on the "ignore ray cast" layer so ground and spawn rays
// pass through them. The cliffs, the deep water and the thicket are what a player sees.
Json Walls() {
  const float tall = 400, thick = 40, y = 40;
  auto wall = [&](const char* name, Vec3 at, Vec3 size) {
    return Json{{"name", name},
                {"layer", 2},
                {"position", V3(at)},
                {"components", Json::array({Box(size, {0, 0, 0})})}};
  };
  // Long enough to cover the corners as well, so no gap is left where two walls meet.
  const float span = 2 * kHalfSize + 2 * thick;
  // Each centre is moved out by half the thickness, which puts the inner face exactly on the
  // walkable limit.
  return {wall("East", {kWalkEast + thick / 2, y, 0}, {thick, tall, span}),
          wall("West", {kWalkWest - thick / 2, y, 0}, {thick, tall, span}),
          wall("North", {0, y, kWalkNorth + thick / 2}, {span, tall, thick}),
          wall("South", {0, y, kWalkSouth - thick / 2}, {span, tall, thick})};
}

// One entity per line inside "children": readable diffs, small files.
std::string TemplateText(const Json& root) {
  Json head = root;
  const Json children = head.contains("children") ? head["children"] : Json::array();
  head.erase("children");
  std::string s = "{\"entity\": " + head.dump();
  // Removes the closing brace of the head, so the children can be added as its last key; the "]}"
  // puts the brace back. The head must have at least one key, or the comma would follow an opening
  // brace.
  if (!children.empty()) {
    s.pop_back();
    s += ", \"children\": [\n";
    for (size_t i = 0; i < children.size(); ++i)
      s += "  " + children[i].dump() + (i + 1 < children.size() ? ",\n" : "\n");
    s += "]}";
  }
  return s + "}\n";
}

}  // namespace

World Generate(uint32_t seed) {
  World out;
  const Planner plan(seed);
  wk::Heightfield raw;
  raw.columns = raw.rows = kGridPoints;
  raw.cell_size = kCellSize;
  raw.heights.resize(size_t(kGridPoints) * kGridPoints);
  raw.regions.resize(raw.heights.size());
  for (int r = 0; r < kGridPoints; ++r)
    for (int c = 0; c < kGridPoints; ++c) {
      const size_t i = size_t(r) * kGridPoints + size_t(c);
      // The height comes first because RegionOf needs it. Regions are settled on these heights and
      // are not worked out again after the trails are eased.
      raw.heights[i] = plan.Height(c, r);
      raw.regions[i] = plan.RegionOf(c, r, raw.heights[i]);
    }
  // Trails are eased: near them the ground is blended toward its average over 11 m, so the roads
  // and paths through the hills stay at slopes the animal can climb.
  {
    // Averages along rows and then along columns, which gives the mean of an 11 by 11 square with
    // 22 reads per point instead of 121. Indices past the border repeat the border's value.
    const int n = kGridPoints, k = 5;
    std::vector<float> tmp(raw.heights.size()), blur(raw.heights.size());
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        float sum = 0;
        for (int d = -k; d <= k; ++d)
          sum += raw.heights[size_t(r) * n + size_t(std::clamp(c + d, 0, n - 1))];
        tmp[size_t(r) * n + size_t(c)] = sum / float(2 * k + 1);
      }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        float sum = 0;
        for (int d = -k; d <= k; ++d)
          sum += tmp[size_t(std::clamp(r + d, 0, n - 1)) * n + size_t(c)];
        blur[size_t(r) * n + size_t(c)] = sum / float(2 * k + 1);
      }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const vec2 p(float(c) * kCellSize - kHalfSize, float(r) * kCellSize - kHalfSize);
        // The ground around the start is level already and is left exactly as planned.
        if (glm::length(p - kStart) < 50) continue;
        float clearance = 0;
        const float d = TrailDistance(p, &clearance) + clearance;  // from the trail's middle
        // The average applies fully up to 1 m beyond the trail's edge and fades out by 8 m beyond
        // it. For a road of clearance 5 that means 6 m and 13 m from the middle, with an even mix
        // at 9.5 m.
        const float w = Smooth(clearance + 8, clearance + 1, d);
        const size_t i = size_t(r) * n + size_t(c);
        if (w > 0) raw.heights[i] += (blur[i] - raw.heights[i]) * w;
      }
  }
  const std::vector<uint8_t> bytes = wk::EncodeTerrain(raw);
  out.files["world/landscape.terrain"] = std::string(bytes.begin(), bytes.end());
  // Everything is placed on the heights the game will read back, not on the exact ones.
  out.field = wk::DecodeTerrain(bytes).value();
  // Moves the grid's corner so that world (0, 0) falls in its middle, matching the coordinates
  // Planner used. It must be set before the Builder looks up any height.
  out.field.origin = Vec3(-kHalfSize, 0, -kHalfSize);
  for (const Trail& t : Trails())
    for (size_t i = 0; i + 1 < t.points.size(); ++i)
      out.trails.push_back({t.points[i].x, t.points[i].y, t.points[i + 1].x, t.points[i + 1].y});

  // Shares out.field and out with the code below by reference, so neither may be replaced until
  // placing is done.
  Builder b{plan, out.field, out, Rng(uint64_t(seed) * 0x2545F4914F6CDD1Dull + 1), {}};
  b.clear.push_back({kStart.x, kStart.y, 14});

  for (auto& [name, entity] : Templates())
    out.files["templates/world/" + name + ".json"] = TemplateText(entity);

  // The heightmap path has to be the same as the key under which the terrain was stored above.
  Json ground = {{"name", "Ground"},
                 {"layer", 12},
                 {"components",
                  {{{"type", "TerrainCollider"},
                    {"heightmap", "world/landscape.terrain"},
                    {"region_colors", {"#c9b26b", "#4f7a34", "#8c8272", "#5f6b3a", "#8fa35a"}}}}}};
  out.files["templates/world/ground.json"] = TemplateText(ground);

  Json landmarks = Json::array(), water = Json::array(), food = Json::array(),
       props = Json::array();
  // These four must stay in this order. Each avoids the spots reserved before it, and the last
  // three draw from one random stream.
  PlaceLandmarks(b, landmarks);
  PlaceWater(b, water);
  PlaceFood(b, food);
  ScatterProps(b, props);
  const Json regions = RegionGroups(b);
  out.files["templates/world/landmarks.json"] =
      TemplateText({{"name", "Landmarks"}, {"children", landmarks}});
  out.files["templates/world/water.json"] = TemplateText({{"name", "Water"}, {"children", water}});
  out.files["templates/world/food.json"] = TemplateText({{"name", "Food"}, {"children", food}});
  out.files["templates/world/props.json"] = TemplateText({{"name", "Props"}, {"children", props}});
  out.files["templates/world/regions.json"] =
      TemplateText({{"name", "Regions"}, {"children", regions}});
  out.files["templates/world/borders.json"] =
      TemplateText({{"name", "Borders"}, {"children", Walls()}});
  return out;
}

// Returns false at the first file that cannot be written and leaves the earlier ones on disk. The
// error text is optional and may be null.
bool WriteFiles(const World& world, const std::string& content_dir, std::string* error) {
  namespace fs = std::filesystem;
  for (const auto& [relative, text] : world.files) {
    const fs::path path = fs::path(content_dir) / relative;
    std::error_code ec;
    // Its error code is not looked at, because a missing directory shows up as a failed open just
    // below.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the last bytes, so a write that fails only then is still caught by the next
    // test.
    if (f) f.close();
    if (!f) {
      if (error) *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace worldgen
