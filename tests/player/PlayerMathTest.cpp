/*
 * Pins the rounding, clamps and edges of the player formulas with fixed inputs, without a scene or
 * a clock. Damage goes through two chained calls, armor level to percent and percent to damage,
 * and a motion speed feeds both the step pitch and the animation speed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "player/PlayerMath.h"

namespace pm = player_math;

// Levels count from 1, hence the shifted index. Ten times the level gives only about six times the
// percentage.
TEST(PlayerMath, ArmorPercentPerLevel) {
  const int expected[] = {6, 11, 15, 19, 23, 26, 30, 32, 35, 38};
  for (int level = 1; level <= 10; ++level)
    EXPECT_EQ(pm::ArmorPercent(level), expected[level - 1]) << "level " << level;
}

struct HitCase {
  int armor_level;
  int dmg;
  int dealt;
};

class ReducedDamageTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(ReducedDamageTest, ThroughArmor) {
  const HitCase c = GetParam();
  EXPECT_EQ(pm::ReducedDamage(c.dmg, pm::ArmorPercent(c.armor_level)), c.dealt);
}

INSTANTIATE_TEST_SUITE_P(Table, ReducedDamageTest,
                         ::testing::Values(HitCase{1, 5, 5},      // 4.7 rounds up
                                           HitCase{1, 75, 70},    // 70.5 goes to the even 70
                                           HitCase{1, 100, 94},   //
                                           HitCase{10, 100, 62},  //
                                           HitCase{10, 5, 3},     // 3.1
                                           HitCase{1, 0, 0}));

TEST(PlayerMath, MotionSpeedAndItsReadings) {
  // Half stick forward at base 10.
  float s = pm::MotionSpeed(0.5f, 10, 3, 1);
  EXPECT_FLOAT_EQ(s, 5);
  EXPECT_FLOAT_EQ(pm::StepPitch(s, 10), 0.75f);
  EXPECT_FLOAT_EQ(pm::AnimSpeed(s, 10), 0.6f);
  // Full stick back: backward speed, both readings at their lower clamp.
  s = pm::MotionSpeed(-1, 10, 3, 1);
  EXPECT_FLOAT_EQ(s, -3);
  EXPECT_FLOAT_EQ(pm::StepPitch(s, 10), 0.1f);
  EXPECT_FLOAT_EQ(pm::AnimSpeed(s, 10), 0.3f);
  // The multiplier only acts forward; the upper clamps hold.
  EXPECT_FLOAT_EQ(pm::MotionSpeed(1, 10, 3, 3), 30);
  EXPECT_FLOAT_EQ(pm::MotionSpeed(-1, 10, 3, 3), -3);
  // At half speed the readings were 0.75 and 0.6; in proportion, three times the base speed would
  // give 4.5 and 3.6, so both are cut to 2.
  EXPECT_FLOAT_EQ(pm::StepPitch(30, 10), 2);
  EXPECT_FLOAT_EQ(pm::AnimSpeed(30, 10), 2);
  EXPECT_FLOAT_EQ(pm::MotionSpeed(0, 10, 3, 1), 0);
}

// The zone ends at 0.5 but only 0.3 is subtracted, so turning starts with a jump: 0.5 gives 0,
// while 0.5001 gives about (0.5 - 0.3) * 100 = 20 degrees. The sign follows the stick: -1 gives
// -70.
TEST(PlayerMath, TurnHasADeadZoneAndAJumpAtItsEdge) {
  const float rate = 100, dt = 1;
  EXPECT_FLOAT_EQ(pm::TurnDegrees(0.5f, rate, dt), 0);
  EXPECT_FLOAT_EQ(pm::TurnDegrees(-0.5f, rate, dt), 0);
  EXPECT_FLOAT_EQ(pm::TurnDegrees(0.3f, rate, dt), 0);
  EXPECT_NEAR(pm::TurnDegrees(0.6f, rate, dt), 30, 1e-4);
  EXPECT_NEAR(pm::TurnDegrees(0.5001f, rate, dt), 20, 0.1);
  EXPECT_NEAR(pm::TurnDegrees(-1, rate, dt), -70, 1e-4);
  EXPECT_NEAR(pm::TurnDegrees(1, rate, 0.5f), 35, 1e-4);
}

// Both sides of each step are listed. Levels outside 1 to 21 return -1, which means no scale and
// must not be applied as one.
TEST(PlayerMath, GrowthScaleSteps) {
  struct {
    int level;
    float scale;
  } cases[] = {{1, 0.5f},  {6, 0.5f},   {7, 0.75f}, {13, 0.75f}, {14, 1.0f},
               {20, 1.0f}, {21, 1.25f}, {22, -1},   {0, -1}};
  for (auto c : cases) EXPECT_FLOAT_EQ(pm::GrowthScale(c.level), c.scale) << c.level;
}

struct StepCase {
  const char* what;
  float from, next, ground, length;
  std::optional<float> want;
};

// An accepted step returns the higher of next and ground; nullopt refuses the move. The rise
// counts from the old height, not from next: in the sunk case 0.12 - 0.02 = 0.10 passes, though
// 0.22 above next would be too steep.
class StepUpTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepUpTest, OntoGroundWithinReachAndNotIntoCliffs) {
  const StepCase& c = GetParam();
  EXPECT_EQ(player_math::StepUp(c.from, c.next, c.ground, c.length), c.want) << c.what;
}

// Cases are named by index because gtest names cannot hold the spaces in what; that text goes into
// the failure message.
INSTANTIATE_TEST_SUITE_P(
    Table, StepUpTest,
    ::testing::Values(StepCase{"level ground", 0, 0, 0, 0.13f, 0.0f},
                      StepCase{"in the air", 1, 1, 0.2f, 0.13f, 1.0f},
                      StepCase{"downhill", 0, 0, -0.1f, 0.13f, 0.0f},
                      StepCase{"a gentle slope", 0, 0, 0.1f, 0.13f, 0.1f},
                      StepCase{"45 degrees and a bit", 0, 0, 0.17f, 0.13f, 0.17f},
                      StepCase{"steeper: not taken", 0, 0, 0.19f, 0.13f, std::nullopt},
                      StepCase{"a cliff", 0, 0, 5, 0.13f, std::nullopt},
                      StepCase{"sunk a little into a slope", 0.02f, -0.1f, 0.12f, 0.13f, 0.12f},
                      StepCase{"jumping past a ledge", 2, 2, 1, 0.13f, 2.0f}),
    [](const auto& info) { return std::to_string(info.index); });
