// How closely animals are kept up to date by their distance from the player and the camera's
// view: the rule itself, and far animals in the shipped game scene. (This file is the test
// program's one counting allocator.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animals/AnimalPace.h"
#include "animals/BotController.h"
#include "animals/PropMap.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace {

struct PaceCase {
  float distance;
  bool in_view;
  int level;
};

class PaceLevels : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceLevels, FollowTheTable) {
  const PaceCase c = GetParam();
  EXPECT_EQ(PaceLevelAt(c.distance, c.in_view), c.level)
      << c.distance << " m, " << (c.in_view ? "in view" : "out of view");
}

INSTANTIATE_TEST_SUITE_P(
    AnimalPace, PaceLevels,
    ::testing::Values(PaceCase{0, false, 0}, PaceCase{39.9f, false, 0}, PaceCase{40, true, 0},
                      PaceCase{40, false, 2}, PaceCase{79.9f, true, 0}, PaceCase{79.9f, false, 2},
                      PaceCase{80, true, 1}, PaceCase{80, false, 3}, PaceCase{119.9f, true, 1},
                      PaceCase{120, true, 2}, PaceCase{159.9f, true, 2}, PaceCase{160, true, 3},
                      PaceCase{1e4f, false, 3}, PaceCase{std::nanf(""), false, 0},
                      PaceCase{-5, false, 0}));

TEST(AnimalPace, LevelsRunEveryStepWithTheBodyThenSlowerAndCarried) {
  EXPECT_EQ(PaceOfLevel(0), (AnimalPace{1, false}));
  EXPECT_EQ(PaceOfLevel(1), (AnimalPace{2, false}));
  EXPECT_EQ(PaceOfLevel(2), (AnimalPace{2, true}));
  EXPECT_EQ(PaceOfLevel(3), (AnimalPace{4, true}));
  EXPECT_EQ(PaceOfLevel(-1), PaceOfLevel(0));
  EXPECT_EQ(PaceOfLevel(9), PaceOfLevel(3));
}

// A viewer at the origin looking along +z with the game's 60-degree camera.
PaceViewer Viewer() {
  PaceViewer v;
  v.Look({0, 0, 0}, {0, 0, 1}, 60);
  return v;
}

// At `deg` degrees off the view's middle, `d` metres away.
wk::Vec3 At(float deg, float d) {
  return {d * std::sin(deg * wk::kDeg2Rad), 0, d * std::cos(deg * wk::kDeg2Rad)};
}

TEST(AnimalPace, TheViewConeIsTheWidestScreensHalfWidthAndAMargin) {
  const PaceViewer v = Viewer();
  // Half the width of a 21:9 screen at 60 degrees high: 53.4 degrees.
  EXPECT_TRUE(v.InView(At(0, 100), false));
  EXPECT_TRUE(v.InView(At(-60, 100), false));
  EXPECT_TRUE(v.InView(At(68, 100), false));
  EXPECT_FALSE(v.InView(At(70, 100), false));
  EXPECT_TRUE(v.InView(At(70, 100), true));
  EXPECT_FALSE(v.InView(At(80, 100), true));
  EXPECT_FALSE(v.InView(At(180, 100), true));
  // Straight down, every way counts as in view.
  PaceViewer down;
  down.Look({0, 0, 0}, {0, -1, 0}, 60);
  EXPECT_TRUE(down.InView(At(180, 100), false));
}

struct StepCase {
  int from;
  float distance;
  float deg;
  int to;
};

class PaceSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PaceSteps, FasterAtOnceSlowerPastTheSlack) {
  const StepCase c = GetParam();
  EXPECT_EQ(NextPaceLevel(c.from, c.distance, At(c.deg, c.distance), Viewer()), c.to)
      << "from " << c.from << " at " << c.distance << " m, " << c.deg << " degrees";
}

INSTANTIATE_TEST_SUITE_P(
    AnimalPace, PaceSteps,
    ::testing::Values(
        // Coming nearer or into view: at once.
        StepCase{3, 39, 180, 0}, StepCase{3, 100, 0, 1}, StepCase{2, 60, 60, 0},
        // Going away: only past the edge by the slack...
        StepCase{0, 42, 180, 0}, StepCase{0, 46, 180, 2}, StepCase{1, 123, 0, 1},
        StepCase{1, 126, 0, 2}, StepCase{2, 163, 0, 2}, StepCase{2, 166, 0, 3},
        // ...and out of the wider cone.
        StepCase{0, 60, 72, 0}, StepCase{0, 60, 90, 2}, StepCase{0, 300, 0, 3}));

TEST(AnimalPace, WithoutAViewerEveryAnimalRunsAtFullPace) {
  EXPECT_EQ(NextPaceLevel(3, 500, At(180, 500), PaceViewer{}), 0);
}

// The prop map: 1 m cells over an area, marked under the boxes added, seen from above.
struct PropCase {
  const char* name;
  float x, z;
  bool blocked;
};

class PropMapCells : public ::testing::TestWithParam<PropCase> {};

TEST_P(PropMapCells, AreMarkedUnderTheBoxesOnly) {
  PropMap m;
  m.Reset(-10, -10, 10, 10);
  m.Add(wk::Bounds{{2.5f, 1, 2.5f}, {1.0f, 1, 0.4f}});   // x 1.5..3.5, z 2.1..2.9
  m.Add(wk::Bounds{{9.8f, 0, -9.8f}, {3.0f, 1, 3.0f}});  // over the area's corner
  const PropCase& c = GetParam();
  EXPECT_EQ(m.Blocked(c.x, c.z), c.blocked);
}

INSTANTIATE_TEST_SUITE_P(PropMap, PropMapCells,
                         ::testing::Values(PropCase{"Middle", 2.5f, 2.5f, true},
                                           PropCase{"SameCellAsAnEnd", 1.2f, 2.9f, true},
                                           PropCase{"NextCell", 0.9f, 2.5f, false},
                                           PropCase{"Beyond", 4.1f, 2.5f, false},
                                           PropCase{"CornerInside", 9.9f, -9.9f, true},
                                           PropCase{"OutsideTheArea", 10.5f, -9.9f, false},
                                           PropCase{"FarOutside", 1e9f, 0, false},
                                           PropCase{"NaN", std::nanf(""), 0, false},
                                           PropCase{"Empty", -5, -5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropMap, AnEmptyAreaOrNoResetMarksNothing) {
  PropMap m;
  m.Add(wk::Bounds{{0, 0, 0}, {5, 5, 5}});
  EXPECT_FALSE(m.Blocked(0, 0));
  m.Reset(3, 3, 3, 9);
  m.Add(wk::Bounds{{3, 0, 5}, {5, 5, 5}});
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.Blocked(3, 5));
}

// The shipped game scene in free play, its spawner's animals out around the player.
class FarAnimalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    tw.Load(ReadContent("scenes/game.json"), "game");
    player = PlayerController::Instance();
    bot = BotController::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bot, nullptr);
    ASSERT_NE(player->camera.Get(), nullptr);
    // Only the animals a test spawns itself, and no one to hunt the player.
    bot->max_objects = 1;
    for (BotController::NPCNode* n : std::vector(bot->objects_spawned)) bot->OnNPCEaten(n->NPC());
  }
  // Game seconds, the player healed should anything have hurt it (a dead player stops time).
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.25) {
      tw.Advance(std::min(0.25, seconds - t));
      player->Revival();
    }
  }
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  // A zebra (never hostile) from the spawner, placed at `at` on the ground, walking along +x.
  NPCBehaviour* WalkingZebra(float x, float z) {
    NPCBehaviour* npc = bot->Spawn("Zebra");
    EXPECT_NE(npc, nullptr);
    if (!npc) return nullptr;
    npc->transform().set_position({x, Ground(x, z) + 2, z});
    Run(2.0);  // lands
    npc->StopRoutine("cr_StateTimer");
    npc->SetState(NPCBehaviour::States::Walk);
    npc->StopRoutine("cr_StateTimer");
    npc->target_rotation = YawOnly({1, 0, 0});
    npc->transform().set_rotation(npc->target_rotation);
    return npc;
  }
  float Ground(float x, float z) const { return bot->Ground()->HeightAt(x, z); }
  // Puts the player at (x, z) looking along +z.
  void PlacePlayer(float x, float z) {
    player->transform().SetPositionAndRotation({x, Ground(x, z) + 1, z}, wk::Identity());
  }

  TestWorld tw;
  PlayerController* player = nullptr;
  BotController* bot = nullptr;
};

TEST_F(FarAnimalTest, OutOfSightItIsCarriedAlongTheGroundAtItsSpeedAndWakesAsThePlayerComes) {
  PlacePlayer(0, 0);
  NPCBehaviour* npc = WalkingZebra(-60, -100);  // 117 m behind the player
  ASSERT_NE(npc, nullptr);
  const wk::Vec3 start = npc->position();
  Run(10.0);
  ASSERT_EQ(npc->state, NPCBehaviour::States::Walk);
  EXPECT_EQ(npc->PaceLevel(), 3);
  EXPECT_TRUE(npc->Carried());
  EXPECT_TRUE(npc->rb()->is_kinematic);
  const wk::Vec3 p = npc->position();
  // Ten seconds at its walking speed along its heading, on the ground.
  EXPECT_NEAR(p.x - start.x, 10 * npc->walk_speed, 0.5f);
  EXPECT_NEAR(p.z, start.z, 0.05f);
  const float lift = p.y - npc->bounds().min().y;
  EXPECT_NEAR(npc->bounds().min().y, Ground(p.x, p.z), 0.3f) << "lift " << lift;

  // The player turns up next to it: the body is back at once and stands on the ground.
  PlacePlayer(p.x, p.z - 15);
  Run(0.05);
  EXPECT_EQ(npc->PaceLevel(), 0);
  EXPECT_FALSE(npc->Carried());
  EXPECT_FALSE(npc->rb()->is_kinematic);
  const float before = npc->position().x;
  Run(2.0);
  EXPECT_NEAR(npc->position().x - before, 2 * npc->walk_speed, 0.5f);
  EXPECT_NEAR(npc->bounds().min().y, Ground(npc->position().x, npc->position().z), 0.3f);
}

TEST_F(FarAnimalTest, ACarriedAnimalStopsAtARockOrATreeInItsWay) {
  PlacePlayer(0, 0);
  const PropMap& props = bot->Props();
  ASSERT_GT(props.marked(), 100) << "the game scene's props are on the map";
  // A prop behind the player, 90-150 m off, with 12 m of open ground before it along +x.
  float rock_x = 0, z = 0;
  bool found = false;
  for (z = -90; z > -150 && !found; z -= 7) {
    int open = 0;
    for (float x = -120; x < 120; x += 0.5f) {
      if (!props.Blocked(x, z)) {
        ++open;
        continue;
      }
      if (open >= 24) {
        rock_x = x;
        found = true;
        break;
      }
      open = 0;
    }
  }
  z += 7;
  ASSERT_TRUE(found);
  NPCBehaviour* npc = WalkingZebra(rock_x - 10, z);
  ASSERT_NE(npc, nullptr);
  Run(20.0);  // long enough to have walked 20 m and more
  ASSERT_EQ(npc->state, NPCBehaviour::States::Walk);
  EXPECT_TRUE(npc->Carried());
  const float front =
      npc->position().x + std::max(npc->bounds().extents.x, npc->bounds().extents.z);
  EXPECT_LT(front, rock_x + 0.01f) << "walked into the prop at x " << rock_x;
  EXPECT_GT(front, rock_x - 1.5f) << "stopped short of the prop at x " << rock_x;
}

TEST_F(FarAnimalTest, ACarriedAnimalStopsAtTheBorderWall) {
  PlacePlayer(300, 0);
  NPCBehaviour* npc = WalkingZebra(420, -100);  // out of view, 156 m off; the wall starts at 454
  ASSERT_NE(npc, nullptr);
  Run(30.0);
  ASSERT_EQ(npc->state, NPCBehaviour::States::Walk);
  EXPECT_TRUE(npc->Carried());
  EXPECT_LT(npc->bounds().max().x, 454.0f);
  EXPECT_GT(npc->position().x, 445.0f);
}

TEST_F(FarAnimalTest, AFarAnimalHitGoesBackToFullPaceAndItsDeathIsReported) {
  PlacePlayer(0, 0);
  NPCBehaviour* npc = WalkingZebra(0, -120);
  ASSERT_NE(npc, nullptr);
  Run(1.0);
  ASSERT_TRUE(npc->Carried());
  int deaths = 0;
  wk::Connection c = bot->OnDeath.Subscribe([&](NPCBehaviour* n) { deaths += n == npc; });
  npc->TakeDamage(1);
  Run(0.05);
  EXPECT_TRUE(npc->InBattleState());
  EXPECT_EQ(npc->PaceLevel(), 0);
  EXPECT_FALSE(npc->Carried());
  npc->TakeDamage(npc->max_hp);
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(npc->rb()->is_kinematic);
  // Back from the pool it starts at full pace with its body.
  bot->OnNPCEaten(npc);
  NPCBehaviour* again = WalkingZebra(0, -120);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->rb()->is_kinematic || again->Carried());
}

// Animals change pace as the player turns toward them and away, comes near and goes off again:
// their bodies go from solved to carried and back, and they stop (and rest) and set off again as
// their own state timers say. None of those frames reaches the heap.
TEST_F(FarAnimalTest, FramesInWhichAnimalsChangePaceAllocateNothing) {
  PlacePlayer(0, 0);
  std::vector<NPCBehaviour*> herd;
  for (float x : {-30.0f, 0.0f, 30.0f}) {
    NPCBehaviour* npc = WalkingZebra(x, -110);
    ASSERT_NE(npc, nullptr);
    npc->SetState(NPCBehaviour::States::Walk);  // its state timer runs from here
    herd.push_back(npc);
  }
  int switches = 0, rests = 0;
  std::vector<bool> carried(herd.size()), walking(herd.size(), true);
  auto frames = [&](float seconds) {
    for (int f = 0; f < int(seconds * 60); ++f) {
      tw.Frames(1);
      for (size_t i = 0; i < herd.size(); ++i) {
        NPCBehaviour* npc = herd[i];
        if (npc->Carried() != carried[i]) {
          carried[i] = !carried[i];
          ++switches;
        }
        if ((npc->speed != 0) != walking[i]) {
          walking[i] = !walking[i];
          if (!walking[i] && npc->PaceLevel() != 0) ++rests;
        }
      }
    }
  };
  // Facing the herd 110 m off (bodies at every 2nd step), turned away (carried), standing next
  // to it (every step) and gone off again.
  const wk::Quat facing = YawOnly({0, 0, -1}), away = YawOnly({0, 0, 1});
  auto round = [&] {
    player->transform().set_rotation(facing);
    frames(2.0f);
    player->transform().set_rotation(away);
    frames(2.0f);
    const wk::Vec3 at = herd[1]->position();
    PlacePlayer(at.x, at.z + 15);
    frames(1.0f);
    PlacePlayer(0, 0);
    player->transform().set_rotation(away);
    frames(2.0f);
  };
  // Warm-up, two minutes and more: the first of each kind of frame may still fill a list once,
  // and the routines' list grows until it holds the routines that run and the 64 holes finished
  // ones leave before it is compacted.
  for (int r = 0; r < 20; ++r) round();
  switches = rests = 0;
  const long before = g_allocations.load();
  for (int r = 0; r < 6; ++r) round();
  const long allocations = g_allocations.load() - before;
  EXPECT_EQ(allocations, 0);
  EXPECT_GE(switches, 18) << "the herd hardly changed pace";
  EXPECT_GE(rests, 1) << "no animal stopped far off";
  for (NPCBehaviour* npc : herd) EXPECT_FALSE(npc->InBattleState());
}

// An animal that stops walking far off rests at once (its body asleep where it stands, on the
// ground) instead of being solved standing still until it falls asleep on its own; near the
// player it stops as always. Walking again, it sets off at its speed.
struct RestCase {
  const char* name;
  float x, z;  // where the zebra walks, the player at the middle looking along +z
  int level;
  bool rests;
};

class FarAnimalRest : public FarAnimalTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(FarAnimalRest, OneThatStopsFarOffRestsAtOnce) {
  const RestCase& c = GetParam();
  PlacePlayer(0, 0);
  NPCBehaviour* npc = WalkingZebra(c.x, c.z);
  ASSERT_NE(npc, nullptr);
  Run(3.0);
  ASSERT_EQ(npc->PaceLevel(), c.level);
  npc->SetState(NPCBehaviour::States::Idle);
  npc->StopRoutine("cr_StateTimer");
  Run(0.05);
  EXPECT_FALSE(npc->Carried());
  EXPECT_FALSE(npc->rb()->is_kinematic);
  EXPECT_EQ(npc->rb()->IsSleeping(), c.rests);
  const wk::Vec3 p = npc->position();
  EXPECT_NEAR(npc->bounds().min().y, Ground(p.x, p.z), 0.3f);

  npc->SetState(NPCBehaviour::States::Walk);
  npc->StopRoutine("cr_StateTimer");
  npc->target_rotation = YawOnly({1, 0, 0});
  npc->transform().set_rotation(npc->target_rotation);
  Run(2.0);
  EXPECT_NEAR(npc->position().x - p.x, 2 * npc->walk_speed, 0.5f);
  EXPECT_NEAR(npc->bounds().min().y, Ground(npc->position().x, npc->position().z), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(FarAnimalTest, FarAnimalRest,
                         ::testing::Values(RestCase{"CarriedBehind", -60, -100, 3, true},
                                           RestCase{"InViewBeyond80m", -20, 100, 1, true},
                                           RestCase{"Near", -10, 20, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
