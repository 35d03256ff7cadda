// The autopilot's fight-or-flight sums on the numbers of the shipped game: a young player (80
// health, bites of 23 every 1.25 s, 5 healed a second) against a lion (120 health, 19 through the
// armor every 1.4 s, 7.5 m/s against the player's 8), a boar, a second lion, a herd.
#include <gtest/gtest.h>

#include <string>

#include "autopilot/FightOdds.h"

using autopilot::Answer;
using autopilot::FoeSide;
using autopilot::PlayerSide;

namespace {

PlayerSide Young(float health = 80, float energy = 200) {
  PlayerSide p;
  p.health = health;
  p.reserve = 12;
  p.regen = 5;
  p.bite = 23;
  p.bite_every = 1.25f;
  p.energy = energy;
  p.speed = 8;
  p.turn_rate = 98;
  return p;
}

FoeSide Lion(float distance = 12, float hp = 120) {
  FoeSide f;
  f.hp = hp;
  f.hit = 19;
  f.hit_every = 1.4f;
  f.speed = 7.5f;
  f.reach = 2.6f;
  f.distance = distance;
  return f;
}

FoeSide Boar(float distance = 10) {
  FoeSide f;
  f.hp = 70;
  f.hit = 13;
  f.hit_every = 1.2f;
  f.speed = 6.5f;
  f.reach = 1.9f;
  f.distance = distance;
  return f;
}

struct WinCase {
  std::string name;
  PlayerSide p;
  FoeSide f;
  float caution;
  bool winnable;
};

class WinnableTest : public ::testing::TestWithParam<WinCase> {};

TEST_P(WinnableTest, LeavesTheReserveAndTheEnergyForItsBites) {
  const WinCase& c = GetParam();
  EXPECT_EQ(autopilot::Winnable(c.p, c.f, c.caution), c.winnable)
      << "loss " << autopilot::FightLoss(c.p, c.f, c.caution) << " over "
      << autopilot::FightSeconds(c.p, c.f) << " s";
}

FoeSide WithPack(FoeSide f, float dps) {
  f.pack_dps = dps;
  return f;
}
FoeSide WithHerd(FoeSide f, float dps) {
  f.herd_dps = dps;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinnableTest,
    ::testing::Values(WinCase{"LionTakenAsItIs", Young(), Lion(), 1, true},
                      WinCase{"LionWithAMargin", Young(), Lion(), autopilot::kCloseSpeedCaution,
                              false},
                      WinCase{"TwoLions", Young(), WithPack(Lion(), 19 / 1.4f), 1, false},
                      WinCase{"LionBesideAHerd", Young(), WithHerd(Lion(), 30),
                              autopilot::kCloseSpeedCaution, true},
                      WinCase{"TooTiredForSixBites", Young(80, 25), Lion(), 1, false},
                      WinCase{"NearlyDeadLionButNoHealthToSpare", Young(11), Lion(2, 5), 1, false},
                      WinCase{"Boar", Young(), Boar(), 1, true}),
    [](const auto& info) { return info.param.name; });

TEST(FightOdds, TheHerdShortensTheFightAndTheBitesTaken) {
  const FoeSide alone = Lion(), herd = WithHerd(Lion(), 20);
  EXPECT_LT(autopilot::FightSeconds(Young(), herd), autopilot::FightSeconds(Young(), alone));
  EXPECT_LT(autopilot::FightLoss(Young(), herd), autopilot::FightLoss(Young(), alone));
}

struct FlightCase {
  std::string name;
  FoeSide f;
  float turn_deg;
  float least;  // the loss is at least this
  float most;   // and at most this; -1 for both: no flight gets clear
};

class FlightLossTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(FlightLossTest, CountsTheBitesOfTurningAway) {
  const FlightCase& c = GetParam();
  const float loss = autopilot::FlightLoss(Young(), c.f, c.turn_deg);
  EXPECT_GE(loss, c.least);
  EXPECT_LE(loss, c.most);
}

FoeSide Fast(FoeSide f, float speed) {
  f.speed = speed;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlightLossTest,
    ::testing::Values(
        // Behind the player: it runs on and gets clear.
        FlightCase{"LionBehind", Lion(6), 0, 0, 0},
        // Ahead, far enough to turn round before it arrives.
        FlightCase{"LionFarAhead", Lion(30), 180, 0, 0},
        // Ahead as it turns on: the player turns round on the spot and the lion arrives first.
        FlightCase{"LionAhead", Lion(14), 180, 19, 38},
        FlightCase{"LionAtTheJaws", Lion(2), 180, 38, 57},
        // Off to the side the turn is short.
        FlightCase{"LionBeside", Lion(10), 90, 0, 0},
        // As fast as the player: no flight ever gets clear.
        FlightCase{"AsFast", Fast(Lion(30), 8), 0, -1, -1},
        FlightCase{"Faster", Fast(Lion(30), 9), 0, -1, -1}),
    [](const auto& info) { return info.param.name; });

struct ChooseCase {
  std::string name;
  PlayerSide p;
  FoeSide f;
  bool begun;
  float turn_deg;
  Answer answer;
};

class ChooseTest : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseTest, FightsOrRuns) {
  const ChooseCase& c = GetParam();
  EXPECT_EQ(autopilot::Choose(c.p, c.f, c.begun, c.turn_deg), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseTest,
    ::testing::Values(
        // A lion coming from behind: the flight is clean, the fight is close; run.
        ChooseCase{"LionBehindRuns", Young(), Lion(12), false, 20, Answer::Flee},
        // A lion ahead: turning round it arrives anyway; a fight it wins beats a flight
        // bitten from the start.
        ChooseCase{"LionAheadFights", Young(85), Lion(14), false, 180, Answer::Fight},
        // Two lions: no fight to win; run.
        ChooseCase{"TwoLionsAheadRun", Young(85), WithPack(Lion(14), 19 / 1.4f), false, 180,
                   Answer::Flee},
        // At the end of a fight the lion has one bite left in it: finish it.
        ChooseCase{"FinishesANearlyDeadLion", Young(11), Lion(2, 5), true, 180, Answer::Fight},
        // Early in a fight that goes badly: run while there is health for the flight.
        ChooseCase{"LeavesAFightGoingBadly", Young(29), Lion(2, 120), true, 180, Answer::Flee},
        // The same lion nearly dead, before the fight began: nothing left to spare, so run.
        ChooseCase{"NoFightBegunWithoutHealth", Young(11), Lion(10, 5), false, 0, Answer::Flee},
        // What cannot be outrun is fought.
        ChooseCase{"CannotBeOutrun", Young(20), Fast(Lion(10), 8), false, 0, Answer::Fight},
        ChooseCase{"Boar", Young(), Boar(), false, 0, Answer::Fight},
        ChooseCase{"BoarWhenWeak", Young(20), Boar(), false, 0, Answer::Flee}),
    [](const auto& info) { return info.param.name; });

}  // namespace
