// The terrain file: what the generator writes is what the collider stands on, damaged files are
// refused with a reason, and region ids come back at the nearest grid point.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "PhysicsTestSupport.h"
#include "platform/core/Paths.h"
#include "platform/physics/TerrainFile.h"
#include "platform/storage/ScratchDir.h"

namespace {

using wk::Heightfield;

// 5 × 4 points: a slope along x with a bump, regions counting up by column.
Heightfield Small() {
  Heightfield f;
  f.columns = 5;
  f.rows = 4;
  f.cell_size = 2;
  // Points go in row by row with x running fastest, so row r, column c sits at index r * 5 + c in
  // both vectors.
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.columns; ++c) {
      // Each row climbs -3, -1.5, 0, 1.5, 3, and only the point at row 2, column 2 is lifted, from
      // 0 to 4.25. That makes -3 the lowest and 4.25 the highest height; the round trip's
      // tolerance and the expected ray hits are worked out from these numbers.
      f.heights.push_back(float(c) * 1.5f - 3 + (r == 2 && c == 2 ? 4.25f : 0));
      f.regions.push_back(uint8_t(c % 5));
    }
  return f;
}

TEST(TerrainFile, RoundTripKeepsGridRegionsAndHeightsToTheStoredStep) {
  const Heightfield in = Small();
  const wk::TerrainFileResult out = wk::DecodeTerrain(wk::EncodeTerrain(in));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->columns, 5);
  EXPECT_EQ(out->rows, 4);
  EXPECT_EQ(out->cell_size, 2);
  EXPECT_EQ(out->regions, in.regions);
  // An assert, because the loop below indexes both vectors by the same i. Its factor of 0.51
  // instead of 0.5 leaves a little room for float rounding on top of the half step.
  ASSERT_EQ(out->heights.size(), in.heights.size());
  // The range is -3..4.25 over 65535 steps: each height within half a step.
  for (size_t i = 0; i < in.heights.size(); ++i)
    EXPECT_NEAR(out->heights[i], in.heights[i], 7.25 / 65535 * 0.51) << i;
  // The first point is also the lowest of the field, and the low end of the range must come back
  // exactly, not just within the tolerance.
  EXPECT_EQ(out->heights.front(), -3.0f);
}

TEST(TerrainFile, SameFieldSameBytesAndAFlatFieldWithoutRegions) {
  EXPECT_EQ(wk::EncodeTerrain(Small()), wk::EncodeTerrain(Small()));
  // All heights equal gives a height range of zero, where scaling by the range would divide by
  // zero. The heights must still come back exactly, and the missing regions must stay missing
  // instead of turning into a list of zeros.
  Heightfield flat;
  flat.columns = flat.rows = 2;
  flat.heights = {1.5f, 1.5f, 1.5f, 1.5f};
  const wk::TerrainFileResult out = wk::DecodeTerrain(wk::EncodeTerrain(flat));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_TRUE(out->regions.empty());
  EXPECT_EQ(out->heights, flat.heights);
}

// One way to spoil a good file: damage edits the encoded bytes in place, reason is a piece of text
// the error must contain, and what only labels a failure.
struct BadFile {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* reason;
};

void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Low byte first, whatever the machine's own order: 5000 is 0x1388 and is written as 88 13 00
  // 00. There is no bounds check, so at + 3 must lie inside the buffer.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Recomputes the trailing checksum so the damage under test is the only one.
void Reseal(std::vector<uint8_t>& b) {
  // 32-bit FNV-1a over everything but the last four bytes, which hold the sum itself. The product
  // wraps modulo 2^32 by design. Writing the bound as i + 4 < size avoids an unsigned underflow in
  // the loop, but SetU32 still needs at least four bytes.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i + 4 < b.size(); ++i) h = (h ^ b[i]) * 16777619u;
  SetU32(b, b.size() - 4, h);
}

class BadTerrainFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadTerrainFiles, AreRefusedWithAReason) {
  // Each case starts from a freshly encoded good file, so damage cannot leak from one case into
  // the next.
  std::vector<uint8_t> bytes = wk::EncodeTerrain(Small());
  GetParam().damage(bytes);
  const wk::TerrainFileResult r = wk::DecodeTerrain(bytes);
  EXPECT_FALSE(r.ok()) << GetParam().what;
  EXPECT_NE(r.error().find(GetParam().reason), std::string::npos) << r.error();
}

// Cases that edit a field call Reseal, so the checksum fits and the check on that field has to
// answer. The flipped height is left unsealed on purpose, to be caught by the checksum. The png
// and truncated cases are unsealed too but expect another reason, so those checks must come before
// the checksum. Five rows is a legal count, but it asks for 25 points where the file holds 20, so
// it must fail on size instead of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTerrainFiles,
    ::testing::Values(
        BadFile{"empty", [](auto& b) { b.clear(); }, "too short"},
        BadFile{"png", [](auto& b) { std::memcpy(b.data(), "\x89PNG", 4); }, "not a terrain file"},
        BadFile{"version", [](auto& b) { SetU32(b, 4, 2), Reseal(b); }, "version 2"},
        BadFile{"one column", [](auto& b) { SetU32(b, 8, 1), Reseal(b); }, "outside 2..4097"},
        BadFile{"huge rows", [](auto& b) { SetU32(b, 12, 5000), Reseal(b); }, "outside 2..4097"},
        BadFile{"cell size 0", [](auto& b) { SetU32(b, 16, 0), Reseal(b); }, "cell size"},
        BadFile{"nan step", [](auto& b) { SetU32(b, 24, 0x7fc00000u), Reseal(b); }, "height range"},
        BadFile{"unknown flag", [](auto& b) { SetU32(b, 28, 3), Reseal(b); }, "unknown flags"},
        BadFile{"truncated", [](auto& b) { b.resize(b.size() - 7); }, "bytes where"},
        BadFile{"more rows than data", [](auto& b) { SetU32(b, 12, 5), Reseal(b); }, "bytes where"},
        BadFile{"flipped height", [](auto& b) { b[40] ^= 0x10; }, "checksum"},
        BadFile{"region 200",
                [](auto& b) {
                  // Skips the 32 bytes before the heights and the 20 heights of two bytes each,
                  // landing on the fourth region byte, which held 3.
                  b[32 + 2 * 20 + 3] = 200;
                  Reseal(b);
                },
                "region id 200"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(TerrainFile, ReadRefusesMissingFiles) {
  const wk::TerrainFileResult r = wk::ReadTerrainFile("/nonexistent/ground.terrain");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error().find("cannot open"), std::string::npos);
}

struct RegionCase {
  float x, z;
  int region;
};

class RegionAt : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionAt, IsTheNearestGridPointsClampedToTheGrid) {
  Heightfield f = Small();
  // Rows lie at z = -3, -1, 1, 3. Regions in Small() depend on the column alone, so z cannot
  // change the expected id; it only has to be clamped into the grid.
  f.origin = {-4, 0, -3};  // columns at x = -4, -2, 0, 2, 4
  EXPECT_EQ(f.RegionAt(GetParam().x, GetParam().z), GetParam().region)
      << GetParam().x << ", " << GetParam().z;
}

// With columns 2 apart from x = -4, x = -3.1 is 0.45 columns in and rounds to 0, while -2.9 is
// 0.55 in and rounds to 1. Points far outside, such as x = 50, take the edge column. Tests are
// named by index because gtest allows no spaces or punctuation in these names.
INSTANTIATE_TEST_SUITE_P(Cases, RegionAt,
                         ::testing::Values(RegionCase{-4, -3, 0}, RegionCase{-3.1f, 0, 0},
                                           RegionCase{-2.9f, 0, 1}, RegionCase{0.9f, 2, 2},
                                           RegionCase{4, 3, 4}, RegionCase{50, -50, 4},
                                           RegionCase{-50, 80, 0}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(TerrainFile, NoRegionsMeansRegionZero) {
  Heightfield f = Small();
  f.regions.clear();
  EXPECT_EQ(f.RegionAt(2, 2), 0);
}

class TerrainHeightmap : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_test::RegisterTestTypes();
    // The content folder is shared by the whole process, so TearDown has to replace it, or later
    // tests would look for files in this test's scratch folder.
    wk::Paths::SetContent(dir_.Path());
  }
  void TearDown() override { wk::Paths::SetContent(""); }
  // The component asks for a 9 by 9 grid while the file holds 5 by 4, so the column count tells
  // which source was used: 5 for the file, 9 for the fallback. The name is pasted into the JSON as
  // it is, so it must need no escaping. The returned pointer belongs to the world.
  const wk::TerrainCollider* LoadGround(const std::string& heightmap) {
    tw_.Load(R"({"entities": [{"name": "Ground", "layer": 12, "position": [10, 1, 0],
        "components": [{"type": "TerrainCollider", "columns": 9, "rows": 9, "heightmap": ")" +
             heightmap + R"(", "region_colors": ["#c9b26b", "#2f6b2a"]}]}]})");
    const wk::TerrainCollider* t = physics_test::Get<wk::TerrainCollider>(tw_, "Ground");
    if (t) t->heightfield();  // built on first use: the first physics step or a query
    return t;
  }
  // Declared before the world, so it is destroyed after it and the folder outlives whatever the
  // world has loaded.
  wk::test::ScratchDir dir_;
  TestWorld tw_;
};

TEST_F(TerrainHeightmap, TheFileIsTheGroundRaysHit) {
  std::string error;
  ASSERT_TRUE(wk::WriteTerrainFile(dir_.File("ground.terrain"), Small(), &error)) << error;
  const wk::TerrainCollider* t = LoadGround("ground.terrain");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->region_colors.size(), 2u);
  const Heightfield& f = t->heightfield();
  EXPECT_EQ(f.columns, 5);
  EXPECT_EQ(f.rows, 4);
  EXPECT_EQ(f.regions, Small().regions);
  // Centred on the entity at x = 10: column 2 (the bump's, 4.25 above its neighbours) is at x = 10.
  EXPECT_EQ(f.RegionAt(12, 0), 3);
  wk::RaycastHit hit;
  // The four rows are centred on z = 0 and lie at -3, -1, 1, 3, so the bump in row 2 is at z = 1.
  // The entity stands at y = 1, which puts the expected hit at 1 + 4.25 = 5.25.
  ASSERT_TRUE(wk::Physics::Raycast({10, 50, 1}, {0, -1, 0}, hit, 100));
  EXPECT_NEAR(hit.point.y, f.HeightAt(10, 1), 2e-3);
  EXPECT_NEAR(f.HeightAt(10, 1), 1 + 4.25f, 2e-3);
  EXPECT_EQ(tw_.log().Errors(), 0);
}

TEST_F(TerrainHeightmap, ADamagedFileIsLoggedAndTheGridFieldsStandIn) {
  wk::test::WriteFile(dir_.File("broken.terrain"), "WKTR and then nothing useful at all......");
  const wk::TerrainCollider* t = LoadGround("broken.terrain");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(tw_.log().Contains("heightmap \"broken.terrain\" not loaded"));
  EXPECT_EQ(t->heightfield().columns, 9);
  EXPECT_TRUE(t->heightfield().regions.empty());
}

TEST_F(TerrainHeightmap, APathOutOfTheContentFolderIsRefused) {
  const wk::TerrainCollider* t = LoadGround("../outside.terrain");
  ASSERT_NE(t, nullptr);
  EXPECT_GE(tw_.log().Errors(), 1);
  EXPECT_EQ(t->heightfield().columns, 9);
}

TEST_F(TerrainHeightmap, TwoGroundsOfOneFileEachStandWhereTheirEntityIs) {
  // The loaded field serves one ground in place; a second ground of the same file must not move
  // the first one's.
  std::string error;
  ASSERT_TRUE(wk::WriteTerrainFile(dir_.File("ground.terrain"), Small(), &error)) << error;
  tw_.Load(R"({"entities": [
      {"name": "East", "layer": 12, "position": [10, 1, 0],
       "components": [{"type": "TerrainCollider", "heightmap": "ground.terrain"}]},
      {"name": "West", "layer": 12, "position": [-30, 5, 0],
       "components": [{"type": "TerrainCollider", "heightmap": "ground.terrain"}]}]})");
  const auto* east = physics_test::Get<wk::TerrainCollider>(tw_, "East");
  const auto* west = physics_test::Get<wk::TerrainCollider>(tw_, "West");
  ASSERT_TRUE(east && west);
  const Heightfield& e = east->heightfield();
  const Heightfield& w = west->heightfield();
  EXPECT_NE(&e, &w);
  // The heights are equal although the entities stand at y = 1 and y = 5, so the placement must be
  // kept apart from the height values.
  EXPECT_EQ(e.heights, w.heights);
  // East is asked again after West has been built; had the two shared one placement, East would
  // now answer for West's position.
  EXPECT_NEAR(east->heightfield().HeightAt(10, 1), 1 + 4.25f, 2e-3);
  EXPECT_NEAR(west->heightfield().HeightAt(-30, 1), 5 + 4.25f, 2e-3);
  tw_.Frames(1);
  for (float x : {10.0f, -30.0f}) {
    wk::RaycastHit hit;
    ASSERT_TRUE(wk::Physics::Raycast({x, 50, 1}, {0, -1, 0}, hit, 100)) << x;
    EXPECT_NEAR(hit.point.y, (x > 0 ? 1 : 5) + 4.25f, 2e-3) << x;
  }
  EXPECT_EQ(tw_.log().Errors(), 0);
}

TEST_F(TerrainHeightmap, HeightsHeldByThePhysicsStayAsTheyWereWhenTheGroundIsRebuilt) {
  tw_.Load(R"({"entities": [{"name": "Ground", "layer": 12,
      "components": [{"type": "TerrainCollider", "columns": 3, "rows": 3, "cell_size": 1,
                      "heights": [0, 0, 0, 0, 2, 0, 0, 0, 0]}]}]})");
  wk::TerrainCollider* t = physics_test::Get<wk::TerrainCollider>(tw_, "Ground");
  ASSERT_NE(t, nullptr);
  tw_.Frames(1);
  // Holding the shared pointer keeps the old field alive through the rebuild, as a physics shape
  // still reading it would need.
  const std::shared_ptr<const Heightfield> held = t->shared_heightfield();
  EXPECT_EQ(held.get(), &t->heightfield());
  t->heights = {0, 0, 0, 0, 7, 0, 0, 0, 0};
  // The rebuild must make a new field instead of writing into the old one: index 4 is the centre
  // point at (0, 0), which becomes 7 in the new field and stays 2 in the held one.
  t->RebuildShape();
  EXPECT_FLOAT_EQ(t->heightfield().HeightAt(0, 0), 7);
  EXPECT_FLOAT_EQ(held->HeightAt(0, 0), 2);
  EXPECT_NE(held.get(), &t->heightfield());
}

}  // namespace
