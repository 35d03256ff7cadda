// Steady play with the whole herd: five allies follow the player through free play (and join
// the fights of the animals that attack it), and still no frame touches the heap. Fights that kill
// are not steady play: a kill brings out a pooled animal that may never have been out before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allies/AllyController.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/input/Input.h"
#include "player/PlayerController.h"
#include "support/SteadyPlay.h"
#include "support/TestWorld.h"

namespace {

TEST(HerdSteadyPlay, FramesWithFiveAlliesFollowingAllocateNothing) {
  wildkin_testing::ResetStaticData();
  wk::Input::Reset();
  StaticData::MissionLevel = 0;
  TestWorld tw;
  tw.store().SetString("TamedAllies", "0,1,2,3,4");
  ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
  AllyController* roster = AllyController::Instance();
  ASSERT_NE(roster, nullptr);
  for (const auto& a : roster->allies) ASSERT_TRUE(a && a->ally);
  // The herd about the player keeps the ally check telling it, every 15 s, the level it needs to
  // breed; that message is the player's, not the herd's: it stays closed here.
  PlayerController* player = PlayerController::Instance();
  ASSERT_NE(player, nullptr);
  player->ally_info_popup_delay = 1e6f;
  player->ally_info_popup_enable = false;
  wildkin_testing::SteerFor(tw, 30);

  const wildkin_testing::CountedFrames counted = wildkin_testing::CountSteadyFrames(tw, 6);
  EXPECT_EQ(counted.total, 0) << "heap allocations in 360 frames of steady play; frames:"
                              << counted.frames;
  // The herd kept up with the player (or ran off after an animal that attacked it).
  const wk::Vec3 p = tw.Find("World/Player")->transform().position();
  for (const auto& a : roster->allies) {
    if (a->AttackingEnemy()) continue;
    EXPECT_LT(glm::length(a->transform().position() - p), 30.0f) << a->entity().name();
  }
  wk::Input::Reset();
  wildkin_testing::ResetStaticData();
}

}  // namespace
