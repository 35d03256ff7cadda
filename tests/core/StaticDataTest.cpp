/*
 * Checks how the player's progression is loaded, changed and saved. The progression lives in
 * static fields of StaticData: Init fills them from the store behind wk::Prefs, and AddExp,
 * AddGold and the ally setter change them. The first group of tests uses the test world's own
 * store; StoredSaveTest swaps in a real SQLite file so that rows can be damaged through SQL before
 * the load. The file tests follow a fixed order: write a good save, plant the damage, start, then
 * compare fields, log and file.
 */
#include <climits>

#include "CoreFixture.h"
#include "platform/storage/RawSql.h"
#include "platform/storage/ScratchDir.h"
#include "platform/storage/SettingsStore.h"

namespace {

const char* const kKeys[] = {"GoldCurrent",       "GoldTotal",   "PlayerLevel", "HigestLevel",
                             "TutorialCompleted", "ChildCount",  "AllyCount",   "HealthLevel",
                             "HungerLevel",       "EnergyLevel", "DamageLevel", "ArmorLevel",
                             "RegenHpLevel"};

class StaticDataTest : public CoreTest {
 protected:
  // Counts OnGain calls since SetUp, so a test that runs several cases has to zero it between
  // them.
  int gains = 0;
  wk::Connections subs;
  void SetUp() override {
    CoreTest::SetUp();
    StaticData::OnGain.Subscribe(subs, [this] { ++gains; });
  }
};

TEST_F(StaticDataTest, FirstStartLoadsDefaultsAndSavesThemAtOnce) {
  StaticData::Init();
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::HigestLevel, 1);
  EXPECT_EQ(StaticData::MissionLevel, 1);
  // The store began without these keys, so finding them proves that Init itself saved.
  for (const char* k : kKeys) EXPECT_TRUE(wk::Prefs::HasKey(k)) << k;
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
  // The prices checked in this file fit 30 + 5 * (level - 1): level 4 gives 45, level 1 gives 30
  // and level 10 gives 75.
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::damage), 45);
  // Changed behind the back of the loaded fields: a second read of the store would bring 1 instead
  // of 70.
  s.SetInt("GoldCurrent", 1);
  StaticData::Init();  // second scene of the run: memory wins
  EXPECT_EQ(StaticData::GoldCurrent, 70);
}

TEST_F(StaticDataTest, OutOfRangeStoredLevelsAreClampedWithOneErrorEach) {
  auto& s = tw->store();
  s.SetInt("GoldCurrent", 5);
  s.SetInt("PlayerLevel", 0);
  s.SetInt("HigestLevel", 3);
  // Puts every stat level in range first, so that only the two overwritten below can raise an
  // error.
  for (StatType t : kAllStats) s.SetInt(StaticData::LevelKey(t), 1);
  s.SetInt("ArmorLevel", 11);
  s.SetInt("HealthLevel", -2);
  StaticData::Init();
  EXPECT_EQ(StaticData::PlayerLevel, 1);
  EXPECT_EQ(StaticData::StatLevels[StatType::armor], 10);
  EXPECT_EQ(StaticData::StatLevels[StatType::health], 1);
  // One each for PlayerLevel (0 becomes 1), ArmorLevel (11 becomes 10) and HealthLevel (-2 becomes
  // 1).
  EXPECT_EQ(tw->log().Errors(), 3);
  EXPECT_EQ(tw->log().Count("\"ArmorLevel\""), 1);
}

// One AddExp call: the level and experience before it, the amount added, the level and experience
// expected after it, and whether OnGain must fire.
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
    // The fields are set directly, without Init, so a case does not depend on the one before it.
    // For level 6 with 640 + 20 = 660 and a need of 650, the level becomes 7 and 10 is left.
    StaticData::PlayerLevel = c.level;
    StaticData::ExpCurrent = c.exp;
    gains = 0;
    StaticData::AddExp(c.add);
    EXPECT_EQ(StaticData::PlayerLevel, c.want_level) << c.level << "+" << c.add;
    EXPECT_EQ(StaticData::ExpCurrent, c.want_exp) << c.level << "+" << c.add;
    EXPECT_EQ(gains, c.gain ? 1 : 0) << c.level << "+" << c.add;
  }
  // From level 6 on the needs fit 350 + 50 * level: 650 at 6, 850 at 10, 1850 at 30. Level 5 needs
  // 500, not the 600 that formula would give.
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
  // Still the 0 saved by Init; the 40 exists only in memory until something else saves.
  EXPECT_EQ(wk::Prefs::GetInt("GoldTotal"), 0);
  StaticData::AddGold(9);
  EXPECT_EQ(wk::Prefs::GetInt("GoldCurrent"), 9);
  // AddGold saves the whole progression, so the earlier experience reaches the store with it.
  EXPECT_EQ(wk::Prefs::GetInt("GoldTotal"), 40);
  StaticData::ally_info.set_AllyCount(1);
  EXPECT_EQ(wk::Prefs::GetInt("AllyCount"), 1);
}

TEST_F(StaticDataTest, StatValuesPricesAndCapacities) {
  StaticData::Init();
  EXPECT_EQ(StaticData::GetStatValue(StatType::energy), 200);
  StaticData::StatLevels[StatType::energy] = 10;
  // Nine levels above the first add 270 to the 200 of level 1.
  EXPECT_EQ(StaticData::GetStatValue(StatType::energy), 470);
  EXPECT_EQ(StaticData::GetStatValue(StatType(9)), 100);
  EXPECT_EQ(StaticData::GetStatValueNext(StatType::damage), 3);
  StaticData::StatLevels[StatType::damage] = 10;
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::damage), 75);
  // Each stat owns its price list.
  StaticData::StatUpgradePrices[StatType::armor][0] = 1;
  // Armor's first price was just set to 1; a list shared between stats would give 1 here instead
  // of 30.
  EXPECT_EQ(StaticData::GetUpgradePrice(StatType::health), 30);

  const AllyInfo& a = StaticData::ally_info;
  struct Cap {
    int level, ally, next_ally, child;
  };
  // Ally room grows at levels 5, 15, 25 and 35, so level 14 still holds 1 and points to 15. At 35
  // the next level is 0, meaning there is none left.
  const Cap caps[] = {{4, 0, 5, 0},   {5, 1, 15, 0},  {14, 1, 15, 1},
                      {25, 3, 35, 2}, {30, 3, 35, 3}, {35, 4, 0, 3}};
  for (const Cap& c : caps) {
    StaticData::PlayerLevel = c.level;
    EXPECT_EQ(a.AllyCapacity(), c.ally) << c.level;
    EXPECT_EQ(a.NextAllyLevel(), c.next_ally) << c.level;
    EXPECT_EQ(a.ChildCapacity(), c.child) << c.level;
  }
  StaticData::PlayerLevel = 5;
  // Level 5 has room for one ally and for no child.
  EXPECT_TRUE(a.AllyAllowed());
  EXPECT_FALSE(a.ChildAllowed());
}

// A saved game of a player well into the game, one value per key, so a key that falls back or
// is overwritten shows.
const std::pair<const char*, int> kSaved[] = {
    {"GoldCurrent", 740},     {"GoldTotal", 320}, {"PlayerLevel", 16}, {"HigestLevel", 9},
    {"TutorialCompleted", 1}, {"ChildCount", 1},  {"AllyCount", 2},    {"HealthLevel", 4},
    {"HungerLevel", 3},       {"EnergyLevel", 5}, {"DamageLevel", 6},  {"ArmorLevel", 7},
    {"RegenHpLevel", 8}};

// Gives the loaded field that belongs to a settings key, so tests can loop over kSaved. The bool
// becomes 1 or 0 to compare with the stored int. ADD_FAILURE does not stop the test, hence the
// return after it.
int FieldOf(const std::string& key) {
  if (key == "GoldCurrent") return StaticData::GoldCurrent;
  if (key == "GoldTotal") return StaticData::ExpCurrent;
  if (key == "PlayerLevel") return StaticData::PlayerLevel;
  if (key == "HigestLevel") return StaticData::HigestLevel;
  if (key == "TutorialCompleted") return StaticData::TutorialCompleted ? 1 : 0;
  if (key == "ChildCount") return StaticData::ally_info.child_count;
  if (key == "AllyCount") return StaticData::ally_info.ally_count;
  for (StatType t : kAllStats)
    if (key == StaticData::LevelKey(t)) return StaticData::StatLevels[t];
  ADD_FAILURE() << "no field for " << key;
  return 0;
}

// The progression store over a real settings file, so rows can hold what the store's API never
// writes.
class StoredSaveTest : public StaticDataTest {
 protected:
  void SetUp() override {
    StaticDataTest::SetUp();
    // This store is local and closes when SetUp ends, before Plant or Start opens the same file.
    auto store = wk::OpenSqliteStore(path_);
    for (auto [key, value] : kSaved) store->SetInt(key, value);
    ASSERT_TRUE(store->Save());
  }
  void TearDown() override {
    // Prefs still points at store_, so the world's store goes back in before store_ is destroyed.
    wk::Prefs::Install(&tw->store());
    store_.reset();
    StaticDataTest::TearDown();
  }
  // Opens the file as the game does at start and loads the progression from it.
  void Start() {
    // Call this once per test and after Plant: Init loads only once per run, so later damage to
    // the file would not be seen.
    store_ = wk::OpenSqliteStore(path_);
    wk::Prefs::Install(store_.get());
    tw->log().Clear();
    StaticData::Init();
  }
  // An empty string from RunSql means success. A failed ASSERT_EQ leaves only Plant, and the test
  // body goes on.
  void Plant(const std::string& sql) { ASSERT_EQ(wk::test::RunSql(path_, sql), ""); }

  // The order of these members matters: path_ is built from dir_, and destruction runs backwards,
  // so the store goes before its folder.
  wk::test::ScratchDir dir_;
  std::string path_ = dir_.File("settings.db");
  std::unique_ptr<wk::SettingsStore> store_;
};

struct BadValue {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* key;
  const char* row;  // SET clause of the planted row
  int want;         // the field after the load
};

class BadValueTest : public StoredSaveTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValueTest, OnlyTheBadKeyFallsBackWithOneErrorNamingIt) {
  const BadValue& c = GetParam();
  Plant(std::string("UPDATE settings SET ") + c.row + " WHERE key = '" + c.key + "'");
  Start();
  // A gold key that is present but unreadable does not count as a first start; only a missing one
  // brings the default load.
  EXPECT_FALSE(tw->log().Contains("Default Load"));
  EXPECT_EQ(tw->log().Errors(), 1);
  EXPECT_EQ(tw->log().Count(std::string("\"") + c.key + "\""), 1);
  EXPECT_EQ(FieldOf(c.key), c.want);
  StaticData::Save();
  ASSERT_TRUE(store_->Save());
  // A second store reads the file afresh, which shows that the replacement value was written and
  // the other twelve keys kept theirs.
  auto reread = wk::OpenSqliteStore(path_);
  for (auto [key, value] : kSaved) {
    const int want = std::string(key) == c.key ? c.want : value;
    EXPECT_EQ(FieldOf(key), want) << key;
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(reread->GetInt(key, -1), want) << key;
  }
}

// Numbers out of range go to the nearest limit: 1099511627776 (2 to the 40th) gives kMaxGold and
// its negative gives 0. Values of the wrong kind give the key's default, which is 0 for gold and 1
// for levels.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadValueTest,
    ::testing::Values(
        BadValue{"GoldBeyondInt", "GoldCurrent", "ival = 1099511627776", StaticData::kMaxGold},
        BadValue{"GoldBelowInt", "GoldCurrent", "ival = -1099511627776", 0},
        BadValue{"GoldNegative", "GoldCurrent", "ival = -5", 0},
        BadValue{"GoldAsTextInIntRow", "GoldCurrent", "ival = 'lots'", 0},
        BadValue{"GoldNull", "GoldCurrent", "ival = NULL", 0},
        BadValue{"GoldBlob", "GoldCurrent", "ival = x'00ff'", 0},
        BadValue{"GoldReal", "GoldCurrent", "ival = 2.5", 0},
        BadValue{"GoldUnknownKind", "GoldCurrent", "kind = 7", 0},
        BadValue{"GoldStoredAsString", "GoldCurrent", "kind = 1, ival = NULL, sval = '740'", 0},
        BadValue{"ExpAtIntMax", "GoldTotal", "ival = 2147483647", StaticData::kMaxExp},
        BadValue{"LevelAsText", "PlayerLevel", "ival = 'sixteen'", 1},
        BadValue{"LevelBeyondReach", "PlayerLevel", "ival = 50000000", StaticData::kMaxPlayerLevel},
        BadValue{"AlliesNegative", "AllyCount", "ival = -3", 0},
        BadValue{"OffspringNull", "ChildCount", "ival = NULL", 0},
        BadValue{"StatBlob", "ArmorLevel", "ival = x'01'", 1},
        BadValue{"TutorialText", "TutorialCompleted", "kind = 1, ival = NULL, sval = 'yes'", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredSaveTest, AMissingGoldKeyLoadsDefaultsButKeepsTheKeysThatArePresent) {
  Plant("DELETE FROM settings WHERE key IN ('GoldCurrent', 'GoldTotal')");
  Start();
  EXPECT_TRUE(tw->log().Contains("Default Load"));
  // A missing key is not an error, unlike a damaged one.
  EXPECT_EQ(tw->log().Errors(), 0);
  EXPECT_EQ(StaticData::GoldCurrent, 0);
  EXPECT_EQ(StaticData::ExpCurrent, 0);
  for (auto [key, value] : kSaved) {
    if (std::string(key) == "GoldCurrent" || std::string(key) == "GoldTotal") continue;
    EXPECT_EQ(FieldOf(key), value) << key;
  }
  // The default load saved at once, and over nothing the player had.
  EXPECT_EQ(store_->GetInt("GoldCurrent", -1), 0);
  EXPECT_EQ(store_->GetInt("PlayerLevel"), 16);
}

TEST_F(StaticDataTest, SumsOnTheLargestValuesSaturateInsteadOfWrapping) {
  auto& s = tw->store();
  // Fills the other keys with good values, so the three errors below belong to the three set next.
  for (auto [key, value] : kSaved) s.SetInt(key, value);
  s.SetInt("GoldCurrent", INT_MAX);
  s.SetInt("GoldTotal", INT_MAX);
  s.SetInt("PlayerLevel", 50'000'000);
  StaticData::Init();
  EXPECT_EQ(tw->log().Errors(), 3);
  EXPECT_EQ(StaticData::GoldCurrent, StaticData::kMaxGold);
  EXPECT_EQ(StaticData::ExpCurrent, StaticData::kMaxExp);
  EXPECT_EQ(StaticData::PlayerLevel, StaticData::kMaxPlayerLevel);
  StaticData::AddGold(INT_MAX);
  StaticData::AddExp(INT_MAX);
  EXPECT_EQ(StaticData::GoldCurrent, StaticData::kMaxGold);
  // Only the sign is checked: a wrapped sum would be negative.
  EXPECT_GE(StaticData::ExpCurrent, 0);
  EXPECT_EQ(StaticData::PlayerLevel, StaticData::kMaxPlayerLevel);
  // A level set from outside the store's clamp still gives a need without overflow.
  StaticData::PlayerLevel = INT_MAX;
  // A need of 50 per level would overflow int here, so it stops at INT_MAX. Experience cannot
  // exceed that, so the AddExp below cannot raise the level past INT_MAX.
  EXPECT_EQ(StaticData::ExpTotal(), INT_MAX);
  StaticData::AddExp(INT_MAX);
  EXPECT_EQ(StaticData::PlayerLevel, INT_MAX);
  // Gold has a floor as well: taking away more than there is leaves 0.
  StaticData::AddGold(INT_MIN);
  EXPECT_EQ(StaticData::GoldCurrent, 0);
}

}  // namespace
