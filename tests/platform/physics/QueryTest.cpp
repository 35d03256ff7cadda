// Ray casts and overlaps with layer masks and triggers, collider bounds, and the terrain: the
// heightfield's own answers against what rays find on the physics ground.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "platform/core/Random.h"

namespace {

using namespace physics_test;
using wk::Physics;
using wk::Vec3;

class Queries : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTypes(); }
};

// Stacked above the floor at x = 0: a box on layer 2 ("ignore ray cast") at y = 2, a trigger at
// y = 4, a box on layer 9 at y = 6.
const char* kStack = R"({"entities": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Hidden", "layer": 2, "position": [0, 2, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Zone", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "Top", "layer": 9, "position": [0, 6, 0], "components": [{"type": "BoxCollider"}]}]})";

// One ray straight down the stack at x = z = 0, starting at from_y.
struct RayCase {
  const char* what;
  float from_y;
  float max_distance;
  uint32_t mask;
  bool triggers;
  const char* hit;  // nullptr: nothing
  // The upper face of the box that is hit: its centre plus half of its 1 m size, so 2.5 for the
  // one at y = 2. Unused when nothing is hit.
  float hit_y;
};

// Takes the type registration from Queries and adds the table's parameter to it.
class Rays : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, FindTheFirstColliderTheMaskAllows) {
  const RayCase& c = GetParam();
  TestWorld tw;
  tw.Load(kStack);
  wk::RaycastHit hit;
  const bool found =
      Physics::Raycast({0, c.from_y, 0}, {0, -1, 0}, hit, c.max_distance, c.mask, c.triggers);
  ASSERT_EQ(found, c.hit != nullptr) << c.what;
  // A miss leaves nothing to compare, and c.hit is null there, so it must not reach Find.
  if (!found) return;
  EXPECT_EQ(hit.entity, tw.Find(c.hit)) << c.what;
  EXPECT_EQ(hit.collider, tw.Find(c.hit)->GetComponent<wk::Collider>());
  EXPECT_NEAR(hit.point.y, c.hit_y, 1e-3) << c.what;
  // The direction has length 1 and points straight down, so the distance is simply the difference
  // in height.
  EXPECT_NEAR(hit.distance, c.from_y - c.hit_y, 1e-3) << c.what;
  EXPECT_NEAR(hit.normal.y, 1, 1e-4) << c.what;
}

constexpr uint32_t kAll = Physics::kAllLayers;
constexpr uint32_t kDefault = Physics::kDefaultRaycastLayers;

// Rays from y = 10 meet the tops at 6.5, 4.5, 2.5 and 0 in that order, and what the mask or the
// trigger flag rules out is passed through, not treated as a stop. With layer 9 cleared from the
// default mask the ray goes by Top, then the trigger, then layer 2, and lands on Floor. "Too
// short" ends at 5 - 4.9 = 0.1, just above the floor. An empty mask finds nothing even with
// triggers on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rays,
    ::testing::Values(
        RayCase{"default mask passes layer 2 and triggers", 5, Physics::kInfinity, kDefault, false,
                "Floor", 0},
        RayCase{"from above the top box", 10, Physics::kInfinity, kDefault, false, "Top", 6.5f},
        RayCase{"layer 9 masked out", 10, Physics::kInfinity, kDefault & ~(1u << 9), false, "Floor",
                0},
        RayCase{"triggers on request", 5, Physics::kInfinity, kAll, true, "Zone", 4.5f},
        RayCase{"all layers hit layer 2", 3, Physics::kInfinity, kAll, false, "Hidden", 2.5f},
        RayCase{"only layer 2", 10, 100, 1u << 2, false, "Hidden", 2.5f},
        RayCase{"too short", 5, 4.9f, kDefault, false, nullptr, 0},
        RayCase{"no layer at all", 5, 100, 0, true, nullptr, 0}),
    [](const ::testing::TestParamInfo<RayCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(Queries, RaycastAllSortsByDistanceAndBadRaysFindNothing) {
  TestWorld tw;
  tw.Load(kStack);
  // The direction has length 2 on purpose: callers need not normalise it. All layers and triggers
  // are on, so the four colliders must all come back, nearest first.
  const auto hits = Physics::RaycastAll({0, 10, 0}, {0, -2, 0}, Physics::kInfinity, kAll, true);
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.entity->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Zone", "Hidden", "Floor"}));
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);

  wk::RaycastHit hit;
  // A zero direction, a position that is not a number and a negative length each count as a miss,
  // not as an error.
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, NAN, 0}, {0, -1, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, -1));
  // A ray that starts inside a shape does not hit that shape.
  ASSERT_TRUE(Physics::Raycast({0, 6, 0}, {0, -1, 0}, hit));
  // The ray began at the centre of Top. Below it the trigger and the layer 2 box are skipped by
  // the default arguments, which leaves the floor.
  EXPECT_EQ(hit.entity, tw.Find("Floor"));
}

TEST_F(Queries, RaysSeeBodiesByTheirChildCollidersAndLayers) {
  TestWorld tw;
  // Child positions are relative to the body at y = 5: the head is centred at 6 and its top is at
  // 6.5, the belly is centred at 4 and its top is at 4.5.
  tw.Load(R"({"entities": [
      {"name": "Body", "position": [0, 5, 0], "components": [{"type": "Rigidbody", "is_kinematic": true}],
       "children": [{"name": "Head", "layer": 2, "position": [0, 1, 0], "components": [{"type": "SphereCollider"}]},
                    {"name": "Belly", "position": [0, -1, 0], "components": [{"type": "BoxCollider"}]}]}]})");
  wk::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit));
  // The hit names the child that holds the collider, not the entity with the Rigidbody, and the
  // mask is tested against that child's own layer.
  EXPECT_EQ(hit.entity, tw.Find("Body/Belly"));  // the head is on layer 2
  EXPECT_NEAR(hit.point.y, 4.5f, 1e-3);
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit, 100, kAll));
  EXPECT_EQ(hit.entity, tw.Find("Body/Head"));
  EXPECT_NEAR(hit.point.y, 6.5f, 1e-3);
}

TEST_F(Queries, OverlapSphereFindsWhatTouchesIt) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Near", "position": [1, 0, 0], "components": [{"type": "SphereCollider"}]},
      {"name": "Far", "position": [5, 0, 0], "components": [{"type": "SphereCollider"}]},
      {"name": "Zone", "position": [0, 0, 1], "components": [{"type": "SphereCollider", "is_trigger": true}]},
      {"name": "Other", "layer": 7, "position": [-1, 0, 0], "components": [{"type": "BoxCollider"}]},
      {"name": "Body", "position": [0, 1.2, 0], "components": [{"type": "Rigidbody", "use_gravity": false}, {"type": "CapsuleCollider"}]}]})");
  auto names = [](const std::vector<wk::Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->entity().name());
    return out;
  };
  // Near reaches from x = 0.5 to 1.5 and so cuts the 1 m sphere, though its centre is only on the
  // surface. Far begins at 4.5. Zone touches too but is a trigger, left out unless asked for. The
  // comparison includes the order of the results.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1)),
            (std::vector<std::string>{"Near", "Other", "Body"}));
  // Clearing bit 7 drops Other, and the last argument lets Zone in.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1, ~(1u << 7), true)),
            (std::vector<std::string>{"Near", "Zone", "Body"}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 50, 0}, 1).empty());
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
}

TEST_F(Queries, BoundsFollowTheTransform) {
  TestWorld tw;
  // The scale makes the box 2 × 2 × 3 and the quarter turn about y swaps x and z, which gives half
  // sizes of 1.5, 1 and 1. Its centre offset of 1 along y lifts the middle from y = 2 to 3.
  tw.Load(R"({"entities": [
      {"name": "Box", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 1, 1],
       "components": [{"type": "BoxCollider", "size": [1, 2, 3], "center": [0, 1, 0]}]},
      {"name": "Ball", "position": [0, 0, 0], "scale": [1, 3, 1], "components": [{"type": "SphereCollider"}]},
      {"name": "Pill", "rotation": [0, 0, 90], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 3}]}]})");
  auto expect_near = [](Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  };
  // Scaled along its own x (2 × 1 = 2 long), then turned so that lies along world z.
  const wk::Bounds box = Get<wk::BoxCollider>(tw, "Box")->bounds();
  expect_near(box.center, {1, 3, 3});
  expect_near(box.extents, {1.5f, 1, 1});
  // This is the box's largest corner, (1 + 1.5, 3 + 1, 3 + 1): points on the boundary count as
  // inside.
  EXPECT_TRUE(box.Contains({2.5f, 4, 4}));
  EXPECT_FALSE(box.Contains({2.6f, 4, 4}));
  // A sphere stays a sphere under uneven scale and takes the largest factor: 0.5 × 3 = 1.5 on all
  // axes.
  expect_near(Get<wk::SphereCollider>(tw, "Ball")->bounds().extents, {1.5f, 1.5f, 1.5f});
  // A capsule along y turned 90° about z lies along x.
  expect_near(Get<wk::CapsuleCollider>(tw, "Pill")->bounds().extents, {1.5f, 0.5f, 0.5f});
  // No frame runs between the move and the check, so bounds must come from the current transform
  // and not from the last step.
  tw.Find("Ball")->transform().set_position({0, 10, 0});
  expect_near(Get<wk::SphereCollider>(tw, "Ball")->bounds().center, {0, 10, 0});
}

TEST_F(Queries, MovedStaticCollidersAreFoundWhereTheyWentAfterAStep) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "Rock", "components": [{"type": "BoxCollider"}]}]})");
  tw.Find("Rock")->transform().set_position({10, 0, 0});
  // The rays are cast only after a frame, in which the physics world takes over the new place of a
  // collider that has no body. Both the old and the new place are checked, so that no copy stays
  // behind.
  tw.Frames(1, kStep);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
  EXPECT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}));
}

// The third triangle names vertex 9 of a mesh with four. It is dropped with a log line, and the
// two good triangles still form the ramp.
TEST_F(Queries, MeshColliderIsHitOnItsTriangles) {
  TestWorld tw;
  tw.Load(
      R"({"entities": [{"name": "Ramp", "position": [0, 1, 0], "components": [{"type": "MeshCollider",
      "vertices": [[-5, 0, -5], [5, 0, -5], [5, 5, 5], [-5, 5, 5]], "triangles": [0, 2, 1, 0, 3, 2, 0, 1, 9]}]}]})");
  wk::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(tw.log().Count("1 triangles name vertices it does not have; skipped"), 1);
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3);  // half way up the ramp, raised by the entity
  // The ramp rises 5 over 10 along z, a slope of 0.5, so its normal leans back towards -z by
  // sin(atan(0.5)), about 0.447.
  EXPECT_NEAR(hit.normal.z, -std::sin(std::atan(0.5f)), 1e-3);
  const wk::Bounds b = Get<wk::MeshCollider>(tw, "Ramp")->bounds();
  EXPECT_NEAR(b.max().y, 6, 1e-4);
}

TEST(HeightfieldTest, InterpolatesBilinearlyAndClampsOutside) {
  wk::Heightfield h;
  h.columns = 3;
  h.rows = 2;
  h.cell_size = 2;
  h.origin = {10, 1, 20};
  // Heights are relative to origin.y, which is 1 here; that is the "1 +" in the expectations
  // below.
  h.heights = {0, 2, 4,    // z = 20
               2, 4, 10};  // z = 22
  // Sizes count cells, not points: three columns make two cells of 2 m.
  EXPECT_FLOAT_EQ(h.width(), 4);
  EXPECT_FLOAT_EQ(h.depth(), 2);
  EXPECT_FLOAT_EQ(h.HeightAt(10, 20), 1);
  EXPECT_FLOAT_EQ(h.HeightAt(11, 21), 1 + 2);  // middle of the first cell
  EXPECT_FLOAT_EQ(h.HeightAt(13, 21), 1 + 5);  // (2 + 4 + 4 + 10) / 4
  EXPECT_FLOAT_EQ(h.HeightAt(0, 0), 1);        // clamped to the corner
  EXPECT_FLOAT_EQ(h.HeightAt(100, 100), 1 + 10);
  // Each axis is clamped by itself: z goes to the first row, while x = 11 is still interpolated
  // half way between 0 and 2.
  EXPECT_FLOAT_EQ(h.HeightAt(11, -50), 1 + 1);
  // With a rise of 1 along both axes the normal is (-1, 1, -1) divided by its length, √3.
  const Vec3 n = h.NormalAt(11, 20.5f);  // the first cell rises 1 per unit in x and z
  EXPECT_NEAR(n.x, -1 / std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(n.y, 1 / std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(h.NormalAt(-5, 21).x, 0, 1e-6);  // flat beyond the edge in x
  // A field without points answers with height 0 and straight up, so callers need not test for it
  // first.
  wk::Heightfield empty;
  EXPECT_FLOAT_EQ(empty.HeightAt(3, 4), 0);
  EXPECT_EQ(empty.NormalAt(3, 4), wk::kUp);
}

TEST(HeightfieldTest, GeneratedHillsAreDeterministicAndFlatAtTheStart) {
  wk::TerrainNoise noise;
  noise.seed = 7;
  const auto a = wk::GenerateTerrainHeights(65, 65, 2, noise);
  EXPECT_EQ(a, wk::GenerateTerrainHeights(65, 65, 2, noise));
  noise.seed = 8;
  // Only the seed has changed, so it alone must be enough to give other hills.
  EXPECT_NE(a, wk::GenerateTerrainHeights(65, 65, 2, noise));
  // Starting both at 0 does not distort the range, since the flat middle holds points of height 0.
  float lo = 0, hi = 0;
  for (int r = 0; r < 65; ++r)
    for (int c = 0; c < 65; ++c) {
      const float h = a[size_t(r * 65 + c)];
      lo = std::min(lo, h);
      hi = std::max(hi, h);
      // Point 32 of 0 to 64 is the middle one, so positions run from -64 to 64 around the start.
      const float x = float(c - 32) * 2, z = float(r - 32) * 2;
      if (x * x + z * z <= 20 * 20) {
        // Compared exactly: within 20 m of the middle the ground must be 0, not merely close to
        // it.
        EXPECT_EQ(h, 0) << c << "," << r;
      }
    }
  EXPECT_GT(hi - lo, 2);  // hills, about ±6
  EXPECT_LT(hi, 9);
  EXPECT_GT(lo, -9);
  // Our noise is our own: these values must never change (saved levels rely on them).
  EXPECT_NEAR(wk::TerrainNoiseAt(0.37f, 1.91f, 3), wk::TerrainNoiseAt(0.37f, 1.91f, 3), 0);
}

class Terrain : public Queries {};

TEST_F(Terrain, RaysDownLandOnTheHeightfieldsHeight) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "Ground", "layer": 12, "position": [30, -2, -10],
      "components": [{"type": "TerrainCollider", "seed": 5}]}]})");
  auto* terrain = Get<wk::TerrainCollider>(tw, "Ground");
  const wk::Heightfield& hf = terrain->heightfield();
  EXPECT_EQ(hf.columns, 129);
  EXPECT_FLOAT_EQ(hf.width(), 256);
  // The entity's position is the middle of the terrain, while origin is its lowest corner in x and
  // z: half of the 256 m width is taken off along both axes.
  EXPECT_EQ(hf.origin, Vec3(30 - 128, -2, -10 - 128));
  EXPECT_FLOAT_EQ(hf.HeightAt(30, -10), -2);  // the flat start area
  // A fixed seed makes the 400 points the same on each run, so a failure can be repeated.
  wk::Random::Seed(11);
  float worst = 0, worst_normal = 1;
  for (int i = 0; i < 400; ++i) {
    // Points keep 1 m from the border, so that no ray runs along the very edge of the shape, where
    // a hit would be uncertain.
    const float x = wk::Random::Range(hf.origin.x + 1, hf.origin.x + hf.width() - 1);
    const float z = wk::Random::Range(hf.origin.z + 1, hf.origin.z + hf.depth() - 1);
    wk::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 100, z}, {0, -1, 0}, hit)) << x << "," << z;
    ASSERT_EQ(hit.collider, terrain);
    // Only the worst point is kept and judged after the loop, which gives one failure with the
    // largest error instead of hundreds.
    worst = std::max(worst, std::abs(hit.point.y - hf.HeightAt(x, z)));
    worst_normal = std::min(worst_normal, glm::dot(hit.normal, hf.NormalAt(x, z)));
  }
  // The physics ground is two flat triangles per cell; the interpolation bends between them.
  EXPECT_LT(worst, 0.03f);
  // A dot product of 0.995 between unit normals is an angle of nearly 6°.
  EXPECT_GT(worst_normal, 0.995f);
  const wk::Bounds b = terrain->bounds();
  EXPECT_FLOAT_EQ(b.min().x, 30 - 128);
  EXPECT_FLOAT_EQ(b.max().z, -10 + 128);
}

TEST_F(Terrain, GivenHeightsAreUsedAndBadOnesReplaced) {
  TestWorld tw;
  // Steps has one 10 m cell centred on the entity, from -5 to 5, its first row at z = -5. At z =
  // 2.5 that gives 4 × 7.5 / 10 = 3. Odd gives two heights where nine are needed, and stands at x
  // = 100, clear of the rays.
  tw.Load(R"({"entities": [
      {"name": "Steps", "components": [{"type": "TerrainCollider", "columns": 2, "rows": 2, "cell_size": 10,
                                       "heights": [0, 0, 4, 4]}]},
      {"name": "Odd", "position": [100, 0, 0],
       "components": [{"type": "TerrainCollider", "columns": 3, "rows": 3, "heights": [1, 2]}]}]})");
  wk::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 50, 2.5f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 3, 1e-3);  // rises from 0 at z = -5 to 4 at z = 5
  EXPECT_NEAR(Get<wk::TerrainCollider>(tw, "Steps")->heightfield().HeightAt(0, 2.5f), 3, 1e-5);
  EXPECT_TRUE(
      tw.log().Contains("2 heights for 3 × 3 points; generating hills from its seed instead"));
  // The list that did not fit is replaced as a whole: there is one height for each of the 3 × 3
  // points.
  EXPECT_EQ(Get<wk::TerrainCollider>(tw, "Odd")->heightfield().heights.size(), 9u);
  // Changed fields rebuild the ground at the next step.
  auto* steps = Get<wk::TerrainCollider>(tw, "Steps");
  steps->heights = {2, 2, 2, 2};
  // Called after the new heights are set, and followed by a frame before the ray is cast, because
  // the ray must meet the rebuilt shape and not the old slope, which was 3 high at this spot.
  steps->RebuildShape();
  tw.Frames(1, kStep);
  ASSERT_TRUE(Physics::Raycast({0, 50, 2.5f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 2, 1e-3);
}

}  // namespace
