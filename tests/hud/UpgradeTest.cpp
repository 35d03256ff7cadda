/*
 * Checks buying stat levels and the statistics panel on a small JSON scene. The fixture loads that
 * scene and points the two static UpgradePlayer hooks at a real PlayerStats and at a list that
 * records raised stats. Tests write gold and levels straight into StaticData, call IncreaseStat or
 * Show, and read the result back from the scene's texts, sliders and active flags. Because
 * StaticData is written behind the widgets' backs, a test calls Show or buys something before it
 * reads what they display.
 */
#include "../core/CoreFixture.h"
#include "hud/StatisticBox.h"
#include "hud/UpgradeBox.h"
#include "hud/UpgradeItem.h"
#include "hud/UpgradePlayer.h"

namespace {

// Component references are full paths from the scene root, so a row resolves only as a child of
// Box: Row(2) names its button "Box/Row2/Buy". Price sits under Buy, so hiding the button hides
// the price with it, though its text can still be read.
std::string Row(int i) {
  const std::string p = "Box/Row" + std::to_string(i);
  return R"({"name":"Row)" + std::to_string(i) + R"(","components":[{"type":"UpgradeItem",
     "price_label":")" +
         p + R"(/Buy/Price","button":")" + p + R"(/Buy","UpgradeText":")" + p +
         R"(/Gain","slider":")" + p + R"(/Level"}],"children":[
     {"name":"Level","components":[{"type":"Slider"}]},
     {"name":"Gain","components":[{"type":"Text"}]},
     {"name":"Buy","components":[{"type":"Button"}],"children":[
       {"name":"Price","components":[{"type":"Text"}]}]}]})";
}

// The herd row starts 55 wide and 70 high. 55 is no multiple of herd_width_base (100), so a test
// can tell a recomputed width from the one loaded here, while 70 must survive.
std::string Scene() {
  std::string rows;
  // The comma after the last row is valid JSON only because Gold follows the rows in the same
  // array.
  for (int i = 0; i < 6; ++i) rows += Row(i) + ",";
  return R"({"entities":[{"name":"Box","components":[{"type":"UpgradeBox",
      "health":"Box/Row0","hunger":"Box/Row1","energy":"Box/Row2","damage":"Box/Row3",
      "armor":"Box/Row4","regenHp":"Box/Row5","gold":"Box/Gold","mainGold":"Box/MainGold",
      "crit":"Box/Crit","crit_locked":"ui/crit_locked","crit_unlocked":"ui/crit_unlocked",
      "statisticBox":"Stats"}],"children":[)" +
         rows + R"(
      {"name":"Gold","components":[{"type":"Text"}]},
      {"name":"MainGold","components":[{"type":"Text"}]},
      {"name":"Crit","components":[{"type":"Image"}]}]},
    {"name":"Stats","components":[{"type":"StatisticBox","level":"Stats/Level",
      "health":"Stats/Health","hunger":"Stats/Hunger","energy":"Stats/Energy",
      "attack":"Stats/Attack","armor":"Stats/Armor","regenHp":"Stats/Regen",
      "herd":["Stats/Herd/A0","Stats/Herd/A1","Stats/Herd/A2"],"breed":["Stats/Y0","Stats/Y1"],
      "herd_parent":"Stats/Herd","herd_width_base":100,"message_herd":"Stats/HerdHint",
      "message_breed":"Stats/BreedHint","InfoLevlText":"Stats/Info","ExpSlider":"Stats/Exp"}],
     "children":[
      {"name":"Level","components":[{"type":"Text"}]},
      {"name":"Health","components":[{"type":"Text"}]},
      {"name":"Hunger","components":[{"type":"Text"}]},
      {"name":"Energy","components":[{"type":"Text"}]},
      {"name":"Attack","components":[{"type":"Text"}]},
      {"name":"Armor","components":[{"type":"Text"}]},
      {"name":"Regen","components":[{"type":"Text"}]},
      {"name":"Herd","components":[{"type":"RectTransform","size_delta":[55,70]}],"children":[
        {"name":"A0","active":false},{"name":"A1","active":false},{"name":"A2","active":false}]},
      {"name":"Y0","active":false},{"name":"Y1","active":false},
      {"name":"HerdHint","components":[{"type":"Text"}]},
      {"name":"BreedHint","components":[{"type":"Text"}]},
      {"name":"Info","components":[{"type":"Text"}]},
      {"name":"Exp","components":[{"type":"Slider"}]}]}]})";
}

// The player's side of a purchase, as the game wires it.
std::vector<StatType> g_increased;
// Points into the fixture's player_stats so that the captureless Stats hook can reach it. The hook
// is cleared in TearDown, before the fixture and its stats are destroyed.
PlayerStats* g_stats = nullptr;

class UpgradeTest : public CoreTest {
 protected:
  UpgradeBox* box = nullptr;
  StatisticBox* stats = nullptr;
  std::unique_ptr<PlayerStats> player_stats;

  void SetUp() override {
    CoreTest::SetUp();
    StaticData::Init();
    g_increased.clear();
    // Later tests read these back from the panel: 80 is health, 20 attack, the last 5
    // regeneration.
    player_stats = std::make_unique<PlayerStats>(80, 200, 200, 20, 1, 5);
    g_stats = player_stats.get();
    UpgradePlayer::Stats = [] { return g_stats; };
    UpgradePlayer::StatIncreased = [](StatType t) { g_increased.push_back(t); };
    tw->Load(Scene());
    box = tw->Find("Box")->GetComponent<UpgradeBox>();
    stats = tw->Find("Stats")->GetComponent<StatisticBox>();
  }
  void TearDown() override {
    // The hooks are static and outlive the fixture, so they are dropped while player_stats still
    // exists.
    UpgradePlayer::Stats = nullptr;
    UpgradePlayer::StatIncreased = nullptr;
    CoreTest::TearDown();
  }
  UpgradeItem* Item(StatType t) { return box->items.at(t); }
  std::string Text(const char* path) { return tw->Find(path)->GetComponent<wk::Text>()->text; }
};

TEST_F(UpgradeTest, RowsShowPriceAndGainAndMaxAtTheLastLevel) {
  ASSERT_EQ(box->items.size(), 6u);
  // Ties the "energy" field of the scene to its enum key; a swapped reference would still give six
  // items.
  EXPECT_EQ(Item(StatType::energy), tw->Find("Box/Row2")->GetComponent<UpgradeItem>());
  const struct {
    StatType stat;
    const char* gain;
  } gains[] = {{StatType::health, "+5"}, {StatType::hunger, "+5"}, {StatType::energy, "+30"},
               {StatType::damage, "+3"}, {StatType::armor, "+1"},  {StatType::regenHp, "+2"}};
  for (const auto& g : gains) EXPECT_EQ(Item(g.stat)->UpgradeText->text, g.gain);
  EXPECT_EQ(Item(StatType::health)->price_label->text, "30");

  // Level 9 is the last one with a purchase left: it costs 70, which takes the 100 gold to 30.
  StaticData::StatLevels[StatType::armor] = 9;
  StaticData::GoldCurrent = 100;
  box->Show();
  UpgradeItem* armor = Item(StatType::armor);
  EXPECT_EQ(armor->UpgradeText->text, "+1");
  EXPECT_EQ(armor->price_label->text, "70");
  EXPECT_TRUE(armor->button->active_self());
  box->IncreaseStat(int(StatType::armor));
  EXPECT_EQ(StaticData::StatLevel(StatType::armor), 10);
  EXPECT_EQ(armor->UpgradeText->text, "MAX");
  EXPECT_FALSE(armor->button->active_self());
  // The label keeps following the level even at the maximum. The prices seen in these tests rise
  // by 5 a level: 30 at level 1, 35 at 2, 70 at 9, 75 at 10.
  EXPECT_EQ(armor->price_label->text, "75");
  EXPECT_FLOAT_EQ(armor->slider->value, 1.0f);
  // A bound call past the hidden button buys nothing.
  box->IncreaseStat(int(StatType::armor));
  EXPECT_EQ(StaticData::StatLevel(StatType::armor), 10);
  EXPECT_EQ(StaticData::GoldCurrent, 30);
}

// Tries both sides of the level 1 price of 30: 30 buys and leaves 0, 31 leaves 1, while 29 and 0
// change neither gold nor level and raise no stat.
TEST_F(UpgradeTest, BuyingNeedsTheWholePrice) {
  struct Case {
    int gold;
    bool bought;
  };
  for (Case c : {Case{30, true}, Case{29, false}, Case{31, true}, Case{0, false}}) {
    // A bought round leaves level 2, so the level goes back to 1 to make the price 30 again.
    StaticData::StatLevels[StatType::damage] = 1;
    StaticData::GoldCurrent = c.gold;
    g_increased.clear();
    box->IncreaseStat(int(StatType::damage));
    EXPECT_EQ(StaticData::StatLevel(StatType::damage), c.bought ? 2 : 1) << c.gold;
    EXPECT_EQ(StaticData::GoldCurrent, c.bought ? c.gold - 30 : c.gold) << c.gold;
    EXPECT_EQ(g_increased.size(), c.bought ? 1u : 0u) << c.gold;
    if (c.bought) {
      EXPECT_EQ(g_increased[0], StatType::damage);
      // A purchase also reaches the store, both the new level and the gold left.
      EXPECT_EQ(tw->store().GetInt("DamageLevel"), 2);
      EXPECT_EQ(tw->store().GetInt("GoldCurrent"), c.gold - 30);
      EXPECT_EQ(Text("Box/Gold"), std::to_string(c.gold - 30));
      EXPECT_EQ(Text("Box/MainGold"), std::to_string(c.gold - 30));
      EXPECT_EQ(Item(StatType::damage)->price_label->text, "35");
    }
  }
  box->IncreaseStat(6);  // no such stat
  box->IncreaseStat(-1);
  // The count covers the whole test, so it also shows that the two refused purchases logged no
  // error.
  EXPECT_EQ(tw->log().Errors(), 2);
}

// The limit is strict: level 20 still shows the locked emblem, 21 the unlocked one.
TEST_F(UpgradeTest, EmblemUnlocksAbovePlayerLevelTwenty) {
  for (int level : {20, 21}) {
    StaticData::PlayerLevel = level;
    box->Show();
    EXPECT_EQ(box->crit->sprite.path, level > 20 ? "ui/crit_unlocked" : "ui/crit_locked");
  }
}

TEST_F(UpgradeTest, StatisticsShowTheLevelLineTheStatsAndTheHerd) {
  StaticData::PlayerLevel = 2;
  StaticData::ExpCurrent = 50;
  // Current health is set below the maximum of 80, so the 61 expected below proves that the panel
  // shows the current value.
  player_stats->Item(StatType::health, 61);
  stats->Show();
  EXPECT_EQ(Text("Stats/Info"), "lvl: 2 EXP: 50/200");
  EXPECT_FLOAT_EQ(stats->ExpSlider->value, 0.25f);
  EXPECT_EQ(Text("Stats/Level"), "2");
  EXPECT_EQ(Text("Stats/Health"), "61");
  EXPECT_EQ(Text("Stats/Attack"), "20");
  EXPECT_EQ(Text("Stats/Energy"), "200");
  EXPECT_EQ(Text("Stats/Regen"), "5");
  // No ally: an empty row and its hint.
  EXPECT_FLOAT_EQ(stats->herd_parent->size_delta.x, 0.0f);
  // Only the width depends on the herd; the height stays as loaded.
  EXPECT_FLOAT_EQ(stats->herd_parent->size_delta.y, 70.0f);
  EXPECT_TRUE(tw->Find("Stats/HerdHint")->active_self());
  EXPECT_TRUE(tw->Find("Stats/BreedHint")->active_self());
  // Two allies and one young; more allies than icons shows every icon.
  StaticData::ally_info.Init(2, 1);
  stats->Show();
  // Two allies at herd_width_base 100 each. Icons are switched on from the front, so A1 is on and
  // A2 off.
  EXPECT_FLOAT_EQ(stats->herd_parent->size_delta.x, 200.0f);
  EXPECT_FALSE(tw->Find("Stats/HerdHint")->active_self());
  EXPECT_FALSE(tw->Find("Stats/BreedHint")->active_self());
  EXPECT_TRUE(tw->Find("Stats/Herd/A1")->active_self());
  EXPECT_FALSE(tw->Find("Stats/Herd/A2")->active_self());
  EXPECT_TRUE(tw->Find("Stats/Y0")->active_self());
  EXPECT_FALSE(tw->Find("Stats/Y1")->active_self());
  // Four allies for three icons and three young for two: the surplus must not index past either
  // list.
  StaticData::ally_info.Init(4, 3);
  stats->Show();
  EXPECT_TRUE(tw->Find("Stats/Herd/A2")->active_self());
  EXPECT_TRUE(tw->Find("Stats/Y1")->active_self());
}

TEST_F(UpgradeTest, APurchaseRefreshesTheStatistics) {
  StaticData::GoldCurrent = 30;
  box->IncreaseStat(int(StatType::health));
  // The fixture's hook only records the stat, so the maximum is raised by hand. Current health
  // stays at 80 under the new maximum of 85.
  player_stats->SetMaxValue(StatType::health, 85);  // what the player's StatIncreased does
  EXPECT_EQ(StatisticBox::LevelLine(1, 0, 100), Text("Stats/Info"));
  EXPECT_EQ(Text("Stats/Health"), "80");
}

}  // namespace
