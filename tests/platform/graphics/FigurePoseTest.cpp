/*
 * Checks how a figure's motion becomes a pose and how the pose becomes matrices. State and part
 * names are first mapped to actions and part kinds; then a motion made of a state, a clip time and
 * movement is turned into amounts such as swing, lunge and fall, and the matrices built from them
 * are applied to points whose final place is known. Most checks compare directions, bounds and
 * symmetries, which leaves the exact curves free to change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/FigurePose.h"

namespace {

using wk::FigureAction;
using wk::PartKind;

struct ActionCase {
  const char* state;
  FigureAction action;
  // gtest finds this by argument lookup when it prints a parameter. Without it, the case would
  // show up as raw bytes that include a pointer.
  friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << '"' << c.state << '"'; }
};

class StateNames : public testing::TestWithParam<ActionCase> {};

TEST_P(StateNames, PickTheAction) {
  EXPECT_EQ(wk::FigureActionOf(GetParam().state), GetParam().action) << GetParam().state;
}

// Names need not match whole words: "WalkFast" still walks and "Attack1" still attacks. The empty
// name falls back to Idle.
INSTANTIATE_TEST_SUITE_P(
    All, StateNames,
    testing::Values(
        ActionCase{"Idle", FigureAction::Idle}, ActionCase{"Walk", FigureAction::Walk},
        ActionCase{"Run", FigureAction::Run}, ActionCase{"WalkFast", FigureAction::Walk},
        ActionCase{"Attack1", FigureAction::Attack}, ActionCase{"Attack", FigureAction::Attack},
        ActionCase{"Hit", FigureAction::Hit}, ActionCase{"Eat", FigureAction::Eat},
        ActionCase{"Drink", FigureAction::Eat}, ActionCase{"Sleep", FigureAction::Sleep},
        ActionCase{"Death", FigureAction::Death}, ActionCase{"Dead", FigureAction::Death},
        // Dying wins over whatever else the name says.
        ActionCase{"RunDeath", FigureAction::Death}, ActionCase{"", FigureAction::Idle},
        ActionCase{"Jump", FigureAction::Jump}));

TEST(PartNames, CoverPairsAndNumberedCopies) {
  EXPECT_EQ(wk::PartKindOf("body"), PartKind::Body);
  EXPECT_EQ(wk::PartKindOf("leg_fl"), PartKind::LegFrontLeft);
  EXPECT_EQ(wk::PartKindOf("leg_br"), PartKind::LegBackRight);
  EXPECT_EQ(wk::PartKindOf("ear_l"), PartKind::Ear);
  // A trailing number marks a copy and does not change the kind.
  EXPECT_EQ(wk::PartKindOf("horn2"), PartKind::Horn);
  EXPECT_EQ(wk::PartKindOf("snout"), PartKind::Nose);
  EXPECT_EQ(wk::PartKindOf("tusk"), PartKind::Tusk);
  // An unknown or empty name is not an error; it becomes Other.
  EXPECT_EQ(wk::PartKindOf("ground"), PartKind::Other);
  EXPECT_EQ(wk::PartKindOf(""), PartKind::Other);
  EXPECT_TRUE(wk::RidesOnHead(PartKind::Horn));
  EXPECT_FALSE(wk::RidesOnHead(PartKind::Tail));
}

wk::FigureMotion Animated(std::string_view state, float nt, bool loop = true) {
  wk::FigureMotion m;
  m.has_animator = true;
  m.state = state;
  m.normalized_time = nt;
  m.loop = loop;
  return m;
}

// The centre is 0.25 up and the leg 0.5 tall, so at rest the foot stands at y = 0 and the hip is
// at y = 0.5.
const wk::Vec3 kLegOffset{0.15f, 0.25f, 0.35f};
const wk::Vec3 kLegSize{0.12f, 0.5f, 0.12f};

// Where the foot of a leg ends up: the bottom of the leg shape, posed.
wk::Vec3 Foot(const wk::FigurePose& p, PartKind leg) {
  const glm::mat4 m =
      wk::FigurePartMatrix(p, wk::FigureMetrics{}, leg, kLegOffset, wk::Identity(), kLegSize);
  // The matrix takes points already placed in the resting figure, not relative to the leg's
  // centre, so the offset is added before multiplying. The w of 1 lets the translation apply.
  return wk::Vec3(m * wk::Vec4(kLegOffset - wk::Vec3(0, 0.5f * kLegSize.y, 0), 1));
}

TEST(Gait, DiagonalLegsSwingTogetherAndOppositeToTheOthers) {
  const wk::FigurePose p = wk::ComputeFigurePose(Animated("Walk", 0.25f));
  const float fl = Foot(p, PartKind::LegFrontLeft).z - kLegOffset.z;
  const float br = Foot(p, PartKind::LegBackRight).z - kLegOffset.z;
  const float fr = Foot(p, PartKind::LegFrontRight).z - kLegOffset.z;
  // Without this check the two comparisons below would also pass for legs that do not move at all.
  EXPECT_GT(std::abs(fl), 0.05f);
  EXPECT_NEAR(fl, br, 1e-5f);
  EXPECT_NEAR(fl, -fr, 1e-5f);
  // The hip stays where it is: the leg turns about its top.
  const glm::mat4 m = wk::FigurePartMatrix(p, wk::FigureMetrics{}, PartKind::LegFrontLeft,
                                           kLegOffset, wk::Identity(), kLegSize);
  const wk::Vec3 hip = kLegOffset + wk::Vec3(0, 0.5f * kLegSize.y, 0);
  const wk::Vec3 moved = wk::Vec3(m * wk::Vec4(hip, 1));
  EXPECT_NEAR(glm::length(moved - hip), 0.0f, 1e-5f);
}

TEST(Gait, RunSwingsWiderThanWalk) {
  const float walk = wk::ComputeFigurePose(Animated("Walk", 0.25f)).leg_swing;
  const float run = wk::ComputeFigurePose(Animated("Run", 0.25f)).leg_swing;
  EXPECT_GT(run, walk);
}

TEST(Gait, MovingWithoutAWalkingStateStillWalks) {
  wk::FigureMotion m;  // no animator at all
  m.ground_speed = 2;
  m.distance = 0.35f;
  EXPECT_GT(wk::ComputeFigurePose(m).leg_swing, 0);
  // Only the speed changes; the distance already covered stays, and it must not keep the legs
  // swinging by itself.
  m.ground_speed = 0;
  EXPECT_EQ(wk::ComputeFigurePose(m).leg_swing, 0);
}

TEST(Frozen, ADisabledAnimatorHoldsItsPoseWhateverTheMovement) {
  wk::FigureMotion m = Animated("Idle", 0.4f);
  m.animator_enabled = false;
  m.ground_speed = 3;
  m.distance = 1.0f;
  const wk::FigurePose a = wk::ComputeFigurePose(m);
  m.distance = 2.5f;  // the body slides on; the pose must not walk
  EXPECT_EQ(wk::ComputeFigurePose(m), a);
  // Equal poses alone could mean that both were held in mid-stride; the zero swing rules that out.
  EXPECT_EQ(a.leg_swing, 0);
}

TEST(Attack, LungesForwardMidClipAndSettles) {
  // Start and end must both be near zero, so the figure does not jump when the clip begins or
  // gives way to another. The 0.42 in between is a time close to the peak.
  const float start = wk::ComputeFigurePose(Animated("Attack", 0.0f, false)).lunge;
  const float mid = wk::ComputeFigurePose(Animated("Attack", 0.42f, false)).lunge;
  const float end = wk::ComputeFigurePose(Animated("Attack", 1.0f, false)).lunge;
  EXPECT_NEAR(start, 0, 1e-4f);
  EXPECT_GT(mid, 0.9f);
  EXPECT_NEAR(end, 0, 1e-4f);
  const wk::FigurePose p = wk::ComputeFigurePose(Animated("Attack", 0.42f, false));
  const glm::mat4 root = wk::FigureRootMatrix(p, wk::FigureMetrics{});
  // glm stores matrices by column, so root[3] is the translation and its z is the forward shift.
  EXPECT_GT(root[3].z, 0.1f);  // the whole figure thrusts toward its forward
}

TEST(Death, FallsOntoItsSideAndLiesOnTheGround) {
  wk::FigureMetrics f;
  f.body_height = 0.6f;
  f.half_width = 0.25f;
  const wk::FigurePose early = wk::ComputeFigurePose(Animated("Death", 0.05f, false));
  // Looping is off, so 1.0 means the end of the clip; wrapped around, it would be time 0 and the
  // figure would stand again.
  const wk::FigurePose late = wk::ComputeFigurePose(Animated("Death", 1.0f, false));
  EXPECT_LT(early.fall, 0.2f);
  EXPECT_FLOAT_EQ(late.fall, 1.0f);
  const glm::mat4 root = wk::FigureRootMatrix(late, f);
  // The body's up axis now lies flat, and its centre rests at its half width above the ground.
  const wk::Vec3 up = wk::Vec3(root * wk::Vec4(0, 1, 0, 0));
  EXPECT_NEAR(up.y, 0.0f, 1e-4f);
  // A w of 1 makes this a point that is moved as well as turned, unlike the direction above with
  // its w of 0. The centre comes down from 0.6 to 0.25.
  const wk::Vec3 centre = wk::Vec3(root * wk::Vec4(0, f.body_height, 0, 1));
  EXPECT_NEAR(centre.y, f.half_width, 1e-4f);
}

TEST(Sleep, LiesDownWithLegsTucked) {
  // A time of 2.0 is two full rounds of the looping clip. The figure must still lie flat and not
  // start lying down anew each round.
  const wk::FigurePose p = wk::ComputeFigurePose(Animated("Sleep", 2.0f));
  EXPECT_FLOAT_EQ(p.lie, 1.0f);
  EXPECT_FLOAT_EQ(p.leg_fold, 1.0f);
  wk::FigureMetrics f;
  const glm::mat4 root = wk::FigureRootMatrix(p, f);
  // The root has to sink by more than half a leg, since folded legs no longer hold the body up.
  EXPECT_LT(root[3].y, -0.5f * f.leg_length);
}

TEST(Blend, HalfwayMixesTheAmounts) {
  wk::FigureMotion m = Animated("Idle", 0.5f);
  m.next_state = "Death";
  m.next_normalized_time = 1.0f;
  m.blend = 0.5f;
  // Idle contributes a fall of 0 and the finished Death a fall of 1, so an even blend gives 0.5 *
  // 0 + 0.5 * 1 = 0.5.
  EXPECT_NEAR(wk::ComputeFigurePose(m).fall, 0.5f, 1e-5f);
}

TEST(BadInput, NaNTimesGiveTheRestPose) {
  const wk::FigurePose p = wk::ComputeFigurePose(Animated("Walk", std::nanf("")));
  // NaN spreads through arithmetic and makes ordinary comparisons false, so one bad time could
  // otherwise reach the matrices of the whole figure.
  EXPECT_TRUE(std::isfinite(p.leg_swing));
  EXPECT_TRUE(std::isfinite(p.gait_phase));
}

}  // namespace
