// The ground keeper: bodies that fall out of the world come back onto its ground, once, at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "platform/physics/GroundKeeper.h"

namespace {

using wk::GroundKeeper;
using wk::Vec3;

// 11 × 11 points of 2 m from (-10, 0, -10): a slope rising 0.5 m per metre along x (ground at
// x = 0 is at 5).
wk::Heightfield Slope() {
  // Eleven points 2 m apart span 20 m, so the field runs from -10 to 10 in x and z. Column c lies
  // at x = -10 + 2c and has height c, which makes the ground (x + 10) / 2 high: 2 at x = -6, 9 at
  // x = 8.
  wk::Heightfield f;
  f.columns = f.rows = 11;
  f.cell_size = 2;
  f.origin = {-10, 0, -10};
  // Heights are stored row by row, with the column running fastest. The rows are alike, so the
  // ground does not change along z.
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 11; ++c) f.heights.push_back(float(c));
  return f;
}

struct KeepCase {
  const char* what;
  Vec3 at;
  bool put_back;
  Vec3 to;  // when put back
};

class PutBack : public ::testing::TestWithParam<KeepCase> {};

TEST_P(PutBack, OnlyWhatHasFallenOutOfTheWorld) {
  const KeepCase& c = GetParam();
  const wk::Heightfield f = Slope();
  // The keeper's decision is a static function of the fields and a position, so this table needs
  // no world, body or step.
  const auto back = GroundKeeper::PutBack({&f}, c.at);
  // Asserted, not expected: the lines below read the returned position, and that must not happen
  // when the answer is of the wrong kind.
  ASSERT_EQ(back.has_value(), c.put_back) << c.what;
  if (!back) return;
  EXPECT_NEAR(back->x, c.to.x, 1e-4) << c.what;
  EXPECT_NEAR(back->y, c.to.y, 1e-4) << c.what;
  EXPECT_NEAR(back->z, c.to.z, 1e-4) << c.what;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLift = GroundKeeper::kLift;

// The ground at x = 0 is 5 high: 1.5 m below it is left alone, 2.5 m below is put back, so the
// tolerated depth lies between the two. A position off the field returns 2 m inside the edge, not
// on it: x = 14 becomes 8, where the ground is 9. Without a usable x and z the body goes to the
// middle of the field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutBack,
    ::testing::Values(KeepCase{"standing on the ground", {0, 5, 0}, false, {}},
                      KeepCase{"flying high", {0, 300, 0}, false, {}},
                      KeepCase{"sunk a little (a step, a slope)", {0, 3.5f, 0}, false, {}},
                      KeepCase{"through the ground", {0, 2.5f, 3}, true, {0, 5 + kLift, 3}},
                      KeepCase{"far below", {-6, -3000, 4}, true, {-6, 2 + kLift, 4}},
                      KeepCase{"beside the edge, above it", {14, 11, 0}, false, {}},
                      KeepCase{"off the edge, falling", {14, -40, 0}, true, {8, 9 + kLift, 0}},
                      KeepCase{"off a corner", {-50, -40, -50}, true, {-8, 1 + kLift, -8}},
                      KeepCase{"no position at all", {kNaN, kNaN, kNaN}, true, {0, 5 + kLift, 0}},
                      KeepCase{"no height", {0, kNaN, 0}, true, {0, 5 + kLift, 0}}),
    [](const auto& info) { return std::to_string(info.index); });

// With no field there is no ground to return to, so even a body 5000 m down gets no answer.
TEST(GroundKeeper, KeepsNothingWithoutATerrain) {
  EXPECT_FALSE(GroundKeeper::PutBack({}, {0, -5000, 0}).has_value());
}

class Keeper : public ::testing::Test {
 protected:
  void SetUp() override { physics_test::RegisterTestTypes(); }
};

TEST_F(Keeper, PutsAFallenBodyBackOnTheGroundAtRestWithOneLine) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Ground", "layer": 12, "components": [{"type": "TerrainCollider", "columns": 33,
        "rows": 33, "cell_size": 2, "seed": 4, "amplitude": 3, "flat_radius": 0}]},
      {"name": "Ball", "position": [5, -30, 7], "components": [{"type": "Rigidbody"},
        {"type": "SphereCollider", "radius": 0.5}]},
      {"name": "Lift", "position": [-5, -30, 7], "components": [{"type": "Rigidbody",
        "is_kinematic": true}, {"type": "SphereCollider", "radius": 0.5}]}]})");
  wk::Entity* ball = tw.Find("Ball");
  const wk::Heightfield& ground =
      physics_test::Get<wk::TerrainCollider>(tw, "Ground")->heightfield();
  // The sideways speed matters: a body put back with its velocity kept would drift from x = 5 and
  // fail the checks below.
  ball->GetComponent<wk::Rigidbody>()->set_velocity({3, -20, 0});
  tw.Frames(3);
  const Vec3 p = ball->transform().position();
  EXPECT_NEAR(p.x, 5, 0.1f);
  EXPECT_NEAR(p.z, 7, 0.1f);
  EXPECT_GT(p.y, ground.HeightAt(5, 7));
  EXPECT_LT(p.y, ground.HeightAt(5, 7) + 1);
  // The logged place is where the body had got to, already moved from (5, -30) by its velocity.
  // The text stops before the new height, which depends on the generated hills.
  EXPECT_EQ(tw.log().Count("\"Ball\" fell below the ground at (5.1, -30.4, 7.0); put back on the "
                           "ground at (5.1, "),
            1);
  // At rest where it was put: it settles on the ground and stays.
  tw.Advance(2);
  // The ball's centre rests one radius, 0.5 m, above the ground.
  EXPECT_NEAR(ball->transform().position().y, ground.HeightAt(5, 7) + 0.5f, 0.1f);
  EXPECT_EQ(tw.log().Count("fell below the ground"), 1);
  // Code moves kinematic bodies; the keeper leaves them where code put them.
  EXPECT_NEAR(tw.Find("Lift")->transform().position().y, -30, 1e-4);
}

TEST_F(Keeper, ASleepingBodyIsPutBackWhenTheGroundRisesAboveIt) {
  TestWorld tw;
  // The ball's underside starts 0.1 m above flat ground (0.6 less its radius 0.5), so it drops a
  // little and can fall asleep.
  tw.Load(R"({"entities": [
      {"name": "Ground", "layer": 12, "components": [{"type": "TerrainCollider", "columns": 3,
        "rows": 3, "cell_size": 10, "heights": [0, 0, 0, 0, 0, 0, 0, 0, 0]}]},
      {"name": "Ball", "position": [1, 0.6, 2], "components": [{"type": "Rigidbody"},
        {"type": "SphereCollider", "radius": 0.5}]}]})");
  auto* ball = physics_test::Get<wk::Rigidbody>(tw, "Ball");
  tw.Advance(4);
  // If the ball were still awake, the rest would not show that sleeping bodies are looked after
  // too.
  ASSERT_TRUE(ball->IsSleeping());
  // The ground is raised 5 m under the sleeping ball: it is now buried, and must come back up.
  auto* ground = physics_test::Get<wk::TerrainCollider>(tw, "Ground");
  // Nine values for 3 × 3 points. The ball's centre is near 0.5, so it ends about 4.5 m deep, well
  // past what the keeper tolerates as sunk a little.
  ground->heights.assign(9, 5.0f);
  ground->RebuildShape();
  tw.Frames(2);
  EXPECT_EQ(tw.log().Count("\"Ball\" fell below the ground"), 1);
  EXPECT_GT(ball->transform().position().y, 5.0f);
}

}  // namespace
