#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerController.h"
#include "player/PlayerMath.h"
#include "support/TestWorld.h"

namespace {

// The game's player on a terrain that is flat for z < 0 and rises at a fixed slope toward +z
// from z = 0: a hillside it may climb, or one too steep for it.
struct SlopeCase {
  const char* what;
  float per_metre;
  bool climbable;
};

class SlopeTest : public ::testing::TestWithParam<SlopeCase> {
 protected:
  static constexpr int kColumns = 21, kRows = 81;  // 1 m cells: x −10..10, z −40..40
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    for (StatType s : kAllStats) StaticData::StatLevels[s] = 1;
    wk::Input::Reset();
    std::ostringstream heights;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        heights << (r || c ? "," : "") << Rise(float(r - kRows / 2));
    tw.Load(R"({"entities":[
      {"name":"Ground","layer":12,"components":[{"type":"TerrainCollider","columns":21,
        "rows":81,"cell_size":1,"heights":[)" +
            heights.str() + R"(]}]},
      {"name":"Player","template":"player"}]})");
    wk::Entity* e = tw.Find("Player");
    ASSERT_NE(e, nullptr) << ::testing::PrintToString(tw.log().Lines());
    player = e->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    player->Init();
  }
  void TearDown() override { wk::Input::Reset(); }
  float Rise(float z) const { return z > 0 ? z * GetParam().per_metre : 0; }
  // Puts the player at rest on the ground at z, facing uphill, and lets it settle.
  void StandAt(float z) {
    player->transform().set_position({0, Rise(z) + 0.05f, z});
    player->rb()->set_velocity({0, 0, 0});
    tw.Advance(0.5);
  }
  // On the slope, neither sunk into it nor in the air: the capsule lies along the body, so
  // facing uphill its front end rests on the slope and the feet stand above the ground under
  // them (0.85 m at 45 degrees).
  void ExpectOnTheSlope(const char* what) {
    const wk::Vec3 p = player->position();
    EXPECT_GT(p.y, Rise(p.z) - 0.05f) << what;
    EXPECT_LT(p.y, Rise(p.z) + 1.0f) << what;
  }
  TestWorld tw;
  PlayerController* player = nullptr;
};

TEST_P(SlopeTest, StandingOnItHoldsOnlyWhereItMayClimb) {
  const SlopeCase& c = GetParam();
  StandAt(6);
  const wk::Vec3 rest = player->position();
  tw.Advance(5);
  const float slid = rest.z - player->position().z;
  if (c.climbable) {
    EXPECT_LT(std::fabs(slid), 0.1f) << c.what;
    ExpectOnTheSlope(c.what);
  } else {
    EXPECT_GT(slid, 1.0f) << c.what << ": too steep to stand on, it slides down";
  }
}

TEST_P(SlopeTest, WalkingUpClimbsAtWalkingSpeedOnlyWhereItMayClimb) {
  const SlopeCase& c = GetParam();
  StandAt(-4);
  wk::Input::InjectAxis("Vertical", 1);
  tw.Advance(3);
  const float z = player->position().z;
  if (c.climbable) {
    // base_speed 8 along the ground's horizontal: 24 m in 3 s, the first 4 on the flat.
    EXPECT_GT(z, 20 - 0.1f * 24) << c.what;
    ExpectOnTheSlope(c.what);
  } else {
    EXPECT_LT(z, 1.0f) << c.what << ": it stops at the foot of the slope";
  }
  // Let go of the stick on the hillside: a climbable one keeps it where it stopped.
  wk::Input::InjectAxis("Vertical", 0);
  tw.Advance(0.2);
  const float stopped = player->position().z;
  tw.Advance(3);
  if (c.climbable) {
    EXPECT_NEAR(player->position().z, stopped, 0.1f) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SlopeTest,
                         ::testing::Values(SlopeCase{"gentle, friction holds", 0.2f, true},
                                           SlopeCase{"steep but climbable", 0.6f, true},
                                           SlopeCase{"45 degrees", 0.95f, true},
                                           SlopeCase{"too steep", 1.6f, false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(SlopeMath, RisePerMetreAndWhereTheBodyIsHeld) {
  EXPECT_FLOAT_EQ(player_math::SlopePerMetre(1), 0);
  EXPECT_NEAR(player_math::SlopePerMetre(std::sqrt(0.5f)), 1, 1e-5f);
  EXPECT_TRUE(std::isinf(player_math::SlopePerMetre(0)));
  EXPECT_FALSE(player_math::HeldOnSlope(0.2f));  // friction holds it alone
  EXPECT_TRUE(player_math::HeldOnSlope(0.5f));   // would slide back
  EXPECT_TRUE(player_math::HeldOnSlope(1.0f));   // the steepest it climbs
  EXPECT_FALSE(player_math::HeldOnSlope(1.2f));  // too steep: it slides down
}

}  // namespace
