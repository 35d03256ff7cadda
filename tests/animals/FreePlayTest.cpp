// The shipped game scene in free play: the player walks the landscape for five minutes while the
// spawn controller keeps the world around it alive. Who lives where, who attacks, and that every
// animal stands on the ground.
#include <gtest/gtest.h>

#include <map>
#include <set>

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

class FreePlayTest : public ::testing::Test {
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
    bot->OnSpawn.Subscribe(subs, [this](NPCBehaviour* n) { spawned_at[n] = wk::Time::Now(); });
  }
  void TearDown() override {
    subs.Clear();
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  // Height of the terrain at `p` (a tree or rock over an animal does not count).
  static float TerrainAt(const wk::Vec3& p) {
    wk::RaycastHit hit;
    if (wk::Physics::Raycast(p + wk::Vec3(0, 200, 0), -wk::kUp, hit, 400, 1u << 12))
      return hit.point.y;
    return -1e9f;
  }
  // How far below `p` the first thing to stand on is (terrain, a prop, or another animal's back).
  static float DropBelow(const wk::Vec3& p) {
    wk::RaycastHit hit;
    if (wk::Physics::Raycast(p + wk::Vec3(0, 0.2f, 0), -wk::kUp, hit, 400,
                             (1u << 0) | (1u << 9) | (1u << 12)))
      return hit.distance - 0.2f;
    return 1e9f;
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
  // A tour from the savanna past the waterhole into the forest, over to the ruin and down to the
  // hunters' camp, resting a little now and then (hunters catch up with a resting player).
  const wk::Vec2 tour[] = {{-48, 62}, {-40, 300}, {-170, 330}, {-300, -170}, {95, -262}};
  size_t next = 0;
  for (int tick = 0; tick < 300 * 4; ++tick) {
    const wk::Vec3 at = player->position();
    const wk::Vec2 to = tour[next] - wk::Vec2(at.x, at.z);
    if (glm::length(to) < 8 && next + 1 < std::size(tour)) ++next;
    const float turn = wk::SignedAngle(player->transform().forward(), {to.x, 0, to.y}, wk::kUp);
    const bool resting = tick % 100 >= 88;
    wk::Input::InjectAxis("Horizontal", std::abs(turn) > 8 ? (turn > 0 ? 1.0f : -1.0f) : 0.0f);
    wk::Input::InjectAxis("Vertical", resting ? 0.0f : 1.0f);
    tw.Advance(0.25);
    if (tick % 4 != 0) continue;
    lowest = std::min(lowest, player->Stats()->GetCurrentValue(StatType::health));
    // Stay in the game: a dead player stops time.
    if (player->Stats()->GetCurrentValue(StatType::health) < full / 3) player->Revival();
    for (const BotController::NPCNode* n : bot->objects_spawned) {
      NPCBehaviour* npc = n->NPC();
      if (!npc || npc->Dead()) continue;
      const wk::Vec3 p = npc->position();
      ++checks;
      if (p.y < TerrainAt(p) - 0.5f) {
        ++below_ground;
        worst = n->name + " under the ground";
      }
      // Given three seconds to land, an animal stands, runs or at most hops.
      if (wk::Time::Now() - spawned_at[npc] > 3.0 && DropBelow(p) > 2.0f) {
        ++in_the_air;
        worst = n->name + " in the air, " + std::to_string(DropBelow(p)) + " up";
      }
    }
  }
  std::printf("tour: reached waypoint %zu of %zu, at (%.0f, %.0f)\n", next + 1, std::size(tour),
              player->position().x, player->position().z);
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
