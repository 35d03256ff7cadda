// The mission controller on a small scene: installing a mission, counting it down from the spawn
// controller's and the player's events, the zone, the grab clock and the mission box.
#include <gtest/gtest.h>

#include "animals/NPCBehaviour.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "missions/MissionBox.h"
#include "missions/TaskController.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

// Builds the scene with `tasks` placed inside the controller's JSON list, so an empty string gives
// a controller with no missions. Target and TakeTo differ in x (10 and -50), which lets a test
// tell from x alone where the zone stands. Clock and Arrow start inactive, so finding one active
// later means that the controller switched it on.
std::string Scene(const std::string& tasks) {
  return R"({"entities": [
    {"name": "Zone", "components": [{"type": "SphereCollider", "is_trigger": true, "radius": 5},
      {"type": "TaskController", "task_box": "Box", "timerText": "Clock", "arrow": "Arrow",
       "tasks": [)" +
         tasks + R"(]}]},
    {"name": "Box", "components": [{"type": "MissionBox", "task": "Box/Task",
       "progress": "Box/Progress", "sliderComplete": "Box/Bar"}],
     "children": [{"name": "Task", "components": [{"type": "Text"}]},
                  {"name": "Progress", "components": [{"type": "Text"}]},
                  {"name": "Bar", "components": [{"type": "Slider"}]}]},
    {"name": "Clock", "active": false, "components": [{"type": "Text"}]},
    {"name": "Arrow", "active": false},
    {"name": "Target", "position": [10, 0, 0]},
    {"name": "TakeTo", "position": [-50, 0, 0]}]})";
}

// Writes one mission as JSON. The kind goes in as its integer value, and a null `point` or `take`
// becomes JSON null instead of a quoted name. Texts are inserted without escaping, so they must
// hold no quotes or backslashes. The reward is fixed at 7, and the sleep test counts on that
// number.
std::string TaskJson(const std::string& desc, TaskAction kind, const std::string& key, int value,
                     const char* point = nullptr, float radius = 0, const char* take = nullptr) {
  auto ref = [](const char* p) { return p ? "\"" + std::string(p) + "\"" : std::string("null"); };
  return R"({"description": ")" + desc + R"(", "action_req": )" + std::to_string(int(kind)) +
         R"(, "task_key_value": {"task_key": ")" + key + R"(", "value": )" + std::to_string(value) +
         R"(}, "point": )" + ref(point) + R"(, "takePoint": )" + ref(take) + R"(, "radius": )" +
         std::to_string(radius) + R"(, "reward": 7})";
}

class MissionControllerTest : public ::testing::Test {
 protected:
  // Static data outlives a single test, so it is reset on both sides: a test neither inherits
  // values such as the experience nor leaves its own behind.
  void SetUp() override { wildkin_testing::ResetStaticData(); }
  void TearDown() override { wildkin_testing::ResetStaticData(); }

  // Loads `tasks` (one JSON list body) and installs index `id`, with one listener subscribed
  // before the install (like the achievements) and one after (like the win handler).
  void Install(const std::string& tasks, int id) {
    // `before` also counts a completion raised while SetTask is still running, but `after` counts
    // only those raised once it has returned. The gap between the two is what the zero-count test
    // measures. The function returns void because ASSERT_NE needs that.
    tw.Load(Scene(tasks), "game");
    tc = tw.Find("Zone")->GetComponent<TaskController>();
    ASSERT_NE(tc, nullptr);
    tc->OnComplete.Subscribe(subs, [this] { ++before; });
    tc->SetTask(id);
    tc->OnComplete.Subscribe(subs, [this] { ++after; });
  }
  // An animal that lists `keys` (never switched on: the handlers only read it).
  NPCBehaviour* Animal(std::vector<std::string> keys) {
    wk::Entity* e = tw.Create("Animal");
    // The entity is switched off before the component is added, so the behaviour never sits on an
    // active entity.
    e->SetActive(false);
    auto* npc = e->AddComponent<NPCBehaviour>();
    npc->task_key = std::move(keys);
    return npc;
  }
  // Made on first use and then reused, so entering and leaving the zone report the same collider.
  // The tests hand it straight to the trigger handlers, so it can stay inactive and needs no
  // position.
  wk::Collider& PlayerBody() {
    if (!player_body) {
      wk::Entity* e = tw.Create("PlayerBody");
      e->SetActive(false);
      e->set_tag("Player");
      player_body = e->AddComponent<wk::SphereCollider>();
    }
    return *player_body;
  }
  std::string ProgressText() { return tw.Find("Box/Progress")->GetComponent<wk::Text>()->text; }
  float Bar() { return tw.Find("Box/Bar")->GetComponent<wk::Slider>()->value; }
  std::string ClockText() { return tw.Find("Clock")->GetComponent<wk::Text>()->text; }
  bool ClockShown() { return tw.Find("Clock")->active_self(); }

  TestWorld tw;
  // Declared after the world, so it is destroyed before the world that owns the controller.
  wk::Connections subs;
  TaskController* tc = nullptr;
  wk::SphereCollider* player_body = nullptr;
  int before = 0, after = 0;
};

struct BoxCase {
  int index;
  TaskAction kind;
  const char* shown;  // the count the box shows at installation; "" for none
};

class MissionBoxAtInstall : public MissionControllerTest,
                            public ::testing::WithParamInterface<BoxCase> {};

// Builds a list of index + 1 missions and installs the last one; index 3 gives four missions. In
// the cases below, index 0 shows no count even for Kill and Eat, while at index 3 only Reach and
// Bring go without. The later tests that read the count therefore install index 1 behind a filler
// mission.
TEST_P(MissionBoxAtInstall, ShowsACountOnlyForCountingMissions) {
  const BoxCase c = GetParam();
  std::string list;
  for (int i = 0; i <= c.index; ++i)
    list += (i ? "," : "") + TaskJson("Mission " + std::to_string(i), c.kind, "Wolf", 3);
  Install(list, c.index);
  EXPECT_EQ(ProgressText(), c.shown);
  // The bar has to be on exactly when a count is shown.
  EXPECT_EQ(tw.Find("Box/Bar")->active_self(), std::string(c.shown) != "");
  EXPECT_EQ(tw.Find("Box/Task")->GetComponent<wk::Text>()->text,
            "Mission " + std::to_string(c.index));
  // The required total is kept even for the cases whose count is hidden.
  EXPECT_EQ(tc->total_req, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MissionBoxAtInstall,
    ::testing::Values(BoxCase{0, TaskAction::Kill, ""}, BoxCase{0, TaskAction::Eat, ""},
                      BoxCase{3, TaskAction::Reach, ""}, BoxCase{3, TaskAction::Bring, ""},
                      BoxCase{3, TaskAction::Kill, "0/3"}, BoxCase{3, TaskAction::Eat, "0/3"},
                      BoxCase{3, TaskAction::TimeGrap, "0/3"},
                      BoxCase{3, TaskAction::Sleep, "0/3"}));

// With nothing left to do, SetTask raises OnComplete before it returns, so a handler subscribed
// afterwards misses it. Code that must react to such a mission has to subscribe first.
TEST_F(MissionControllerTest, ACountOfZeroCompletesInsideSetTaskBeforeTheWinHandlerListens) {
  Install(TaskJson("Free", TaskAction::Eat, "", 0) + "," +
              TaskJson("Nothing to do", TaskAction::Kill, "Wolf", 0),
          1);
  EXPECT_EQ(before, 1) << "the listener made before the install hears it";
  EXPECT_EQ(after, 0) << "the win handler subscribes after the install";
  EXPECT_EQ(ProgressText(), "0/0");
  // The share of 0 out of 0 is taken as full, not as empty.
  EXPECT_FLOAT_EQ(Bar(), 1.0f) << "a mission met as installed shows a full bar";
}

// The stored count and the box can differ. The first wolf, killed outside, takes the count from 3
// to 2 while the box stays at 0/3. The second, killed inside, takes it to 1, and the refresh shows
// 3 - 1 = 2, so the earlier kill appears as well.
TEST_F(MissionControllerTest, AKillOutsideTheZoneCountsWithoutRefreshing) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Kill 3 wolves", TaskAction::Kill, "Wolf", 3, "Target", 5),
          1);
  NPCBehaviour* a = Animal({"Wolf"});
  a->dontDestroy = true;
  tc->OnAnimalDeath(a);
  EXPECT_EQ(tc->Current_task().TotalReq(), 2);
  EXPECT_EQ(ProgressText(), "0/3") << "outside the zone the box is not refreshed";
  // An outside kill leaves the animal's flag alone; the kill inside the zone below clears it.
  EXPECT_TRUE(a->dontDestroy);
  tc->OnTriggerEnter(PlayerBody());
  NPCBehaviour* b = Animal({"Wolf"});
  b->dontDestroy = true;
  tc->OnAnimalDeath(b);
  EXPECT_EQ(ProgressText(), "2/3");
  EXPECT_FALSE(b->dontDestroy);
  tc->OnAnimalDeath(Animal({"Zebra"}));
  EXPECT_EQ(ProgressText(), "2/3") << "another key does not count";
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(after, 1);
  // The mission is already complete here, so a further matching kill must leave the count at 0.
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->Current_task().TotalReq(), 0) << "never below zero";
}

// Kills away from the zone count down, but the last one wanted must fall inside it: taken away
// from it, the count would stand at nothing left with the mission never complete.
class TheLastKillWaitsForTheZone : public MissionControllerTest,
                                   public ::testing::WithParamInterface<TaskAction> {};

// Traced with a count of 2: the first outside kill leaves 1, the second outside kill changes
// nothing, and the kill after entering takes 1 to 0 and completes the mission.
TEST_P(TheLastKillWaitsForTheZone, AndCompletesThere) {
  // KillThemAll takes no key, so it must count the wolf with an empty one.
  const std::string key = GetParam() == TaskAction::KillThemAll ? "" : "Wolf";
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Kill 2 at the target", GetParam(), key, 2, "Target", 5),
          1);
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->Current_task().TotalReq(), 1);
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->Current_task().TotalReq(), 1) << "the last unit is not taken outside";
  EXPECT_EQ(after, 0);
  tc->OnTriggerEnter(PlayerBody());
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->Current_task().TotalReq(), 0);
  EXPECT_EQ(ProgressText(), "2/2");
  EXPECT_EQ(after, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TheLastKillWaitsForTheZone,
                         ::testing::Values(TaskAction::Kill, TaskAction::Save,
                                           TaskAction::KillThemAll));

// One unit is taken for each matching entry in the animal's list, not for each animal: two of the
// three entries match, so 3 drops to 1 and the box shows 2/3. No point is given, so the box
// refreshes without the player entering a zone.
TEST_F(MissionControllerTest, AnAnimalListingTheKeyTwiceCountsTwice) {
  Install(
      TaskJson("", TaskAction::Eat, "", 0) + "," + TaskJson("Save", TaskAction::Save, "Lion", 3),
      1);
  tc->OnAnimalDeath(Animal({"Lion", "Big", "Lion"}));
  EXPECT_EQ(ProgressText(), "2/3");
}

// In contrast to the keyed kinds, an animal is worth one unit whatever it lists: two equal entries
// count once, and an empty list still counts.
TEST_F(MissionControllerTest, KillThemAllCountsAnyAnimalOnce) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Defeat 2", TaskAction::KillThemAll, "", 2),
          1);
  tc->OnAnimalDeath(Animal({"Rat", "Rat"}));
  EXPECT_EQ(ProgressText(), "1/2");
  tc->OnAnimalDeath(Animal({}));
  EXPECT_EQ(after, 1);
}

// Without a point the key is not compared, so a rat counts towards the zebra mission. ItemEated
// must count a null item too, so it cannot rely on reading it.
TEST_F(MissionControllerTest, EatWithoutAZoneCountsEveryMeal) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Eat 2 zebras", TaskAction::Eat, "Zebra", 2),
          1);
  tc->OnAnimalEated(Animal({"Rat"}));
  EXPECT_EQ(ProgressText(), "1/2");
  tc->ItemEated(nullptr);
  EXPECT_EQ(ProgressText(), "2/2");
  EXPECT_EQ(after, 1);
}

// Outside the zone only an animal with the key counts, and the box is refreshed at once, unlike
// after an outside kill. Inside, the key no longer matters: the zebra gives 1/3, then the rat and
// the item bring it to 3/3.
TEST_F(MissionControllerTest, EatWithAZoneCountsOutsideOnlyTheKey) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Eat 3 zebras", TaskAction::Eat, "Zebra", 3, "Target", 5),
          1);
  tc->OnAnimalEated(Animal({"Rat"}));
  tc->ItemEated(nullptr);
  EXPECT_EQ(ProgressText(), "0/3") << "outside the zone neither a rat nor an item counts";
  tc->OnAnimalEated(Animal({"Zebra"}));
  EXPECT_EQ(ProgressText(), "1/3");
  tc->OnTriggerEnter(PlayerBody());
  tc->OnAnimalEated(Animal({"Rat"}));
  tc->ItemEated(nullptr);
  EXPECT_EQ(ProgressText(), "3/3");
  EXPECT_EQ(after, 1);
}

// The value is in minutes, and a unit is taken only for a full minute held. Three minutes start at
// 180 s; one minute leaves two, the next half minute is dropped by the release, and the second
// hold starts again from 120 s.
TEST_F(MissionControllerTest, TheGrabClockCountsMinutesOfHoldingAcrossReleases) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Hold", TaskAction::TimeGrap, "Zebra", 3),
          1);
  NPCBehaviour* zebra = Animal({"Zebra"});
  tc->OnTimeGrap(zebra);
  EXPECT_TRUE(ClockShown());
  EXPECT_TRUE(tw.log().Contains("Зашеллллл"));
  tw.Frames(1);
  // A single frame brings the time just under 180 s, and since fractions are cut off the clock
  // reads 02:59 rather than 03:00.
  EXPECT_EQ(ClockText(), "02:59");
  tw.Advance(60.0);
  EXPECT_EQ(ProgressText(), "1/3");
  tw.Advance(30.0);
  tc->StopCr();
  EXPECT_FALSE(ClockShown());
  EXPECT_TRUE(tw.log().Contains("Stooop"));
  // A minute passes with the clock stopped, which must not count.
  tw.Advance(60.0);
  EXPECT_EQ(ProgressText(), "1/3") << "the half minute held before the release is lost";
  tc->OnTimeGrap(zebra);
  tw.Frames(1);
  EXPECT_EQ(ClockText(), "01:59");
  // Together with the frame before it this stays under 120 s, so only one more minute is counted.
  // The 2 s further down cross the limit and complete the mission.
  tw.Advance(119.0);
  EXPECT_EQ(ProgressText(), "2/3");
  EXPECT_EQ(after, 0);
  tw.Advance(2.0);
  EXPECT_EQ(ProgressText(), "3/3");
  EXPECT_EQ(after, 1);
}

// The zone has two places: Target until the right animal is grabbed, then TakeTo while it is held.
// Entering counts as delivery only in the second place, and a drop returns the mission to the
// pick-up stage.
TEST_F(MissionControllerTest, TakeCompletesOnlyAtTheTakePoint) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Carry a zebra", TaskAction::Take, "Zebra", 1, "Target", 5, "TakeTo"),
          1);
  EXPECT_FLOAT_EQ(tc->transform().position().x, 10);
  tc->OnTriggerEnter(PlayerBody());
  EXPECT_EQ(after, 0) << "the zone still sits on the pick-up";
  tc->OnGrap(Animal({"Rat"}));
  EXPECT_FLOAT_EQ(tc->transform().position().x, 10) << "only the key moves the zone";
  NPCBehaviour* zebra = Animal({"Zebra"});
  tc->OnGrap(zebra);
  EXPECT_FLOAT_EQ(tc->transform().position().x, -50);
  // The player entered at the pick-up, so moving the zone must clear this flag; otherwise the
  // player would still count as inside at the far point.
  EXPECT_FALSE(tc->correct_zone);
  tc->OnDrop(zebra);
  EXPECT_FLOAT_EQ(tc->transform().position().x, 10) << "a drop puts the zone back";
  tc->OnGrap(zebra);
  tc->OnTriggerEnter(PlayerBody());
  EXPECT_EQ(after, 1);
}

TEST_F(MissionControllerTest, ReachCompletesOnEntryAndLeavingNamesTheKind) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," +
              TaskJson("Go", TaskAction::Reach, "", 0, "Target", 5),
          1);
  EXPECT_TRUE(tw.Find("Arrow")->active_self());
  // The arrow is judged again after frames have run, both here and after the entry below, where
  // one frame is enough to hide it.
  tw.Frames(2);
  EXPECT_TRUE(tw.Find("Arrow")->active_self()) << "the player is not in the zone yet";
  tc->OnTriggerEnter(PlayerBody());
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(tw.log().Contains("ENTER PLAYER"));
  tw.Frames(1);
  EXPECT_FALSE(tw.Find("Arrow")->active_self()) << "inside the zone the arrow hides";
  tc->OnTriggerExit(PlayerBody());
  EXPECT_TRUE(tw.log().Contains("Reach"));
  EXPECT_FALSE(tc->correct_zone);
}

// A count of 1 is used up by a single Sleep call. The experience is compared with its value just
// before, so the check is on the gain of 7, not on the starting amount.
TEST_F(MissionControllerTest, SleepAndCompleteMissionPayTheReward) {
  Install(TaskJson("", TaskAction::Eat, "", 0) + "," + TaskJson("Sleep", TaskAction::Sleep, "", 1),
          1);
  const int exp = StaticData::ExpCurrent;
  tc->Sleep();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(StaticData::ExpCurrent, exp + 7);
}

// Index 5 in a list of one logs a single error and leaves the current mission in place.
TEST_F(MissionControllerTest, AnIndexOutsideTheListIsRefusedWithAnError) {
  Install(TaskJson("", TaskAction::Eat, "", 0), 0);
  tc->SetTask(5);
  EXPECT_EQ(tw.log().Errors(), 1);
  EXPECT_EQ(tc->current_index, 0);
}

// The current mission and its entry in the list use one key record, so a kill shows up in both.
// Copying the list must copy the records: the copy is taken at 1, and the next kill brings the
// list to 0 while the copy stays at 1.
TEST_F(MissionControllerTest, TheInstalledMissionSharesItsKeyRecordWithTheList) {
  Install(
      TaskJson("", TaskAction::Eat, "", 0) + "," + TaskJson("Kill", TaskAction::Kill, "Wolf", 2),
      1);
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->tasks[1].TotalReq(), 1);
  TaskList copy = tc->tasks;
  tc->OnAnimalDeath(Animal({"Wolf"}));
  EXPECT_EQ(tc->tasks[1].TotalReq(), 0);
  EXPECT_EQ(copy[1].TotalReq(), 1) << "a copied list has key records of its own";
}

// The first argument is the amount done and the second the total, so 3 of 10 fills 0.3 of the bar.
// A total of 0 must be accepted too. Hiding clears the text and switches the bar off.
TEST(MissionBox, SetProgressShowsTheCountAndTheShare) {
  TestWorld tw;
  tw.Load(Scene(""), "game");
  auto* box = tw.Find("Box")->GetComponent<MissionBox>();
  box->SetProgress(3, 10);
  EXPECT_EQ(tw.Find("Box/Progress")->GetComponent<wk::Text>()->text, "3/10");
  EXPECT_FLOAT_EQ(tw.Find("Box/Bar")->GetComponent<wk::Slider>()->value, 0.3f);
  box->SetProgress(0, 0);
  EXPECT_EQ(tw.Find("Box/Progress")->GetComponent<wk::Text>()->text, "0/0");
  box->HideProgress();
  EXPECT_EQ(tw.Find("Box/Progress")->GetComponent<wk::Text>()->text, "");
  EXPECT_FALSE(tw.Find("Box/Bar")->active_self());
  EXPECT_TRUE(tw.log().Contains("HIDE PROGH"));
}

// Whole seconds are cut, not rounded: 125.7 gives 2 min 5 s. A slightly negative time must print
// as zero without a minus sign. 3725 s is 62 min 5 s, and only 62 - 60 = 2 minutes are shown.
TEST(FormatTime, MinutesAndSecondsOfTwoDigits) {
  EXPECT_EQ(TaskController::FormatTime(125.7f), "02:05");
  EXPECT_EQ(TaskController::FormatTime(0.4f), "00:00");
  EXPECT_EQ(TaskController::FormatTime(-0.02f), "00:00");
  EXPECT_EQ(TaskController::FormatTime(3725.0f), "02:05") << "hours are dropped";
}

}  // namespace
