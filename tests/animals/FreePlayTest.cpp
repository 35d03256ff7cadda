// The shipped game scene in free play: the player walks the landscape for five minutes while the
// spawn controller keeps the world around it alive. Who lives where, who attacks, and that every
// animal stands on the ground.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "animals/BotController.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace {

std::string ReadGameScene() {
  std::ifstream in(wk::Paths::Content() + "/scenes/game.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class FreePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    tw.Load(ReadGameScene(), "game");
    player = PlayerController::Instance();
    bot = BotController::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bot, nullptr);
    bot->OnSpawn.Subscribe(subs, [this](NPCBehaviour* n) { spawned_at[n] = wk::Time::Now(); });
  }
  void TearDown() override {
    subs.Clear();
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  // Height of what an animal stands on below `p` (terrain or a prop), or -inf.
  static float GroundBelow(const wk::Vec3& p) {
    wk::RaycastHit hit;
    if (wk::Physics::Raycast(p + wk::Vec3(0, 30, 0), -wk::kUp, hit, 200, (1u << 0) | (1u << 12)))
      return hit.point.y;
    return -1e9f;
  }

  TestWorld tw;
  wk::Connections subs;
  PlayerController* player = nullptr;
  BotController* bot = nullptr;
  std::map<NPCBehaviour*, double> spawned_at;
};

TEST_F(FreePlayTest, FiveMinutesOfWalkingMeetsTheRegionsAnimals) {
  const int full = player->Stats()->GetMaxValue(StatType::health);
  int lowest = full;
  int below_ground = 0, in_the_air = 0, checks = 0;
  std::string worst;
  // Long straight walks with a turn between them: across several regions of the landscape.
  for (int leg = 0; leg < 60; ++leg) {
    wk::Input::InjectAxis("Vertical", 1);
    wk::Input::InjectAxis("Horizontal", leg % 3 == 2 ? -1.0f : 1.0f);
    tw.Advance(leg % 2 == 0 ? 0.8 : 0.4);
    wk::Input::InjectAxis("Horizontal", 0);
    for (int s = 0; s < 4; ++s) {
      tw.Advance(1.0);
      lowest = std::min(lowest, player->Stats()->GetCurrentValue(StatType::health));
      // Stay in the game: a dead player stops time.
      if (player->Stats()->GetCurrentValue(StatType::health) < full / 3) player->Revival();
      for (const BotController::NPCNode* n : bot->objects_spawned) {
        NPCBehaviour* npc = n->NPC();
        if (!npc || npc->Dead()) continue;
        const wk::Vec3 p = npc->position();
        const float ground = GroundBelow(p);
        ++checks;
        if (p.y < ground - 0.5f) {
          ++below_ground;
          worst = n->name + " under the ground";
        }
        // Given three seconds to land, an animal stands, runs or at most hops.
        if (wk::Time::Now() - spawned_at[npc] > 3.0 && p.y > ground + 2.0f) {
          ++in_the_air;
          worst = n->name + " in the air at " + std::to_string(p.y - ground);
        }
      }
    }
  }
  std::set<std::string> keys;
  for (const auto& n : bot->all_inited_npc) keys.insert(n->pull_key);
  std::string list;
  for (const auto& k : keys) list += k + " ";
  EXPECT_GE(keys.size(), 6u) << list;
  EXPECT_LT(lowest, full) << "no animal ever hurt the player";
  EXPECT_GT(checks, 1000);
  EXPECT_EQ(below_ground, 0) << worst;
  EXPECT_EQ(in_the_air, 0) << worst;
  EXPECT_EQ(tw.log().Errors(), 0);
}

}  // namespace
