#include "CoreFixture.h"
#include "platform/storage/SettingsStore.h"

namespace {

class StaticDataTest : public CoreTest {
 protected:
  int gains = 0;
  void SetUp() override {
    CoreTest::SetUp();
    GameSystems::Get().player_gain = [this] { ++gains; };
  }
};

TEST_F(StaticDataTest, FirstStartLoadsDefaultsAndSavesThemAtOnce) {
  StaticData::Init();
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_EQ(StaticData::MissionLevel, 1);
  const char* keys[] = {"GoldCurrent",       "GoldTotal",   "PlayerLevel", "HigestLevel",
                        "TutorialCompleted", "ChildCount",  "AllyCount",   "HealthLevel",
                        "HungerLevel",       "EnergyLevel", "DamageLevel", "ArmorLevel",
                        "RegenHpLevel"};
  for (const char* k : keys) EXPECT_TRUE(wk::Prefs::HasKey(k)) << k;
  EXPECT_EQ(wk::Prefs::GetInt("HealthLevel"), 1);
  EXPECT_TRUE(tw->log().Contains("Default Load"));
}

TEST_F(StaticDataTest, LoadReadsTheThirteenKeysAndInitRunsOncePerRun) {
  auto& s = tw->store();
  s.SetInt("GoldCurrent", 70);
  s.SetInt("GoldTotal", 33);  // experience, despite the name
  s.SetInt("PlayerLevel", 7);
  s.SetInt("HigestLevel", 12);
  s.SetInt("TutorialCompleted", 2);  // anything but 1 is false
  s.SetInt("AllyCount", 1);
  s.SetInt("ChildCount", 2);
  s.SetInt("DamageLevel", 4);
  StaticData::Init();
  EXPECT_EQ(StaticData::GoldCurrent, 70);
  EXPECT_EQ(StaticData::ExpCurrent, 33);
  EXPECT_EQ(StaticData::PlayerLevel, 7);
  EXPECT_EQ(StaticData::HigestLevel, 12);
  EXPECT_FALSE(StaticData::TutorialCompleted);
  EXPECT_EQ(StaticData::ally_info.ally_count, 1);
  EXPECT_EQ(StaticData::ally_info.child_count, 2);
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::damage), 45);
  s.SetInt("GoldCurrent", 1);
  StaticData::Init();  // second scene of the run: memory wins
  EXPECT_EQ(StaticData::GoldCurrent, 70);
}

TEST_F(StaticDataTest, OutOfRangeStoredLevelsAreClampedWithOneErrorEach) {
  auto& s = tw->store();
  s.SetInt("GoldCurrent", 5);
  s.SetInt("PlayerLevel", 0);
  s.SetInt("HigestLevel", 3);
  for (StatType t : kAllStats) s.SetInt(StaticData::LevelKey(t), 1);
  s.SetInt("ArmorLevel", 11);
  s.SetInt("HealthLevel", -2);
  StaticData::Init();
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::StatLevels[StatType::armor], 10);
  EXPECT_EQ(StaticData::StatLevels[StatType::health], 1);
  EXPECT_EQ(tw->log().Errors(), 3);
  EXPECT_EQ(tw->log().Count("\"ArmorLevel\""), 1);
}

struct ExpCase {
  int level, exp, add;
  int want_level, want_exp;
  bool gain;
};

TEST_F(StaticDataTest, ExperienceTableAndOneLevelPerCall) {
  const ExpCase cases[] = {
      {5, 500, 0, 5, 500, false},  // equal is not enough
      {5, 500, 1, 6, 1, true},     // last level of the table calls Gain
      {6, 640, 20, 7, 10, false},  // formula levels do not
      {1, 0, 1000, 2, 900, true},  // one level per call, surplus kept
      {2, 900, 0, 3, 700, true},   // and applied by the next call
      {20, 0, 1351, 21, 1, false},
  };
  for (const ExpCase& c : cases) {
    StaticData::PlayerLevel = c.level;
    StaticData::ExpCurrent = c.exp;
    gains = 0;
    StaticData::AddExp(c.add);
    EXPECT_EQ(StaticData::PlayerLevel, c.want_level) << c.level << "+" << c.add;
    EXPECT_EQ(StaticData::ExpCurrent, c.want_exp) << c.level << "+" << c.add;
    EXPECT_EQ(gains, c.gain ? 1 : 0) << c.level << "+" << c.add;
  }
  const std::pair<int, int> totals[] = {{1, 100}, {5, 500},  {6, 650},
                                        {7, 700}, {10, 850}, {30, 1850}};
  for (auto [level, need] : totals) {
    StaticData::PlayerLevel = level;
    EXPECT_EQ(StaticData::ExpTotal(), need) << level;
  }
}

TEST_F(StaticDataTest, AddExpDoesNotSaveButAddGoldDoes) {
  StaticData::Init();
  StaticData::AddExp(40);
  EXPECT_EQ(wk::Prefs::GetInt("GoldTotal"), 0);
  StaticData::AddGold(9);
  EXPECT_EQ(wk::Prefs::GetInt("GoldCurrent"), 9);
  EXPECT_EQ(wk::Prefs::GetInt("GoldTotal"), 40);
  StaticData::ally_info.set_AllyCount(1);
  EXPECT_EQ(wk::Prefs::GetInt("AllyCount"), 1);
}

TEST_F(StaticDataTest, StatValuesPricesAndCapacities) {
  StaticData::Init();
  EXPECT_EQ(StaticData::GetStatValue(StatType::energy), 200);
  StaticData::StatLevels[StatType::energy] = 10;
  EXPECT_EQ(StaticData::GetStatValue(StatType::energy), 470);
  EXPECT_EQ(StaticData::GetStatValue(StatType(9)), 100);
  EXPECT_EQ(StaticData::GetStatValueNext(StatType::damage), 3);
  StaticData::StatLevels[StatType::damage] = 10;
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::damage), 75);
  // Each stat owns its price list.
  StaticData::StatUpgradePrices[StatType::armor][0] = 1;
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::health), 30);

  const AllyInfo& a = StaticData::ally_info;
  struct Cap {
    int level, ally, next_ally, child;
  };
  const Cap caps[] = {{4, 0, 5, 0},   {5, 1, 15, 0},  {14, 1, 15, 1},
                      {25, 3, 35, 2}, {30, 3, 35, 3}, {35, 4, 0, 3}};
  for (const Cap& c : caps) {
    StaticData::PlayerLevel = c.level;
    EXPECT_EQ(a.AllyCapacity(), c.ally) << c.level;
    EXPECT_EQ(a.NextAllyLevel(), c.next_ally) << c.level;
    EXPECT_EQ(a.ChildCapacity(), c.child) << c.level;
  }
  StaticData::PlayerLevel = 5;
  EXPECT_TRUE(a.AllyAllowed());
  EXPECT_FALSE(a.ChildAllowed());
}

}  // namespace
