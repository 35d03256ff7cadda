/*
 * Runs edit commands by label on components of a loaded test world, without starting the tool.
 * FindEditCommand turns a label into an entry: its run function takes the component, and its
 * on_store flag marks the commands whose result belongs in the store rather than in the scene. The
 * script parser is tested here too; it needs no world, only text and a name for its messages.
 */
#include "CoreFixture.h"
#include "core/EditCommands.h"
#include "core/MainConroller.h"
#include "core/MonoPull.h"
#include "platform/app/Script.h"

namespace {

class EditCommandsTest : public CoreTest {};

TEST_F(EditCommandsTest, InstatuateHereCopiesTheKeysTemplateUnderHere) {
  tw->Load(
      R"({"entities":[{"name":"Pool","components":[{"type":"MonoPull","key":"Wolf","Here":"Spot"}],
    "children":[{"name":"Wolf","children":[{"name":"WolfTemplate","active":false}]}]},{"name":"Spot"}]})");
  const EditCommand* cmd = FindEditCommand("Instatuate Here");
  ASSERT_NE(cmd, nullptr);
  EXPECT_FALSE(cmd->on_store);
  cmd->run(*tw->Find("Pool")->GetComponent<MonoPull>());
  ASSERT_EQ(tw->Find("Spot")->child_count(), 1);
  EXPECT_EQ(tw->Find("Spot")->child(0)->name(), "WolfTemplate");
  EXPECT_EQ(MonoPull::Instance(), nullptr);  // authoring never sets the pool in use
  for (const char* label : {"LoadHigest", "DeletAll", "Set Player Level", "Add Expirience",
                            "PrintHash", "SetHealthHungred", "Clear"})
    EXPECT_NE(FindEditCommand(label), nullptr) << label;
}

TEST_F(EditCommandsTest, StoreCommandsLeaveTheirValuesInTheStore) {
  tw->Load(R"({"entities":[{"name":"MC",
    "components":[{"type":"MainConroller","PlayerLevel":7,"Experience":150}]}]})");
  auto& mc = *tw->Find("MC")->GetComponent<MainConroller>();
  for (const char* label : {"Set Player Level", "Add Expirience", "DeletAll", "LoadHigest"}) {
    ASSERT_NE(FindEditCommand(label), nullptr) << label;
    EXPECT_TRUE(FindEditCommand(label)->on_store) << label;
  }
  FindEditCommand("Set Player Level")->run(mc);
  EXPECT_EQ(tw->store().GetInt("PlayerLevel"), 7);
  // AddExp alone would not save; run from the tool it must reach the store.
  FindEditCommand("Add Expirience")->run(mc);
  // The 150 is the component's Experience from the scene above, and it arrives in the store as
  // gold.
  EXPECT_EQ(tw->store().GetInt("GoldTotal"), 150);
  EXPECT_EQ(StaticData::PlayerLevel, 7);
  FindEditCommand("DeletAll")->run(mc);
  // The key itself must be gone; a stored zero would not do.
  EXPECT_FALSE(tw->store().HasKey("GoldCurrent"));
}

TEST(Script, ErrorsNameTheLineAndGoodLinesSortByTime) {
  auto bad = wk::ParseScript("# comment\n1.0 press Start\n2 jump\n", "t.script");
  EXPECT_EQ(bad.error().rfind("script t.script:3: ", 0), 0u) << bad.error();
  auto pref = wk::ParseScript("1 pref HigestLevel 3\n", "t.script");
  EXPECT_FALSE(pref.ok());
  auto good = wk::ParseScript(
      "3 key Space\n1.5 call MenuController.LoadLevel 3\n0 axis Vertical 1\n", "t.script");
  ASSERT_TRUE(good.ok()) << good.error();
  ASSERT_EQ(good.value().size(), 3u);
  // The lines are given at 3, 1.5 and 0 seconds; sorted, the axis command comes first and the call
  // second.
  EXPECT_EQ(good.value()[0].kind, wk::ScriptCommand::Kind::Axis);
  EXPECT_EQ(good.value()[1].target, "MenuController.LoadLevel");
  EXPECT_EQ(good.value()[1].arg, "3");
}

}  // namespace
