/*
 * Runs the achievement controller inside a loaded scene and checks how deeds are counted, shown,
 * rewarded and kept. A test fills the list and then calls Start, which turns the list into scene
 * JSON; from then on, deeds reach the controller as events, direct calls or a body entering a
 * trigger. Results are read back from the controller's task, its row on the panel, the popup and
 * the store. A task's value is what is still to do, so it falls to zero while the row shows the
 * target minus that value. StartAgain loads the same list over the stored keys, which shows what a
 * restart keeps.
 */
#include "QuestWorld.h"
#include "hud/AchievementAttribute.h"
#include "hud/AchievementPanel.h"
#include "hud/PopupInfo.h"
#include "missions/AchievementController.h"
#include "missions/TaskController.h"
#include "platform/ui/Ui.h"

namespace {

// Describes one achievement for the generated scene. The type is one of the k constants below, and
// count is the target written as the task's starting value. An empty point leaves that field out
// of the JSON altogether.
struct Ach {
  Ach(std::string n, int t, std::string k, int c, int r = 50, std::string p = "")
      : name(std::move(n)), type(t), key(std::move(k)), count(c), reward(r), point(std::move(p)) {}
  std::string name;
  int type;
  std::string key;
  int count;
  int reward;
  std::string point;
};

// The achievements' entity with one row per achievement (copies of the game's row), a popup and
// two places to find.
std::string AchievementsEntity(const std::vector<Ach>& list, int extra_rows = 0) {
  std::string tasks, rows;
  for (size_t i = 0; i < list.size(); ++i) {
    const Ach& a = list[i];
    if (i) tasks += ",";
    // Names, keys and points are pasted in unescaped, so a quote or backslash in one would break
    // the JSON. Achievement i is tied to Row i, so its index in the list is also its row's first
    // place on the panel.
    tasks += R"({"name": ")" + a.name + R"(", "AchievementText": "About )" + a.name +
             R"(", "achievementType": )" + std::to_string(a.type) +
             R"(, "task_keys_values": {"task_key": ")" + a.key + R"(", "value": )" +
             std::to_string(a.count) + R"(}, "achievementAttribute": "Ach/Rows/Row)" +
             std::to_string(i) + R"(", "reward": )" + std::to_string(a.reward) +
             (a.point.empty() ? "" : R"(, "point": ")" + a.point + "\"") + "}";
  }
  // Names must match the Ach/Rows/Row paths written above. The extra rows come last and belong to
  // no achievement; they only make the panel longer.
  for (size_t i = 0; i < list.size() + size_t(extra_rows); ++i)
    rows += std::string(i ? "," : "") + R"({"name": "Row)" + std::to_string(i) +
            R"(", "template": "achievements/row"})";
  // The leading comma means this text can only follow another entity. The popup starts inactive,
  // so it shows up only once something is achieved. The two places lie 100 m apart with a radius
  // of 5, so a body in one is never in the other.
  return R"(, {"name": "Ach", "components": [{"type": "AchievementController",
      "newAchievementsPanel": "Ach/Popup", "achievement": [)" +
         tasks + R"(]}], "children": [
      {"name": "Popup", "active": false, "components": [{"type": "PopupInfo",
        "label": "Ach/Popup/Label"}], "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
      {"name": "Rows", "children": [)" +
         rows + R"(]},
      {"name": "Places", "children": [
        {"name": "Ford", "layer": 11, "position": [50, 0, 0], "components": [
          {"type": "SphereCollider", "is_trigger": true, "radius": 5},
          {"type": "AchievementQuestFind", "achievementController": "Ach"}]},
        {"name": "Cave", "layer": 11, "position": [-50, 0, 0], "components": [
          {"type": "SphereCollider", "is_trigger": true, "radius": 5},
          {"type": "AchievementQuestFind", "achievementController": "Ach"}]}]}]})";
}

constexpr const char* kMain = R"(, "achievement_controller": "Ach")";
// These go into the scene as bare numbers for achievementType, so they have to agree with the
// controller's own numbering.
constexpr int kKill = 0, kEat = 1, kPassQuest = 2, kDead = 3, kUpLevel = 4, kFind = 5, kGrap = 6,
              kTimeGrap = 7;

class AchievementTest : public QuestTest {
 protected:
  // Read when Start or StartAgain runs, so it must be filled before the first and may be changed
  // between the two.
  std::vector<Ach> list;
  int extra_rows = 0;

  void Start() { Load(kMain, AchievementsEntity(list, extra_rows)); }
  void StartAgain() { Restart(kMain, AchievementsEntity(list, extra_rows)); }
  AchievementController* C() { return AchievementController::Instance(); }
  // Indexes follow the order of the list, and the scene must be loaded first.
  AchievementController::AchievementTask& A(int i) { return C()->achievement[size_t(i)]; }
  AchievementAttribute* Row(int i) { return A(i).achievementAttribute.Get(); }
  std::string Progress(int i) { return Row(i)->Progress->text; }
  // Gives an empty string while the popup is hidden, so a test can tell "nothing achieved yet"
  // from the name of an achievement.
  std::string Popup() {
    auto* p = tw->Find("Ach/Popup");
    return p->active_self() ? p->GetComponent<PopupInfo>()->label->text : "";
  }
  // The default of -99 keeps a missing key apart from a stored 0, which is a real value for both
  // counts and flags.
  int Stored(const std::string& key) { return tw->store().GetInt(key, -99); }
};

TEST_F(AchievementTest, FirstInitialisationWritesTheFourKeysOfEveryNameAndFillsTheRows) {
  list = {{"Rat Catcher", kKill, "Rat", 10, 40}, {"Cave", kFind, "", 1, 60, "Ach/Places/Cave"}};
  Start();
  EXPECT_EQ(Stored("Achivka"), 1);
  EXPECT_EQ(Stored("Rat Catchervalue"), 10);
  // Both numbers start at 10, but only the first counts down. The row's text comes from the pair:
  // 10 - 10 gives "0/10".
  EXPECT_EQ(Stored("Rat CatchervalueMAX"), 10);
  EXPECT_EQ(Stored("Rat Catcherbool"), 0);
  EXPECT_EQ(Stored("Rat CatcherboolActive"), 0);
  EXPECT_EQ(Stored("CavevalueMAX"), 1);
  AchievementAttribute* row = Row(0);
  EXPECT_EQ(row->NameAchievement->text, "Rat Catcher");
  EXPECT_EQ(row->TextAchievement->text, "About Rat Catcher");
  EXPECT_EQ(row->Progress->text, "0/10");
  EXPECT_EQ(row->CountMoney, 40);
  EXPECT_EQ(row->CountMoneyText->text, "+40");
  EXPECT_FALSE(row->getButton->interactable);
  EXPECT_FALSE(row->ImageReward->active_self());
  EXPECT_EQ(row->getButton->disabled_color, wk::Color(1, 1, 1, 1));
  // Places, won missions and long grabs show no count.
  EXPECT_TRUE(Row(0)->Progress->entity().active_self());
  EXPECT_FALSE(Row(1)->Progress->entity().active_self());
  EXPECT_EQ(tw->log().Count("False"), 2);
}

// The target is reached by nine deaths of a wolf and one of a rat, since the key "all" takes any
// kind. After nine the value is 1 and nothing has been announced; the tenth brings it to 0,
// switches on the button and lifts the row from place 1 to 0, above the unachieved one.
TEST_F(AchievementTest, TenDeathsOfAnyAnimalAchieveItOnceMovingTheRowUpAndNamingIt) {
  list = {{"Other", kEat, "all", 5}, {"Hunter", kKill, "all", 10}};
  Start();
  EXPECT_EQ(Row(1)->transform().GetSiblingIndex(), 1);
  NPCBehaviour* wolf = Animal({"Wolf"});
  for (int i = 1; i <= 9; ++i) {
    Kill(wolf);
    EXPECT_EQ(Progress(1), std::to_string(i) + "/10");
  }
  EXPECT_FALSE(A(1).isActive);
  EXPECT_EQ(Popup(), "");
  Kill(Animal({"Rat"}));
  EXPECT_TRUE(A(1).isActive);
  EXPECT_EQ(Progress(1), "10/10");
  EXPECT_EQ(Row(1)->transform().GetSiblingIndex(), 0);
  EXPECT_TRUE(Row(1)->getButton->interactable);
  EXPECT_EQ(Popup(), "Hunter");
  EXPECT_EQ(Stored("HunterboolActive"), 1);
  EXPECT_EQ(Stored("Huntervalue"), 0);
  // An eleventh death must leave the count at 0, not take it to -1, which would show as "11/10".
  Kill(wolf);
  EXPECT_EQ(Progress(1), "10/10");
  EXPECT_EQ(Stored("Huntervalue"), 0);
  EXPECT_EQ(A(0).task_keys_values.value, 5);  // a death is no meal
}

// One deed against one achievement. The order of animal_keys matters, as only the first is
// compared with the achievement's key.
struct KeyCase {
  const char* label;
  int type;
  const char* achievement_key;
  std::vector<std::string> animal_keys;
  int event;  // 0 death, 1 meal, 2 grab
  bool counted;
};

// The fixture already has a gtest Test base, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second one.
class AchievementKeyTest : public AchievementTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AchievementKeyTest, OnlyTheFirstKeyOfTheAnimalAndTheRightDeedCount) {
  const KeyCase& k = GetParam();
  // A target of 3 leaves room after a single deed: a counted one gives 2, an ignored one leaves 3,
  // and neither achieves it.
  list = {{"A", k.type, k.achievement_key, 3}};
  Start();
  NPCBehaviour* npc = Animal(k.animal_keys);
  if (k.event == 0) Kill(npc);
  if (k.event == 1) Eat(npc);
  if (k.event == 2) Main()->player->OnGrap.Raise(npc);
  EXPECT_EQ(A(0).task_keys_values.value, k.counted ? 2 : 3);
  EXPECT_EQ(Stored("Avalue"), k.counted ? 2 : 3);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Deeds, AchievementKeyTest,
    ::testing::Values(KeyCase{"KillFirstKey", kKill, "Wolf", {"Wolf", "Predator"}, 0, true},
                      KeyCase{"KillSecondKey", kKill, "Predator", {"Wolf", "Predator"}, 0, false},
                      KeyCase{"KillAll", kKill, "all", {"Snake"}, 0, true},
                      KeyCase{"KillOtherKind", kKill, "Wolf", {"Zebra"}, 0, false},
                      KeyCase{"MealOfZebra", kEat, "Zebra", {"Zebra"}, 1, true},
                      KeyCase{"MealIsNoKill", kKill, "Zebra", {"Zebra"}, 1, false},
                      KeyCase{"DeathIsNoMeal", kEat, "Zebra", {"Zebra"}, 0, false},
                      KeyCase{"GrabOfRat", kGrap, "Rat", {"Rat"}, 2, true},
                      KeyCase{"GrabIsNoKill", kKill, "Rat", {"Rat"}, 2, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Even the key "all" needs an animal with at least one key, and a death without an animal is
// passed over too; the value stays at 3.
TEST_F(AchievementTest, AnAnimalWithoutKeysCountsForNothingAndSaysSo) {
  list = {{"A", kKill, "all", 3}};
  Start();
  Kill(Animal({}, "Keyless"));
  Kill(nullptr);
  EXPECT_EQ(A(0).task_keys_values.value, 3);
  EXPECT_TRUE(tw->log().Contains("\"Keyless\" has no task_key"));
}

TEST_F(AchievementTest, CollectingPaysOnceStoresTheBoolAndSurvivesARestart) {
  list = {{"First Blood", kKill, "all", 1, 50}};
  // With the one real row this makes 25, at places 0 to 24, so place 20 exists.
  extra_rows = 24;  // a full panel: the collected row goes to place 20
  Start();
  StaticData::GoldCurrent = 1000;
  Kill(Animal({"Rat"}));
  wk::Button* get = Row(0)->getButton.Get();
  ASSERT_TRUE(get->interactable);
  EXPECT_TRUE(get->Click());
  EXPECT_EQ(StaticData::GoldCurrent, 1050);
  EXPECT_EQ(Main()->gold->text, "1050");
  EXPECT_EQ(Stored("First Bloodbool"), 1);
  EXPECT_EQ(Stored("GoldCurrent"), 1050);
  EXPECT_EQ(Row(0)->transform().GetSiblingIndex(), 20);
  EXPECT_TRUE(Row(0)->ImageReward->active_self());
  EXPECT_FALSE(get->Click());  // the button is off now
  EXPECT_EQ(StaticData::GoldCurrent, 1050);

  // The flag for a collected reward comes back from the store, so the row returns to place 20 with
  // its button off and the gold isn't paid again.
  StartAgain();
  EXPECT_EQ(tw->log().Count("True"), 1);
  EXPECT_TRUE(tw->log().Contains("1First Blood"));
  EXPECT_TRUE(A(0).isActive);
  EXPECT_TRUE(A(0).isGetReward);
  EXPECT_EQ(Row(0)->transform().GetSiblingIndex(), 20);
  EXPECT_TRUE(Row(0)->ImageReward->active_self());
  EXPECT_FALSE(Row(0)->getButton->Click());
  EXPECT_EQ(StaticData::GoldCurrent, 1050);
  EXPECT_EQ(Progress(0), "1/1");
}

// Two of five rats leave a stored 3, shown as "2/5" after the restart. The finished meal has its
// active flag stored but not its reward flag, so it comes back on top with a live button.
TEST_F(AchievementTest, ProgressAndAnUncollectedRewardComeBackAfterARestart) {
  list = {{"Rats", kKill, "Rat", 5}, {"Snack", kEat, "all", 1}};
  Start();
  Kill(Animal({"Rat"}));
  Kill(Animal({"Rat"}));
  Eat(Animal({"Zebra"}));
  StartAgain();
  EXPECT_EQ(A(0).task_keys_values.value, 3);
  EXPECT_EQ(Progress(0), "2/5");
  EXPECT_FALSE(Row(0)->getButton->interactable);
  EXPECT_TRUE(A(1).isActive);
  EXPECT_FALSE(A(1).isGetReward);
  EXPECT_TRUE(Row(1)->getButton->interactable);
  EXPECT_EQ(Row(1)->transform().GetSiblingIndex(), 0);
  EXPECT_FALSE(Row(1)->ImageReward->active_self());
  // The count goes on from where it was.
  Kill(Animal({"Rat"}));
  EXPECT_EQ(Progress(0), "3/5");
}

// The second start finds "Achivka" and reads keys instead of writing them. The new name has none,
// so its count and target both read as 0, and the first kill achieves it.
TEST_F(AchievementTest, AnAchievementAddedAfterTheKeysWereWrittenShowsNoneAndGoesAtTheFirstDeed) {
  list = {{"Old", kKill, "all", 5}};
  Start();
  list.push_back({"New", kKill, "all", 5});
  StartAgain();
  EXPECT_EQ(Progress(1), "0/0");
  Kill(Animal({"Rat"}));
  EXPECT_TRUE(A(1).isActive);
  EXPECT_FALSE(A(0).isActive);
}

// With "Achivka" gone, the next start counts as a first one and writes the full target of 5 over
// the leftover 4.
TEST_F(AchievementTest, ClearMakesTheNextInitialisationStartEveryAchievementOver) {
  list = {{"Rats", kKill, "all", 5}};
  Start();
  Kill(Animal({"Rat"}));
  C()->Clear();
  EXPECT_FALSE(tw->store().HasKey("Achivka"));
  EXPECT_EQ(Stored("Ratsvalue"), 4);  // only "Achivka" goes
  StartAgain();
  EXPECT_EQ(Stored("Ratsvalue"), 5);
  EXPECT_EQ(Progress(0), "0/5");
}

TEST_F(AchievementTest, UpLevelShowsTheLevelAndIsAchievedExactlyAtItsTarget) {
  list = {{"Five", kUpLevel, "", 5}, {"Two", kUpLevel, "", 2}};
  StaticData::Init();
  // Set before Start, because the first count is taken from the level: 5 - 3 leaves 2 to go.
  StaticData::PlayerLevel = 3;
  Start();
  EXPECT_EQ(Progress(0), "3/5");
  EXPECT_EQ(A(0).task_keys_values.value, 2);
  EXPECT_EQ(Stored("Fivevalue"), 5);  // the stored count stays until the first check
  StaticData::PlayerLevel = 4;
  C()->CheckUpLevel();
  EXPECT_EQ(Progress(0), "4/5");
  EXPECT_FALSE(A(0).isActive);
  StaticData::PlayerLevel = 5;
  C()->CheckUpLevel();
  EXPECT_TRUE(A(0).isActive);
  EXPECT_EQ(Stored("Fivevalue"), 0);
  // A target below the level when counting began is never met.
  EXPECT_FALSE(A(1).isActive);
  StaticData::PlayerLevel = 6;
  C()->CheckUpLevel();
  EXPECT_FALSE(A(1).isActive);
}

// The count has to be worked out afresh from target and level, 5 - 2 = 3. Taking the level off an
// already reduced 3 would leave 1 and show "4/5".
TEST_F(AchievementTest, UpLevelShowsTheSameAfterARestartAsBefore) {
  list = {{"Five", kUpLevel, "", 5}};
  StaticData::Init();
  StaticData::PlayerLevel = 2;
  Start();
  EXPECT_EQ(Progress(0), "2/5");
  EXPECT_EQ(A(0).task_keys_values.value, 3);
  StaticData::Save();
  StartAgain();
  EXPECT_EQ(StaticData::PlayerLevel, 2);
  EXPECT_EQ(Progress(0), "2/5");
  EXPECT_EQ(A(0).task_keys_values.value, 3);
}

TEST_F(AchievementTest, ALevelUpFromAKillRunsTheLevelCheck) {
  list = {{"Two", kUpLevel, "", 2}};
  Start();
  ASSERT_EQ(StaticData::PlayerLevel, 1);
  NPCBehaviour* big = Animal({"Elephant"});
  // One point more than the first level asks for, so this single reward lifts the player from
  // level 1 to 2.
  big->reward = StaticData::ExpToLevel[0] + 1;
  Main()->RewardForKill(*big);
  ASSERT_EQ(StaticData::PlayerLevel, 2);
  EXPECT_TRUE(A(0).isActive);
  EXPECT_EQ(Progress(0), "2/2");
}

TEST_F(AchievementTest, PassQuestGoesWhenItsOwnMissionIsWon) {
  list = {{"Seven", kPassQuest, "", 7}};
  // The mission number must equal the target: a win at 8 doesn't count for 7, though it is higher.
  StaticData::MissionLevel = 8;
  Start();
  TaskController* missions = TaskController::Instance();
  ASSERT_NE(missions, nullptr);
  missions->OnComplete.Raise();
  EXPECT_FALSE(A(0).isActive);
  StaticData::MissionLevel = 7;
  missions->OnComplete.Raise();
  EXPECT_TRUE(A(0).isActive);
  EXPECT_FALSE(Row(0)->Progress->entity().active_self());
}

// Two minutes are 120 s of game time. 119 s fall short, the 30 s at scale 0 add nothing, and 2
// more make 121. The wolf starts the wait, yet when it ends the rat's five-minute achievement goes
// as well.
TEST_F(AchievementTest, LongGrabAchievesEveryLongGrabAfterItsMinutesOfGameTime) {
  list = {{"Hold two", kTimeGrap, "Wolf", 2}, {"Hold five", kTimeGrap, "Rat", 5}};
  Start();
  Main()->player->OnTimeGrap.Raise(Animal({"Zebra"}));  // matches neither: no wait
  Main()->player->OnTimeGrap.Raise(Animal({"Wolf"}));
  tw->Advance(119, 0.25f);
  EXPECT_FALSE(A(0).isActive);
  wk::Time::SetScale(0);  // paused: the wait stands still
  tw->Advance(30, 0.25f);
  EXPECT_FALSE(A(0).isActive);
  wk::Time::SetScale(1);
  tw->Advance(2, 0.25f);
  EXPECT_TRUE(A(0).isActive);
  EXPECT_TRUE(A(1).isActive);
}

// The kill achievement with the key "all" stays at 2, so these deaths aren't taken for kills.
TEST_F(AchievementTest, DeathsCountWithoutAKey) {
  list = {{"Twice", kDead, "", 2}, {"Kill", kKill, "all", 2}};
  Start();
  C()->CheckCountDead();
  EXPECT_EQ(Progress(0), "1/2");
  C()->CheckCountDead();
  EXPECT_TRUE(A(0).isActive);
  EXPECT_EQ(A(1).task_keys_values.value, 2);
}

TEST_F(AchievementTest, WalkingIntoAPlaceFindsThatPlaceOnly) {
  list = {{"Ford", kFind, "", 1, 30, "Ach/Places/Ford"},
          {"Cave", kFind, "", 1, 30, "Ach/Places/Cave"}};
  Start();
  wk::Entity* player = tw->Find("Player");
  player->transform().set_position({50, 0, 0});
  // The trigger is noticed by the physics step, so some frames must pass after the move.
  tw->Frames(5);
  EXPECT_TRUE(A(0).isActive);
  EXPECT_FALSE(A(1).isActive);
  EXPECT_EQ(Popup(), "Ford");
  // Something else entering finds nothing.
  wk::Entity* rock = tw->Create("Rock");
  // Kinematic, so the rock has a body that can set off the trigger but stays where it is put,
  // inside the Cave.
  rock->AddComponent<wk::Rigidbody>()->is_kinematic = true;
  rock->AddComponent<wk::SphereCollider>();
  rock->transform().set_position({-50, 0, 0});
  tw->Frames(5);
  EXPECT_FALSE(A(1).isActive);
}

// If the second Init subscribed to the events again, one kill would take the value from 5 to 3.
TEST_F(AchievementTest, InitTwiceStillCountsEachDeedOnce) {
  list = {{"A", kKill, "all", 5}};
  Start();
  C()->Init();
  Kill(Animal({"Rat"}));
  EXPECT_EQ(A(0).task_keys_values.value, 4);
}

}  // namespace
