/*
 * Builds the mission menu from an inline scene and checks its pages, button faces, page arrows and
 * mission starts. Tests go through Load, which fills the store, loads the scene, sets
 * openAllLevels and then calls OpenLevels, in that order. The highest unlocked mission and
 * openAllLevels together decide which buttons are open and which levels LoadLevel accepts. An
 * accepted level is left in StaticData::MissionLevel and a scene load is queued.
 */
#include "CoreFixture.h"
#include "core/Loading.h"
#include "core/MenuController.h"

namespace {

// The button template starts with interactable false, so a copy is open only if the menu makes it
// so. The spacing of 25 on Levels is the number the page test reads back.
constexpr const char* kMenu = R"({"entities":[
  {"name":"Menu","components":[{"type":"MenuController","Levels":"Canvas/Levels",
     "TemplateBtn":"Templates/LvlBtn","TemplateBlock":"Templates/Block",
     "Forw":"Canvas/Forw","Prew":"Canvas/Prew","lvl_opened":"ui/opened",
     "lvl_completed":"ui/completed"}]},
  {"name":"Templates","active":false,"children":[
    {"name":"LvlBtn","components":[{"type":"RectTransform"},{"type":"Image"},
       {"type":"Button","interactable":false},{"type":"LvlButton"}],
     "children":[{"name":"Label","components":[{"type":"Text"}]}]},
    {"name":"Block","components":[{"type":"RectTransform"},{"type":"GridLayoutGroup"}]}]},
  {"name":"Canvas","children":[
    {"name":"Levels","components":[{"type":"RectTransform"},
       {"type":"GridLayoutGroup","spacing":[25,10]}]},
    {"name":"Forw","components":[{"type":"Button"}]},
    {"name":"Prew","components":[{"type":"Button"}]}]},
  {"name":"Loading","components":[{"type":"Loading","Back":"Loading/Back"}],
   "children":[{"name":"Back","active":false}]}]})";

class MenuTest : public CoreTest {
 protected:
  MenuController* Load(int highest, bool open_all = false) {
    // Progress goes into the store before the scene loads, and the flag is set before OpenLevels,
    // so both are in place when the faces are worked out.
    tw->store().SetInt("GoldCurrent", 0);
    tw->store().SetInt("PlayerLevel", 1);
    tw->store().SetInt("HigestLevel", highest);
    for (StatType t : kAllStats) tw->store().SetInt(StaticData::LevelKey(t), 1);
    tw->Load(kMenu, "menu");
    auto* m = tw->Find("Menu")->GetComponent<MenuController>();
    m->openAllLevels = open_all;
    m->OpenLevels();
    return m;
  }
  static std::string Face(MenuController* m, int level) {
    // Missions count from 1 and the list from 0.
    LvlButton* b = m->lvl_buttons[size_t(level - 1)].Get();
    // A locked button is told by interactable alone; its sprite is not looked at.
    if (!b->btn->interactable) return "locked";
    return b->GetComponent<wk::Image>()->sprite.path;
  }
};

TEST_F(MenuTest, BuildsThreePagesOfTenWithOnlyTheFirstShown) {
  MenuController* m = Load(1);
  ASSERT_EQ(m->Blocks.size(), 3u);
  ASSERT_EQ(m->lvl_buttons.size(), 30u);
  const char* names[] = {"Block_1", "Block_2", "Block_3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->Blocks[size_t(i)]->name(), names[i]);
    EXPECT_EQ(m->Blocks[size_t(i)]->active_self(), i == 0);
    EXPECT_EQ(m->Blocks[size_t(i)]->child_count(), 10);
  }
  // Index 9 is mission 10, the last on the first page, and index 10 is mission 11, the first on
  // the second.
  EXPECT_EQ(m->lvl_buttons[9]->entity().parent(), m->Blocks[0].Get());
  EXPECT_EQ(m->lvl_buttons[10]->entity().parent(), m->Blocks[1].Get());
  EXPECT_EQ(m->lvl_buttons[2]->lvlText->text, "3");
  EXPECT_EQ(m->lvl_buttons[2]->entity().name(), "3");
  EXPECT_FLOAT_EQ(m->Spacing, 25);
  // 12 is half of the spacing of 25 with the fraction dropped.
  EXPECT_FLOAT_EQ(m->Levels->GetComponent<wk::GridLayoutGroup>()->padding.x, 12);
  EXPECT_FALSE(m->Prew->interactable);
  EXPECT_TRUE(m->Forw->interactable);
}

TEST_F(MenuTest, FacesFollowTheHighestUnlockedMission) {
  struct Case {
    int highest;
    bool all;
    int level;
    std::string face;
  };
  // With 12 as the highest, 11 is completed, 12 opened and 13 locked. Opening all levels leaves 12
  // with its "opened" face and gives the others tried the completed one, even mission 30, which
  // was not reached.
  const Case cases[] = {
      {1, false, 1, "ui/opened"},      {1, false, 2, "locked"},
      {12, false, 11, "ui/completed"}, {12, false, 12, "ui/opened"},
      {12, false, 13, "locked"},       {12, true, 12, "ui/opened"},
      {12, true, 30, "ui/completed"},  {12, true, 1, "ui/completed"},
  };
  for (const Case& c : cases) {
    // The fixture resets the static progress only once per test, so without this the first case's
    // highest mission could carry over into the next.
    wildkin_testing::ResetStaticData();
    EXPECT_EQ(Face(Load(c.highest, c.all), c.level), c.face)
        << "highest " << c.highest << " all " << c.all << " level " << c.level;
  }
}

TEST_F(MenuTest, SwipeLocksThePageButtonsAtTheEnds) {
  MenuController* m = Load(1);
  m->Swipe(1);
  EXPECT_TRUE(m->Blocks[1]->active_self());
  EXPECT_FALSE(m->Blocks[0]->active_self());
  EXPECT_TRUE(m->Prew->interactable);
  EXPECT_TRUE(m->Forw->interactable);
  m->Swipe(1);
  EXPECT_TRUE(m->Blocks[2]->active_self());
  EXPECT_FALSE(m->Forw->interactable);
  // From the last page, index 2, one step back gives index 1.
  m->Swipe(-1);
  EXPECT_EQ(m->currentBlock, 1);
}

TEST_F(MenuTest, AMissionButtonSetsTheLevelAndLoadsGameBehindTheBackdrop) {
  MenuController* m = Load(5);
  // Index 2 is mission 3, which is open because the highest is 5.
  ASSERT_TRUE(m->lvl_buttons[2]->btn->Click());
  EXPECT_EQ(StaticData::MissionLevel, 3);
  EXPECT_TRUE(tw->Find("Loading/Back")->active_self());
  // The load is only queued, so the menu still exists and m can be used again below.
  EXPECT_TRUE(tw->world().scene_load_pending());
  // Level 0 is free play, which has no button in lvl_buttons.
  m->LoadLevel(0);
  EXPECT_EQ(StaticData::MissionLevel, 0);
}

}  // namespace

namespace {

// A call by name (script, scene wiring) asks for what the menu's buttons could: free play or an
// open mission, nothing else.
struct LevelAsk {
  int level;
  bool open_all;
  bool starts;
};

// The parameter comes in through WithParamInterface because MenuTest already brings in the
// testing::Test base; a second one from TestWithParam would be ambiguous.
class MenuLoadLevel : public MenuTest, public testing::WithParamInterface<LevelAsk> {};

TEST_P(MenuLoadLevel, StartsOnlyWhatAButtonCould) {
  MenuController* m = Load(3, GetParam().open_all);
  // No row asks for level 7, so finding it afterwards proves that a refused call left the value
  // alone.
  StaticData::MissionLevel = 7;
  // Whatever building the menu logged is dropped, so the checks below see only what LoadLevel
  // writes.
  tw->log().Clear();
  m->LoadLevel(GetParam().level);
  if (GetParam().starts) {
    EXPECT_EQ(StaticData::MissionLevel, GetParam().level);
    EXPECT_TRUE(tw->world().scene_load_pending());
    EXPECT_EQ(tw->log().Errors(), 0);
  } else {
    EXPECT_EQ(StaticData::MissionLevel, 7);
    EXPECT_FALSE(tw->world().scene_load_pending());
    EXPECT_TRUE(tw->log().Contains("is not open")) << GetParam().level;
  }
}

// The highest mission is 3, so 3 starts and 4 does not. Opening all levels raises the limit to 30,
// never to 31. The last row is the smallest int, written as a subtraction because 2147483648 does
// not fit an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(Menu, MenuLoadLevel,
                         testing::Values(LevelAsk{0, false, true}, LevelAsk{1, false, true},
                                         LevelAsk{3, false, true}, LevelAsk{4, false, false},
                                         LevelAsk{-5, false, false}, LevelAsk{31, false, false},
                                         LevelAsk{31, true, false}, LevelAsk{30, true, true},
                                         LevelAsk{-2147483647 - 1, true, false}));

TEST_F(MenuTest, SwipeTakesOnlyThePageArrowsSteps) {
  MenuController* m = Load(1);
  // The largest int would overflow if added to any page index above 0; the step has to be refused
  // and the page stay at 0.
  m->Swipe(2147483647);
  EXPECT_EQ(m->currentBlock, 0);
  EXPECT_TRUE(tw->log().Contains("Swipe takes -1 or 1"));
}

}  // namespace
