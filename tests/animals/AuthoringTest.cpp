// The animals' commands of the authoring tool, run as wildkin-edit runs them.
#include <gtest/gtest.h>

#include "animals/NPCBehaviour.h"
#include "animals/SpawnZone.h"
#include "core/EditCommands.h"
#include "support/TestWorld.h"

namespace {

// One start height for the zone and the height it must have after the command. The ground box is
// centred at y 4 and 2 high, so its faces lie at 3 and 5: from above the zone lands on 5, from
// below on 3. At 5000 the ground is out of the command's reach and the height stays.
struct AttachCase {
  const char* name;
  float start_y;
  float end_y;
};
class AttachToGroundCases : public ::testing::TestWithParam<AttachCase> {};

TEST_P(AttachToGroundCases, TheZoneLandsOnTheGroundBelowOrAbove) {
  TestWorld tw;
  // The zone's mask 4096 is 1 << 12, the ground's layer; the zone itself is on layer 11, outside
  // that mask.
  tw.Load(R"JSON({"entities": [
    {"name": "Ground", "layer": 12, "position": [0, 4, 0],
     "components": [{"type": "BoxCollider", "size": [200, 2, 200]}]},
    {"name": "Zone", "layer": 11, "components": [{"type": "SpawnZone", "layer_mask": 4096}]}]})JSON");
  wk::Entity* zone = tw.Find("Zone");
  zone->transform().set_position({3, GetParam().start_y, 7});
  tw.Frames(1);
  const EditCommand* cmd = FindEditCommand("AttachToGround");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->type_name, "SpawnZone");
  cmd->run(*zone->GetComponent<SpawnZone>());
  EXPECT_NEAR(zone->transform().position().y, GetParam().end_y, 1e-3f);
  // The command may change the height only; x keeps the value set above.
  EXPECT_NEAR(zone->transform().position().x, 3, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Animals, AttachToGroundCases,
                         ::testing::Values(AttachCase{"from_above", 60, 5},
                                           AttachCase{"from_below", -40, 3},
                                           AttachCase{"nothing_there_stays", 5000, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimalAuthoring, SetAnimAndSpawnAreCommandsOfTheirComponents) {
  TestWorld tw;
  tw.Load(R"JSON({"entities": [{"name": "Wolf", "template": "animals/Wolf"}]})JSON");
  auto* npc = tw.Find("Wolf")->GetComponent<NPCBehaviour>();
  // Cleared first, so finding them set afterwards proves that the command filled them in.
  npc->anim = nullptr;
  npc->head = nullptr;
  const EditCommand* set_anim = FindEditCommand("Set Anim");
  ASSERT_NE(set_anim, nullptr);
  set_anim->run(*npc);
  EXPECT_TRUE(npc->anim);
  EXPECT_TRUE(npc->head);
  // Only looked up, not run: this scene has no BotController to run it on.
  const EditCommand* spawn = FindEditCommand("Spawn");
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->type_name, "BotController");
  EXPECT_FALSE(spawn->on_store);
}

}  // namespace
