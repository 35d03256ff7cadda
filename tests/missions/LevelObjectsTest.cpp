// The mission timer and the level-dependent scene objects on small scenes.
#include <gtest/gtest.h>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "missions/DestroyIfLevelDoesntMatch.h"
#include "missions/LayerFinder.h"
#include "missions/MissionPoints.h"
#include "missions/SetObjActiveOnLevel.h"
#include "missions/TaskController.h"
#include "missions/Timer.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

// MissionLevel is static and would leak from one test into the next, hence a reset on both sides.
// Tests set it before they load a scene, as the components pick their level from it.
class LevelObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { wildkin_testing::ResetStaticData(); }
  void TearDown() override { wildkin_testing::ResetStaticData(); }
  TestWorld tw;
};

// Level sets named " (0)" .. " (n-1)", listed in order, all switched on in the file.
std::string Sets(int n) {
  std::string children, refs;
  // The string n in the body hides the count n, but the loop condition still reads the count. The
  // comma goes before each element except the first, so both arrays stay valid for n = 1.
  for (int i = 0; i < n; ++i) {
    const std::string n = std::to_string(i);
    children += std::string(i ? "," : "") + "{\"name\": \" (" + n + ")\"}";
    refs += std::string(i ? "," : "") + "\"Levels/ (" + n + ")\"";
  }
  return R"({"entities": [{"name": "Levels", "components": [{"type": "SetObjActiveOnLevel",
           "setActiveObj": [)" +
         refs + R"(]}], "children": [)" + children + "]}]}";
}

// A set's index in the list is its level number: of the 31 sets, 0 to 30, index 12 alone stays on.
TEST_F(LevelObjectsTest, OnlyTheCurrentLevelSetStaysOn) {
  StaticData::MissionLevel = 12;
  tw.Load(Sets(31), "game");
  for (int i = 0; i <= 30; ++i)
    EXPECT_EQ(tw.Find("Levels/ (" + std::to_string(i) + ")")->active_self(), i == 12) << i;
}

// Level 5 is past the last index, 2. It costs one error, and the sets are still switched off
// rather than left as the file had them.
TEST_F(LevelObjectsTest, ALevelWithoutASetIsAnError) {
  StaticData::MissionLevel = 5;
  tw.Load(Sets(3), "game");
  EXPECT_EQ(tw.log().Errors(), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(tw.Find("Levels/ (" + std::to_string(i) + ")")->active_self());
}

// Runs without the fixture because each round needs a world of its own, so the static level has to
// be reset by hand at the end.
TEST(LevelObjects, DestroyIfLevelDoesntMatchKeepsItsEntityOnlyOnItsLevel) {
  for (int level : {0, 3}) {
    TestWorld w;
    StaticData::MissionLevel = level;
    w.Load(R"({"entities": [{"name": "FreePlayOnly", "components": [
               {"type": "DestroyIfLevelDoesntMatch", "levelNumber": 0}]}]})",
           "game");
    w.Frames(2);
    EXPECT_EQ(w.Find("FreePlayOnly") != nullptr, level == 0) << level;
  }
  wildkin_testing::ResetStaticData();
}

// The first run of digits decides, not the last or all of them: " (2) Reach 12" counts as 2 and
// "1b4" as 1. File order 2, 0, 1 becomes 0, 1, 2, which makes list index and level agree again.
TEST_F(LevelObjectsTest, SortOrdersTheSetsByTheFirstNumberInTheirNames) {
  tw.Load(R"J({"entities": [{"name": "Levels", "components": [{"type": "SetObjActiveOnLevel"}],
             "children": [{"name": " (2) Reach 12"}, {"name": "Level 0"}, {"name": "1b4"}]}]})J",
          "game");
  auto* sets = tw.Find("Levels")->GetComponent<SetObjActiveOnLevel>();
  // The scene lists no sets, so loading already logs an error. Counting from here isolates what
  // the sort itself adds.
  const int errors_at_load = tw.log().Errors();  // no set for the level being played
  sets->InitSetActiveObj();
  ASSERT_EQ(sets->setActiveObj.size(), 3u);
  EXPECT_EQ(sets->setActiveObj[0]->name(), "Level 0");
  EXPECT_EQ(sets->setActiveObj[1]->name(), "1b4");
  EXPECT_EQ(sets->setActiveObj[2]->name(), " (2) Reach 12");
  EXPECT_EQ(tw.log().Errors(), errors_at_load);
  EXPECT_EQ(SetObjActiveOnLevel::FirstNumber("a4 then 12"), 4);
}

TEST(LevelObjects, SortRefusesTwinsNamesWithoutDigitsAndGaps) {
  // Two sets numbered 0, a name with no number, and a jump from 0 to 2 would each break the match
  // of index and level. The J delimiter is needed because "(0)" followed by a quote would end a
  // plain raw string.
  for (const char* kids :
       {R"J({"name": " (0)"}, {"name": "0 again"})J", R"J({"name": " (0)"}, {"name": "none"})J",
        R"J({"name": " (0)"}, {"name": " (2)"})J"}) {
    TestWorld w;
    w.Load(std::string(R"({"entities": [{"name": "Levels", "components": [
               {"type": "SetObjActiveOnLevel"}], "children": [)") +
               kids + "]}]}",
           "game");
    const int errors_at_load = w.log().Errors();
    w.Find("Levels")->GetComponent<SetObjActiveOnLevel>()->Sort();
    EXPECT_EQ(w.log().Errors(), errors_at_load + 1) << kids;
  }
}

// Three empty tasks give three sets named " (0)" to " (2)", the form whose first number is the
// index. The old child is gone at once, with no frame run in between.
TEST_F(LevelObjectsTest, InstatuateMakesOneSetPerMission) {
  tw.Load(R"({"entities": [
      {"name": "Tasks", "components": [{"type": "TaskController", "tasks": [{}, {}, {}]}]},
      {"name": "Levels", "components": [{"type": "SetObjActiveOnLevel"}],
       "children": [{"name": "old"}]}]})",
          "game");
  auto* sets = tw.Find("Levels")->GetComponent<SetObjActiveOnLevel>();
  sets->InstatuateSetActiveObj();
  ASSERT_EQ(sets->setActiveObj.size(), 3u);
  EXPECT_EQ(tw.Find("Levels/old"), nullptr);
  EXPECT_EQ(sets->setActiveObj[2]->name(), " (2)");
  EXPECT_EQ(sets->setActiveObj[2]->parent(), &sets->entity());
}

TEST_F(LevelObjectsTest, MissionPointsAreKeyedByTheirNumbers) {
  tw.Load(R"({"entities": [{"name": "Points", "components": [{"type": "MissionPoints"}],
             "children": [{"name": "Waterhole 1", "position": [5, 0, 0]}, {"name": "Spot 12"},
                          {"name": "Nameless"}]}]})",
          "game");
  MissionPoints* mp = MissionPoints::instance();
  ASSERT_NE(mp, nullptr);
  EXPECT_FALSE(mp->Contains("1")) << "not filled before first use";
  // This lookup fills the map, so it has to come before the Contains checks that expect true. Keys
  // are strings, and an unknown one gives null.
  wk::Entity* p = (*mp)["1"];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name(), "Waterhole 1");
  EXPECT_TRUE(mp->Contains("12"));
  EXPECT_TRUE(mp->Contains("")) << "a name without digits has the empty key";
  EXPECT_EQ((*mp)["7"], nullptr);
}

TEST_F(LevelObjectsTest, LayerFinderListsPathsLeafFirstOrSaysTheLayerIsMissing) {
  tw.Load(R"({"entities": [{"name": "Root", "components": [{"type": "LayerFinder",
             "NeedLayer": "Player"}], "children": [{"name": "Body", "layer": 8}]}]})",
          "game");
  auto* f = tw.Find("Root")->GetComponent<LayerFinder>();
  f->Find();
  EXPECT_TRUE(tw.log().Contains("Body/Root/"));
  // A layer that matches nothing is logged as an error, while the path found before was not: the
  // total stays at one.
  f->NeedLayer = "Swamp";
  f->Find();
  EXPECT_TRUE(tw.log().Contains(" Key \"Swamp\" Not Found in Objects"));
  EXPECT_EQ(tw.log().Errors(), 1);
}

// A timer for mission level 7 with a 120 s limit and no player to kill.
class TimerTest : public LevelObjectsTest {
 protected:
  // Both arguments are JSON arrays matched by index: with "[3, 7]" and "[60, 120]", level 7 gets
  // 120 s. The frame run at the end lets the timer start before a test reads the clock.
  void Load(const std::string& levels, const std::string& times) {
    StaticData::MissionLevel = 7;
    tw.Load(R"({"entities": [
        {"name": "Tasks", "components": [{"type": "TaskController"}]},
        {"name": "Timer", "components": [{"type": "Timer", "timerText": "Timer/Clock",
          "timerObj": "Timer/Frame", "levels": )" +
                levels + R"(, "time": )" + times + R"(}],
         "children": [{"name": "Frame"}, {"name": "Clock", "components": [{"type": "Text"}]}]}]})",
            "game");
    timer = tw.Find("Timer")->GetComponent<Timer>();
    tw.Frames(1);
  }
  std::string Clock() { return tw.Find("Timer/Clock")->GetComponent<wk::Text>()->text; }
  Timer* timer = nullptr;
};

TEST_F(TimerTest, CountsDownAndTurnsToAlarmUnderAQuarter) {
  Load("[3, 7]", "[60, 120]");
  EXPECT_TRUE(tw.Find("Timer/Clock")->active_self());
  EXPECT_EQ(Clock(), "02:00");
  tw.Advance(1.0);
  EXPECT_EQ(Clock(), "01:59");
  // 1 + 89 seconds leave 30 of 120, exactly a quarter. The alarm needs strictly less, so it comes
  // one second later, at 29.
  tw.Advance(89.0);
  EXPECT_EQ(Clock(), "00:30");
  EXPECT_FALSE(timer->panic()) << "30 of 120 is a quarter, not under it";
  tw.Advance(1.0);
  EXPECT_TRUE(timer->panic());
  // Completed with time left: the clock goes on, and at 0 it only hides.
  tw.Find("Tasks")->GetComponent<TaskController>()->OnComplete.Raise();
  // This makes 121 seconds in all, one past the limit, so the step after 00:00 has run as well.
  // Find still reaches the clock once the timer is hidden.
  tw.Advance(30.0);
  EXPECT_EQ(Clock(), "00:00");
  EXPECT_FALSE(tw.Find("Timer")->active_self());
}

TEST_F(TimerTest, AnUnlistedLevelStaysHidden) {
  Load("[3]", "[60]");
  EXPECT_FALSE(tw.Find("Timer/Clock")->active_self());
  EXPECT_FALSE(tw.Find("Timer/Frame")->active_self());
  EXPECT_FALSE(timer->timerActive);
}

// Level 7 is at index 1 but the times end at index 0, so one error is logged and the countdown is
// never scheduled.
TEST_F(TimerTest, ALevelWithoutATimeIsAnError) {
  Load("[3, 7]", "[60]");
  EXPECT_EQ(tw.log().Errors(), 1);
  EXPECT_FALSE(timer->IsInvoking("CountDown"));
}

// At 2.5 s the clock already reads 00:00 but the event has not come; by 3.1 s it has come once.
// Running out falls on a whole-second step, not on the exact limit.
TEST_F(TimerTest, HalfSecondsRunOutOnTheNextWholeStep) {
  Load("[7]", "[2.5]");
  int ran_out = 0;
  // Declared after ran_out and so destroyed before it, as the subscribed lambda holds a reference
  // to that counter.
  wk::Connections c;
  timer->TimeRunOut.Subscribe(c, [&] { ++ran_out; });
  tw.Advance(2.5);
  EXPECT_EQ(ran_out, 0);
  EXPECT_EQ(Clock(), "00:00") << "clamped at the third step";
  tw.Advance(0.6);
  EXPECT_EQ(ran_out, 1);
}

}  // namespace
