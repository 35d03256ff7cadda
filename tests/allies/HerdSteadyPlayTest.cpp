// Steady play with the whole herd: five allies follow the player through free play (and join
// the fights of the animals that attack it), and still no frame touches the heap; nor do fights
// that kill, once every kind of animal the spawner brings out has been out before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allies/AllyController.h"
#include "animals/BotController.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "player/PlayerController.h"
#include "services/VHAdsManager.h"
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

// The nearest living animal the spawner brought out, as the player's blows name it to the herd.
NPCBehaviour* NearestAnimal(const BotController& bot, const wk::Vec3& at) {
  NPCBehaviour* best = nullptr;
  float best_d = 1e30f;
  for (const BotController::NPCNode* n : bot.objects_spawned) {
    NPCBehaviour* npc = n->NPC();
    if (!npc || npc->Dead()) continue;
    const float d = glm::length(npc->position() - at);
    if (d < best_d) best_d = d, best = npc;
  }
  return best;
}

TEST(HerdSteadyPlay, FightsThatKillAllocateNothing) {
  wildkin_testing::ResetStaticData();
  wk::Input::Reset();
  StaticData::MissionLevel = 0;
  TestWorld tw;
  tw.store().SetString("TamedAllies", "0,1,2,3,4");
  ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
  BotController* bot = BotController::Instance();
  PlayerController* player = PlayerController::Instance();
  ASSERT_TRUE(bot && player);
  player->ally_info_popup_delay = 1e6f;
  player->ally_info_popup_enable = false;
  // No interstitial pauses the fight: the ads manager is switched off, and a pause the first frame
  // asked for (a program that ran a game before keeps its ads service) is lifted.
  if (auto* ads = tw.world().FindObjectOfType<VHAdsManager>()) ads->entity().SetActive(false);
  tw.Frames(1);
  wk::Time::SetScale(1);
  // The herd is sent at the nearest animal every half second, as the player's blows send it; the
  // player stands in the fight and is kept alive (a death opens the death screen: not steady).
  int frame = 0;
  auto fight = [&](int frames) {
    for (int i = 0; i < frames; ++i, ++frame) {
      if (PlayerStats* stats = player->Stats())
        stats->AddValue(StatType::health, stats->GetMaxValue(StatType::health));
      if (frame % 30 == 0)
        if (NPCBehaviour* npc = NearestAnimal(*bot, player->position()))
          player->OnAttackEnemy.Raise(npc);
      tw.Frames(1);
    }
  };
  int kills = 0;
  wk::Connection counting = bot->OnDeath.Subscribe([&](NPCBehaviour*) { ++kills; });
  // Two minutes: the spawner fills and what the herd kills comes out of the pool again. A first
  // kill of a new player stores keys and wins achievements once; that is not what is counted.
  fight(120 * 60);
  ASSERT_GT(kills, 0) << "the herd killed nothing in two minutes";
  kills = 0;
  // Just past a level-up: the next one (its banner, its interstitial, the level achievements) is
  // a milestone of the player's, not part of a fight.
  StaticData::ExpCurrent = 0;
  // The counted minute: blows with their popups, the player hurt (its red flash), deaths, and the
  // popups going back to the pool.
  const long before = g_allocations.load();
  fight(60 * 60);
  const long allocations = g_allocations.load() - before;
  EXPECT_GT(kills, 0) << "no kill in the counted fight";
  EXPECT_EQ(allocations, 0) << "heap allocations in a minute of fights with " << kills << " kills";
  wk::Input::Reset();
  wildkin_testing::ResetStaticData();
}

}  // namespace
