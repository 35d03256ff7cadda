/*
 * Checks the player's stats, feeding, movement and growth by calling its methods directly and
 * stepping simulated time. The first fixture loads a small inline scene, so expected values follow
 * from the numbers in that JSON; the second puts the player template on a ground box for longer
 * runs. Levels live in StaticData and stick input in wk::Input, both shared by the whole process,
 * so each fixture resets them before loading its world. Apart from the Gain test, Init runs before
 * anything else is asked of the player; food then arrives through the searcher's Enter and goes
 * through Eat or Exit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "hud/Indicator.h"
#include "platform/graphics/Shape.h"
#include "platform/input/Input.h"
#include "player/EnemiesInterractibleSercher.h"
#include "player/Food.h"
#include "player/InterractableSercher.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace {

// A player with its three bars, level text and eat button; no physics, no main controller.
constexpr const char* kScene = R"({"entities":[
  {"name":"Player","tag":"Player","components":[
    {"type":"PlayerController","base_speed":10,"back_speed":3,"rotation_speed":100,
     "hunger_consume_time":2,"energy_consume_time":3,"out_of_food_damage":4,
     "inter_serch":"Player/Searcher","hp_indicator":"Hud/Hp","hunger_indicator":"Hud/Hunger",
     "energy_indicator":"Hud/Energy","UiLevelText":"Hud/Level","btn_eat_image":"Hud/Eat",
     "eat_spr":"ui/eat","drink_spr":"ui/drink"}],
   "children":[{"name":"Searcher","components":[{"type":"InterractableSercher"}]}]},
  {"name":"Hud","children":[
    {"name":"Hp","components":[{"type":"Image","image_type":3},{"type":"Indicator","fill":"Hud/Hp"}]},
    {"name":"Hunger","components":[{"type":"Image","image_type":3},{"type":"Indicator","fill":"Hud/Hunger"}]},
    {"name":"Energy","components":[{"type":"Image","image_type":3},{"type":"Indicator","fill":"Hud/Energy"}]},
    {"name":"Level","components":[{"type":"Text"}]},
    {"name":"Eat","active":false,"components":[{"type":"Image"}]}]},
  {"name":"Berry","components":[{"type":"Food","type_of_food":2,
     "values":[{"type":0,"value":7},{"type":1,"value":30},{"type":0,"value":9}]}]},
  {"name":"Bush","components":[{"type":"Food","type_of_food":3,"values":[{"type":1,"value":20}]}]},
  {"name":"Apple","components":[{"type":"Food","type_of_food":2,"values":[{"type":1,"value":15}]}]},
  {"name":"Pond","components":[{"type":"Food","type_of_food":1,"values":[{"type":2,"value":40}]}]},
  {"name":"Rock","components":[{"type":"Text"}]}
]})";

// player and searcher point at components inside tw, so they are good only while that world lives.
// gtest builds a new fixture for each test, so no food list or jump flag carries over.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    // Level 1 is the base for the expected numbers: 80 health, 200 hunger and energy, 6 percent
    // armor.
    for (StatType s : kAllStats) StaticData::StatLevels[s] = 1;
    StaticData::PlayerLevel = 1;
    // Mission 0 is free play, where Gain rescales the player; 1 keeps the tests out of it.
    StaticData::MissionLevel = 1;
    wk::Input::Reset();
    tw.Load(kScene);
    player = tw.Find("Player")->GetComponent<PlayerController>();
    searcher = tw.Find("Player/Searcher")->GetComponent<InterractableSercher>();
  }
  void TearDown() override {
    wk::Input::Reset();
    wildkin_testing::ResetStaticData();
  }
  int Cur(StatType s) { return player->Stats()->GetCurrentValue(s); }
  Food* FoodAt(const char* name) { return tw.Find(name)->GetComponent<Food>(); }
  // Takes the place of an overlap event, since no entity in kScene has a collider to raise one.
  void Enter(const char* name) { searcher->Enter(*tw.Find(name)); }
  bool EatShown() { return tw.Find("Hud/Eat")->active_self(); }
  Indicator* Bar(const char* name) { return tw.Find(name)->GetComponent<Indicator>(); }

  TestWorld tw;
  PlayerController* player = nullptr;
  InterractableSercher* searcher = nullptr;
};

TEST_F(PlayerTest, InitFillsTheStatsFromTheUpgradeLevels) {
  player->Init();
  EXPECT_EQ(player->Stats()->GetMaxValue(StatType::health), 80);
  EXPECT_EQ(Cur(StatType::hunger), 200);
  EXPECT_EQ(Cur(StatType::energy), 200);
  EXPECT_FLOAT_EQ(Bar("Hud/Hp")->Value(), 1.0f);
  EXPECT_EQ(tw.Find("Hud/Level")->GetComponent<wk::Text>()->text, "1");
}

// One clock runs through the test: hunger ticks every 2 s and energy every 3 s. Checks fall 0.05 s
// past a tick so that frame rounding cannot leave it undone: t = 2.05 has the first hunger tick, t
// = 3.05 the first energy tick.
TEST_F(PlayerTest, DrainsTickEachPeriodAndPanicAtZero) {
  player->Init();
  tw.Advance(2.05);
  EXPECT_EQ(Cur(StatType::hunger), 199);
  EXPECT_EQ(Cur(StatType::energy), 200);
  tw.Advance(1.0);
  EXPECT_EQ(Cur(StatType::energy), 199);
  EXPECT_FLOAT_EQ(Bar("Hud/Hunger")->Value(), 199.0f / 200.0f);
  EXPECT_FALSE(Bar("Hud/Hunger")->Panic());

  // Empty hunger costs health instead, while regeneration (5 per second) still runs.
  player->Stats()->SetCurrentValue(StatType::hunger, 0);
  // Starts below the maximum of 80 so that the regeneration tick can show: 50 - 4 + 5 = 51.
  player->Stats()->SetCurrentValue(StatType::health, 50);
  tw.Advance(1.0);  // t = 4.05: one hunger tick (-4), one regeneration tick (+5)
  EXPECT_TRUE(Bar("Hud/Hunger")->Panic());
  EXPECT_EQ(Cur(StatType::hunger), 0);
  EXPECT_EQ(Cur(StatType::health), 51);
  EXPECT_FALSE(Bar("Hud/Energy")->Panic());

  // The next hunger tick is at t = 6 and the step ends at 6.05, so 10 becomes 9 and the bar calms
  // down.
  player->Stats()->AddValue(StatType::hunger, 10);
  tw.Advance(2.0);
  EXPECT_FALSE(Bar("Hud/Hunger")->Panic());
  EXPECT_EQ(Cur(StatType::hunger), 9);
}

TEST_F(PlayerTest, GainScalesInFreePlayOnly) {
  // Each case starts from scale 1, so a 1 afterwards means Gain left it alone: level 22 has no
  // growth step, and mission 5 ignores the 0.75 that level 7 earns in free play. The level text
  // changes either way.
  struct {
    int mission, level;
    float scale;
  } cases[] = {{0, 7, 0.75f}, {0, 1, 0.5f}, {0, 21, 1.25f}, {0, 22, 1.0f}, {5, 7, 1.0f}};
  for (auto c : cases) {
    player->transform().set_local_scale({1, 1, 1});
    StaticData::MissionLevel = c.mission;
    StaticData::PlayerLevel = c.level;
    player->Gain();
    EXPECT_FLOAT_EQ(player->transform().local_scale().x, c.scale)
        << "mission " << c.mission << " level " << c.level;
    EXPECT_EQ(tw.Find("Hud/Level")->GetComponent<wk::Text>()->text, std::to_string(c.level));
  }
}

TEST_F(PlayerTest, StatIncreasedRefillsTheUpgradedStat) {
  player->Init();
  player->Stats()->SetCurrentValue(StatType::hunger, 12);
  // The level has to change before StatIncreased, which derives the new maximum from it: 200 at
  // level 1, 205 at level 2. The current value then jumps from 12 to the full 205.
  StaticData::StatLevels[StatType::hunger] = 2;
  player->StatIncreased(StatType::hunger);
  EXPECT_EQ(player->Stats()->GetMaxValue(StatType::hunger), 205);
  EXPECT_EQ(Cur(StatType::hunger), 205);
}

// Armor is changed without a StatIncreased call, so the level must be read at each hit. Level 10
// takes off 38 percent: 5 becomes 3.1, rounds to 3, and 80 drops to 77. Level 1 takes off 6
// percent: 75 becomes 70.5, rounds to 70, and 7 is left.
TEST_F(PlayerTest, DamageGoesThroughArmor) {
  player->Init();
  StaticData::StatLevels[StatType::armor] = 10;
  player->TakeDamege(5, nullptr);
  EXPECT_EQ(Cur(StatType::health), 77);
  StaticData::StatLevels[StatType::armor] = 1;
  player->TakeDamege(75, nullptr);
  EXPECT_EQ(Cur(StatType::health), 7);
  player->TakeDamege(100, nullptr);  // clamped at 0
  EXPECT_EQ(Cur(StatType::health), 0);
}

TEST_F(PlayerTest, StickDrivesAndTurns) {
  player->Init();
  wk::Input::InjectAxis("Vertical", 0.5f);
  tw.Advance(1.0);
  EXPECT_NEAR(player->position().z, 5.0f, 0.1f);
  EXPECT_FLOAT_EQ(player->motion_speed, 5.0f);
  EXPECT_EQ(player->joystic_value, wk::Vec2(0, 0.5f));

  wk::Input::InjectAxis("Vertical", 0);
  wk::Input::InjectAxis("Horizontal", 0.5f);  // inside the dead zone
  tw.Advance(0.5);
  EXPECT_NEAR(player->transform().euler_angles().y, 0, 1e-3);
  // Past the dead zone 0.3 is taken off the stick value: (0.6 - 0.3) * 100 degrees per second for
  // one second is 30.
  wk::Input::InjectAxis("Horizontal", 0.6f);
  tw.Advance(1.0);
  EXPECT_NEAR(player->transform().euler_angles().y, 30, 1.0);
}

TEST_F(PlayerTest, OneJumpPerLanding) {
  player->Init();
  player->Jump();
  EXPECT_TRUE(player->jumping);
  player->Jump();
  EXPECT_TRUE(player->jumping);
  // With no physics here the landing is reported by hand; an empty collision is enough to clear
  // the flag.
  player->OnCollisionEnter(wk::Collision{});
  EXPECT_FALSE(player->jumping);
}

TEST_F(PlayerTest, LoneSingleFoodIsEatenAndLeaves) {
  player->Init();
  // Health and hunger are lowered first, since gains could not show at the maximum: 10 + 7 + 9 =
  // 26 and 10 + 30 = 40.
  player->Stats()->SetCurrentValue(StatType::health, 10);
  player->Stats()->SetCurrentValue(StatType::hunger, 10);
  int eaten = 0;
  wk::Connection on_eat = FoodAt("Berry")->OnEat.Subscribe([&](Food*) { ++eaten; });
  Enter("Berry");
  EXPECT_TRUE(EatShown());
  EXPECT_EQ(tw.Find("Hud/Eat")->GetComponent<wk::Image>()->sprite.path, "ui/eat");
  player->Eat();
  EXPECT_EQ(Cur(StatType::health), 26);  // both health pairs apply
  EXPECT_EQ(Cur(StatType::hunger), 40);
  EXPECT_EQ(eaten, 1);
  EXPECT_TRUE(player->linked_ojects.empty());
  EXPECT_FALSE(EatShown());
  // The popup names the later health pair.
  EXPECT_EQ(FoodAt("Berry")->EatText(), "Health +9 \n Food +30");
}

TEST_F(PlayerTest, EndlessFoodStaysButHidesTheButton) {
  player->Init();
  player->Stats()->SetCurrentValue(StatType::hunger, 10);
  Enter("Bush");
  player->Eat();
  EXPECT_EQ(Cur(StatType::hunger), 30);
  EXPECT_EQ(player->linked_ojects.size(), 1u);
  EXPECT_FALSE(EatShown());
  // Eat works from the list, not from the button, so the hidden button does not stop a second
  // helping: 30 + 20 = 50.
  player->Eat();
  EXPECT_EQ(Cur(StatType::hunger), 50);
}

// Eat takes the front of linked_ojects, so the order of entry decides: Apple gives 15 where Berry
// would have given 30. Berry is left over and keeps the button up.
TEST_F(PlayerTest, TwoSingleItemsEatTheFirstAndKeepTheButton) {
  player->Init();
  player->Stats()->SetCurrentValue(StatType::hunger, 0);
  Enter("Apple");
  Enter("Berry");
  Enter("Apple");  // already listed: no second entry
  EXPECT_EQ(player->linked_ojects.size(), 2u);
  player->Eat();
  EXPECT_EQ(Cur(StatType::hunger), 15);
  EXPECT_TRUE(EatShown());
  ASSERT_EQ(player->linked_ojects.size(), 1u);
  EXPECT_EQ(player->linked_ojects[0].mb(), FoodAt("Berry"));
}

TEST_F(PlayerTest, WaterAloneDoesNotShowTheButtonButDrinksWhenFirst) {
  player->Init();
  player->Stats()->SetCurrentValue(StatType::energy, 0);
  Enter("Pond");
  EXPECT_FALSE(EatShown());
  EXPECT_EQ(tw.Find("Hud/Eat")->GetComponent<wk::Image>()->sprite.path, "ui/drink");
  Enter("Apple");
  EXPECT_TRUE(EatShown());
  // Pond entered first, so it is used before Apple: energy goes from 0 to 40. Water is not used
  // up, so both entries stay.
  player->Eat();
  EXPECT_EQ(Cur(StatType::energy), 40);
  EXPECT_TRUE(EatShown());
  EXPECT_EQ(player->linked_ojects.size(), 2u);
  EXPECT_EQ(FoodAt("Pond")->DrinkText(), "Water +40 \n ");
}

TEST_F(PlayerTest, LeavingTheLastFoodHidesTheButton) {
  player->Init();
  Enter("Apple");
  Enter("Pond");
  searcher->Exit(*tw.Find("Apple"));
  EXPECT_TRUE(EatShown());  // water is still a Food entry
  searcher->Exit(*tw.Find("Pond"));
  EXPECT_FALSE(EatShown());
  EXPECT_TRUE(player->linked_ojects.empty());
}

TEST_F(PlayerTest, SearchersIgnoreWhatTheyMayNotReport) {
  player->Init();
  Enter("Rock");
  EXPECT_TRUE(player->linked_ojects.empty());
  // This searcher goes by tag: the same Apple is passed over until it is tagged Enemy, then
  // reported once.
  auto* enemies = tw.Create("EnemySearch")->AddComponent<EnemiesInterractibleSercher>();
  int seen = 0;
  enemies->Init([&](IInterractable*) { ++seen; }, nullptr);
  enemies->Enter(*tw.Find("Apple"));
  EXPECT_EQ(seen, 0);
  tw.Find("Apple")->set_tag("Enemy");
  enemies->Enter(*tw.Find("Apple"));
  EXPECT_EQ(seen, 1);
}

TEST_F(PlayerTest, CorpseCheckShowsTheEatButton) {
  player->Init();
  Enter("Apple");
  // Hidden by hand, so that only CorpseCheck can bring the button back.
  tw.Find("Hud/Eat")->SetActive(false);
  player->CorpseCheck(FoodAt("Apple"), false);
  EXPECT_FALSE(EatShown());
  player->CorpseCheck(FoodAt("Apple"), true);
  EXPECT_TRUE(EatShown());
}

}  // namespace

namespace {

// The game's player (content/templates/player.json) alone on flat ground: no HUD, no main
// controller; what the game scene adds to it are references to its HUD.
class PlayerTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    for (StatType s : kAllStats) StaticData::StatLevels[s] = 1;
    wk::Input::Reset();
    // The box is 1 high and centred at y = -0.5, which puts its top at y = 0.
    tw.Load(R"({"entities":[
      {"name":"Ground","layer":12,"position":[0,-0.5,0],
       "components":[{"type":"BoxCollider","size":[400,1,400]}]},
      {"name":"Player","template":"player"}]})");
    // A failed ASSERT ends SetUp and gtest then skips the test body, so a null player is not used
    // there.
    ASSERT_NE(tw.Find("Player"), nullptr) << ::testing::PrintToString(tw.log().Lines());
    player = tw.Find("Player")->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    player->Init();
    tw.Advance(0.5);  // settle on the ground
  }
  void TearDown() override { wk::Input::Reset(); }
  TestWorld tw;
  PlayerController* player = nullptr;
};

TEST_F(PlayerTemplateTest, StickForwardFiveSecondsMovesBaseSpeedTimesFive) {
  const wk::Vec3 start = player->position();
  wk::Input::InjectAxis("Vertical", 1);
  tw.Advance(5.0);
  const wk::Vec3 moved = player->position() - start;
  EXPECT_NEAR(moved.z, 8 * 5, 0.2f);  // base_speed 8
  EXPECT_NEAR(moved.x, 0, 0.05f);
}

TEST_F(PlayerTemplateTest, StandingStillDrainsButRegenerationKeepsHealthFull) {
  PlayerStats* s = player->Stats();
  // SetUp already ran 0.5 s, so the total is 300 s: 150 hunger ticks leave 50 and 120 energy ticks
  // leave 80. The slack of 1 covers a tick that falls on the last frame. Neither bar empties, so
  // health pays nothing.
  tw.Advance(300.0 - 0.5);
  // The game's player: hunger 200 drains 1 every 2 s, energy 200 1 every 2.5 s.
  EXPECT_NEAR(s->GetCurrentValue(StatType::hunger), 50, 1);
  EXPECT_NEAR(s->GetCurrentValue(StatType::energy), 80, 1);
  EXPECT_EQ(s->GetCurrentValue(StatType::health), s->GetMaxValue(StatType::health));
  EXPECT_EQ(tw.log().Errors(), 0) << ::testing::PrintToString(tw.log().Lines());
}

}  // namespace
