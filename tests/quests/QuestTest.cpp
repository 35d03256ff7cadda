/*
 * Builds a small scene from JSON and checks how kills, meals, zone entries and taps move the
 * quests of the quest controller. A test fills `list`, then calls Start, which writes it into the
 * scene text, loads the scene and begins recording each completed quest's reward in `won`. Deaths
 * and meals are raised as events of the spawn controller, while zones and the giver react to the
 * player being moved and frames being run. Results are read back from the active quests, their
 * lines in the panel, the popup and the log. The last test needs no scene and checks only how
 * quests are copied.
 */
#include "QuestWorld.h"
#include "hud/PopupInfo.h"
#include "missions/QuestControll.h"
#include "missions/QuestGiverUi.h"
#include "missions/TaskGiverController.h"
#include "missions/TaskGiverWindows.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Ui.h"

namespace {

// Written into the scene as bare numbers for `action_req`, so a changed value picks another kind
// of quest without any compile error.
constexpr int kEat = 0, kKill = 1, kReach = 2, kBring = 3, kSave = 4, kKillThemAll = 6, kGrap = 9;

// One row of a test's quest list. Tests fill it by position, as in {"Reach the tree", kReach, "",
// 0, "North", 8, 70}, so the order of the fields matters and new ones belong at the end with a
// default.
struct Q {
  std::string text;
  int kind;
  std::string key;
  int count;
  // Names the scene entity the zone stands at; when empty, the key is left out of the JSON
  // altogether and the quest has no zone.
  std::string point = "";
  float radius = 0;
  // Tests that give no reward rely on this default: the first one expects exactly 50 in `won`.
  int reward = 50;
};

// The quest controller with the game's zone and line templates, a panel, the window and one
// giver far from the player; two points for zones.
std::string QuestsEntity(const std::vector<Q>& list) {
  std::string quests;
  for (size_t i = 0; i < list.size(); ++i) {
    const Q& q = list[i];
    // The comma goes before each entry but the first, since JSON allows none after the last.
    // Strings are inserted unescaped, so texts and keys here must hold no quotes or backslashes.
    quests += std::string(i ? "," : "") + R"({"description": ")" + q.text + R"(", "action_req": )" +
              std::to_string(q.kind) + R"(, "quest_key_value": {"quest_key": ")" + q.key +
              R"(", "value": )" + std::to_string(q.count) + R"(}, "radius": )" +
              std::to_string(q.radius) + R"(, "reward": )" + std::to_string(q.reward) +
              (q.point.empty() ? "" : R"(, "point": ")" + q.point + "\"") + "}";
  }
  // Starts with a comma because it continues the entity list of QuestScene. The names used as
  // references, such as "Panel" and "Window/Accept", must match the entities declared further down
  // in the same text.
  return R"(, {"name": "Quests", "components": [{"type": "TaskGiverController",
      "QuestsGui": "Panel", "arrow": "Arrow", "PrfQuest": "quests/PrfQuest",
      "PrfQuestGui": "quests/PrfQuestGui", "QuestsList": [)" +
         quests + R"(]}]},
    {"name": "Panel"},
    {"name": "Arrow", "position": [0, 3, 0]},
    {"name": "North", "position": [0, 0, 60]},
    {"name": "East", "position": [60, 0, 0]},
    {"name": "Giver", "layer": 11, "position": [0, 0, -40], "components": [
      {"type": "SphereCollider", "is_trigger": true, "radius": 3}, {"type": "TaskGiver"}]},
    {"name": "Window", "active": false, "components": [{"type": "TaskGiverWindows",
      "AcceptQuest": "Window/Accept", "Cancels": ["Window/Cancel"], "Description": "Window/Text",
      "Reward": "Window/Reward"}], "children": [
        {"name": "Accept", "components": [{"type": "Button"}]},
        {"name": "Cancel", "components": [{"type": "Button"}]},
        {"name": "Text", "components": [{"type": "Text"}]},
        {"name": "Reward", "components": [{"type": "Text"}]}]})";
}

// Continues the main controller's own JSON object, hence the leading comma, and points it at the
// two entities that QuestsEntity adds.
constexpr const char* kMain = R"(, "quest_controller": "Quests", "task_giver_windows": "Window")";

class QuestsTest : public QuestTest {
 protected:
  // Read once, by Start; changing it afterwards does not reach the loaded scene.
  std::vector<Q> list;
  std::vector<int> won;  // rewards shown on the quest win screen, in order

  // Loads before subscribing, because the controller instance comes from the scene. The handler
  // runs while a completion is being raised, when the quest can still be read.
  void Start() {
    Load(kMain, QuestsEntity(list));
    // What the main controller shows on the quest win screen.
    C()->OnCompleteQuest.Subscribe(
        subs, [this](QuestControll* q) { won.push_back(q->CurrentQuest.reward); });
  }
  TaskGiverController* C() { return TaskGiverController::Instance(); }
  // The index counts active quests, not rows of `list`, and it shifts when an earlier quest
  // leaves. It is not range checked, so a test asserts the size first where that is in doubt.
  QuestControll* Active(int i) { return C()->ActiveQuestsList[size_t(i)].Get(); }
  QuestGiverUi* Line(int i) { return Active(i)->CurrentQuest.QuestGiverUi.Get(); }
  std::string Count(int i) { return Line(i)->progress->text; }
  // Tests run one frame after a completion before reading this, so that the finished quest's line
  // has left the panel.
  int Lines() { return tw->Find("Panel")->child_count(); }
  wk::Entity* Player() { return tw->Find("Player"); }
  // Jumps straight to the point, then runs three frames so that the triggers there notice the
  // player arriving or leaving before the test looks.
  void PlayerAt(wk::Vec3 p) {
    Player()->transform().set_position(p);
    tw->Frames(3);
  }
  std::string Popup() { return MainConroller::Instance()->popup->label->text; }
};

TEST_F(QuestsTest, AKillQuestCountsItsKeyCompletesOnceAndGoesAtTheEndOfThatDeath) {
  list = {{"Hunt 3 rats", kKill, "Rat", 3}};
  Start();
  C()->SetQuest(0);
  ASSERT_EQ(C()->ActiveQuestsList.size(), 1u);
  EXPECT_EQ(Count(0), "0/3");
  EXPECT_EQ(Line(0)->task->text, "Hunt 3 rats");
  EXPECT_EQ(Popup(), "Hunt 3 rats");
  // The full count stays in `total_req`, while TotalReq() falls with each counted kill; the label
  // is the difference of the two over the full count.
  EXPECT_EQ(Active(0)->total_req, 3);
  Kill(Animal({"Wolf"}));
  EXPECT_EQ(Count(0), "0/3");
  Kill(Animal({"Rat"}));
  EXPECT_EQ(Count(0), "1/3");
  EXPECT_FLOAT_EQ(Line(0)->sliderComplete->value, 1.0f / 3);
  Kill(Animal({"Rat"}));
  EXPECT_EQ(Count(0), "2/3");
  EXPECT_TRUE(won.empty());
  // Fetched before the last kill, as that kill takes the quest off the active list and Line(0)
  // would have nothing to index. The line itself can still be read until the next frame, which is
  // how "3/3" is seen.
  QuestGiverUi* line = Line(0);
  Kill(Animal({"Rat"}));
  EXPECT_EQ(won, std::vector<int>{50});
  EXPECT_EQ(line->progress->text, "3/3");
  EXPECT_TRUE(C()->ActiveQuestsList.empty());
  EXPECT_EQ(C()->completed_count(), 1);
  tw->Frames(1);
  EXPECT_EQ(Lines(), 0);
  // A further rat after the completion must not pay again.
  Kill(Animal({"Rat"}));
  EXPECT_EQ(won.size(), 1u);
}

// All three quests ask for 3, so the labels differ only by what was counted: the doubled Croc
// takes the first from 3 to 1 (2/3), the Human takes the second from 3 to 2 (1/3).
TEST_F(QuestsTest, DeathsCountEveryKeyOfTheAnimalThatNamesTheQuest) {
  list = {
      {"Save", kSave, "Croc", 3}, {"All", kKillThemAll, "Human", 3}, {"Grab", kGrap, "Croc", 3}};
  Start();
  C()->SetQuest(0);
  C()->SetQuest(1);
  C()->SetQuest(2);
  Kill(Animal({"Croc", "Croc"}));  // listed twice: counts twice
  Kill(Animal({"Human"}));
  EXPECT_EQ(Count(0), "2/3");
  EXPECT_EQ(Count(1), "1/3");
  EXPECT_EQ(Count(2), "0/3");  // grabs have no counting rule
}

// The count and the label part ways here. The kill outside takes the count from 2 to 1 but leaves
// the label at 0/2; the kill inside takes it from 1 to 0 and completes the quest.
TEST_F(QuestsTest, AZoneKillCountsDownOutsideButShowsAndCompletesOnlyInside) {
  list = {{"Snakes at the ruin", kKill, "Snake", 2, "East", 10}};
  Start();
  C()->SetQuest(0);
  QuestControll* q = Active(0);
  EXPECT_NEAR(q->transform().position().x, 60, 1e-4);  // the zone stands at its point
  EXPECT_FLOAT_EQ(q->GetComponent<wk::SphereCollider>()->radius, 10);
  NPCBehaviour* outside = Animal({"Snake"});
  // Set by hand so the test can see which kill clears it: the one outside leaves it alone, the one
  // inside resets it.
  outside->dontDestroy = true;
  Kill(outside);
  EXPECT_EQ(q->CurrentQuest.TotalReq(), 1);
  EXPECT_EQ(Count(0), "0/2");  // not shown while the player is away
  EXPECT_TRUE(outside->dontDestroy);
  // The zone is centred on x = 60 with radius 10, so 58 lies well inside and 0 well outside. Going
  // in, out and in again shows that the flag follows both crossings.
  PlayerAt({58, 0, 0});
  EXPECT_TRUE(q->Correct_zone);
  PlayerAt({0, 0, 0});
  EXPECT_FALSE(q->Correct_zone);
  PlayerAt({58, 0, 0});
  NPCBehaviour* inside = Animal({"Snake"});
  inside->dontDestroy = true;
  Kill(inside);
  EXPECT_FALSE(inside->dontDestroy);
  EXPECT_EQ(won.size(), 1u);
}

// The limit of counting from outside: with 1 left, another step down would reach 0 without
// completing anything, so the count stays at 1 for a kill inside the zone.
TEST_F(QuestsTest, TheLastZoneKillIsNotTakenOutsideAndCompletesInside) {
  list = {{"A snake at the ruin", kKill, "Snake", 1, "East", 10}};
  Start();
  C()->SetQuest(0);
  QuestControll* q = Active(0);
  Kill(Animal({"Snake"}));
  EXPECT_EQ(q->CurrentQuest.TotalReq(), 1) << "a kill away from the zone cannot complete it";
  PlayerAt({58, 0, 0});
  Kill(Animal({"Snake"}));
  EXPECT_EQ(won.size(), 1u);
  EXPECT_TRUE(C()->ActiveQuestsList.empty());
}

TEST_F(QuestsTest, AReachQuestCompletesOnEnteringAndStaysUntilTheNextDeathOrMeal) {
  list = {{"Reach the tree", kReach, "", 0, "North", 8, 70}, {"Kill", kKill, "Rat", 5}};
  Start();
  C()->SetQuest(0);
  C()->SetQuest(1);
  // With a count of 0 there is no progress to show, so the label is empty and the slider hidden.
  EXPECT_EQ(Count(0), "");
  EXPECT_FALSE(Line(0)->sliderComplete->entity().active_self());
  PlayerAt({0, 0, 58});
  EXPECT_EQ(won, std::vector<int>{70});
  EXPECT_EQ(C()->ActiveQuestsList.size(), 2u);  // flagged after its OnComplete: still listed
  EXPECT_TRUE(Active(0)->isComleted);
  // Stepping out and in again pays nothing more.
  PlayerAt({0, 0, 0});
  PlayerAt({0, 0, 58});
  EXPECT_EQ(won.size(), 1u);
  // One death does two jobs: it sweeps out the finished Reach quest and counts for the other,
  // which thereby moves from index 1 to index 0.
  Kill(Animal({"Rat"}));
  ASSERT_EQ(C()->ActiveQuestsList.size(), 1u);
  EXPECT_EQ(Active(0)->CurrentQuest.description, "Kill");
  EXPECT_EQ(Count(0), "1/5");
  tw->Frames(1);
  EXPECT_EQ(Lines(), 1);
}

TEST_F(QuestsTest, ABringQuestCompletesInItsZoneAndAQuestWithoutAZoneHasNone) {
  list = {{"Bring", kBring, "Rat", 1, "North", 8}, {"Eat", kEat, "Zebra", 1}};
  Start();
  // The quest without a zone is started first, so that it is Active(0).
  C()->SetQuest(1);
  QuestControll* no_zone = Active(0);
  EXPECT_FALSE(no_zone->GetComponent<wk::SphereCollider>()->enabled());
  C()->SetQuest(0);
  // No rat has been killed, although the quest names one: entering the zone is enough.
  PlayerAt({0, 0, 58});
  EXPECT_EQ(won.size(), 1u);
}

// The finished quest is the later of the two, so the sweep must remove by quest and not simply
// drop the front; the first keeps its 1/3.
TEST_F(QuestsTest, OfTwoActiveQuestsTheSecondCompletesAndOnlyItGoes) {
  list = {{"Rats", kKill, "Rat", 3}, {"Wolf", kKill, "Wolf", 1}};
  Start();
  C()->SetQuest(0);
  C()->SetQuest(1);
  Kill(Animal({"Rat"}));
  Kill(Animal({"Wolf"}));
  ASSERT_EQ(C()->ActiveQuestsList.size(), 1u);
  EXPECT_EQ(Active(0)->CurrentQuest.description, "Rats");
  EXPECT_EQ(Count(0), "1/3");
}

TEST_F(QuestsTest, TheNewestQuestIsCurrentUntilALineIsTappedAndNoneAfterACompletion) {
  list = {{"North quest", kReach, "", 0, "North", 8}, {"East quest", kKill, "Rat", 1, "East", 8}};
  Start();
  C()->SetQuest(0);
  C()->SetQuest(1);
  EXPECT_EQ(C()->CurrentQuest.description, "East quest");
  EXPECT_TRUE(Line(0)->SetActiveQuest->Click());
  EXPECT_EQ(C()->CurrentQuest.description, "North quest");
  EXPECT_EQ(Popup(), "North quest");
  // Completing the current quest clears it, and the East quest does not take its place although it
  // is still active.
  PlayerAt({0, 0, 58});
  EXPECT_EQ(C()->CurrentQuest.description, "");
}

TEST_F(QuestsTest, MealsCountWithoutAZoneInsideItOrByKeyFromOutside) {
  list = {{"Any meal", kEat, "Zebra", 3}, {"Boars or lake", kEat, "Boar", 3, "East", 10}};
  Start();
  C()->SetQuest(0);
  C()->SetQuest(1);
  // The rat is the key of neither quest, so only the missing zone can explain why the first one
  // counts it.
  Eat(Animal({"Rat"}));
  EXPECT_EQ(Count(0), "1/3");  // no zone: every meal
  EXPECT_EQ(Count(1), "0/3");  // outside and no boar
  Eat(Animal({"Zebra", "Boar"}));
  EXPECT_EQ(Count(1), "1/3");  // the key is listed
  PlayerAt({60, 0, 0});
  Eat(Animal({"Rat"}));
  EXPECT_EQ(Count(1), "2/3");  // inside: every meal
  Kill(Animal({"Boar"}));
  EXPECT_EQ(Count(1), "2/3");  // a death is no meal
}

// Starting a quest works on a copy of its count, so the row in QuestsList stays at 2 and can be
// started again. In the second half the older copy goes 1/2 then 2/2 and leaves, while the newer
// one goes 0/2 then 1/2 and moves to index 0.
TEST_F(QuestsTest, AQuestDoneBeforeStartsOverAndTwoCopiesCountApart) {
  list = {{"Rats", kKill, "Rat", 2}};
  Start();
  C()->SetQuest(0);
  Kill(Animal({"Rat"}));
  Kill(Animal({"Rat"}));
  ASSERT_EQ(won.size(), 1u);
  EXPECT_EQ(C()->QuestsList[0].TotalReq(), 2);  // the list keeps its count
  C()->SetQuest(0);
  EXPECT_EQ(Count(0), "0/2");
  Kill(Animal({"Rat"}));
  C()->SetQuest(0);
  EXPECT_EQ(Count(0), "1/2");
  EXPECT_EQ(Count(1), "0/2");
  Kill(Animal({"Rat"}));
  EXPECT_EQ(won.size(), 2u);
  ASSERT_EQ(C()->ActiveQuestsList.size(), 1u);
  EXPECT_EQ(Count(0), "1/2");
}

TEST_F(QuestsTest, RandomQuestCoversTheListAndABadIndexIsRefused) {
  list = {{"A", kKill, "Rat", 1}, {"B", kKill, "Rat", 1}, {"C", kKill, "Rat", 1}};
  Start();
  std::vector<int> seen(3, 0);
  for (int i = 0; i < 300; ++i) {
    const int id = C()->RandomQuest();
    ASSERT_GE(id, 0);
    ASSERT_LT(id, 3);
    ++seen[size_t(id)];
  }
  // An even draw gives about 100 for each of the three, so 50 leaves ample room for chance yet
  // catches a quest that is rarely picked.
  for (int n : seen) EXPECT_GT(n, 50);
  // One past the end and one before the start: each is refused with one error line and adds no
  // quest.
  C()->SetQuest(3);
  C()->SetQuest(-1);
  EXPECT_TRUE(C()->ActiveQuestsList.empty());
  EXPECT_EQ(tw->log().Errors(), 2);
}

TEST_F(QuestsTest, TheGiverOpensTheWindowPausedAndAcceptStartsTheOfferedQuest) {
  // A single row leaves the giver only one quest to offer, so the texts can be compared exactly.
  list = {{"Hunt 3 rats", kKill, "Rat", 3, "", 0, 60}};
  Start();
  PlayerAt({0, 0, -40});
  wk::Entity* window = tw->Find("Window");
  ASSERT_TRUE(window->active_self());
  EXPECT_EQ(wk::Time::Scale(), 0);
  auto* w = window->GetComponent<TaskGiverWindows>();
  EXPECT_EQ(w->Description->text, "Hunt 3 rats");
  EXPECT_EQ(w->Reward->text, "Reward: 60");
  EXPECT_TRUE(w->AcceptQuest->Click());
  EXPECT_FALSE(window->active_self());
  EXPECT_EQ(wk::Time::Scale(), 1);
  ASSERT_EQ(C()->ActiveQuestsList.size(), 1u);
  EXPECT_EQ(Count(0), "0/3");
}

// Cancelling must also set the time scale back to 1, or the game would stay paused behind a closed
// window.
TEST_F(QuestsTest, CancelClosesTheWindowWithNoQuest) {
  list = {{"A", kKill, "Rat", 1}};
  Start();
  PlayerAt({0, 0, -40});
  auto* w = tw->Find("Window")->GetComponent<TaskGiverWindows>();
  EXPECT_TRUE(w->Cancels[0]->Click());
  EXPECT_FALSE(w->entity().active_self());
  EXPECT_EQ(wk::Time::Scale(), 1);
  EXPECT_TRUE(C()->ActiveQuestsList.empty());
}

// `list` stays empty here. The giver must not pause the game, since no window opens whose buttons
// could resume it.
TEST_F(QuestsTest, AnEmptyListOffersNothingAndKeepsPlaying) {
  Start();
  PlayerAt({0, 0, -40});
  EXPECT_FALSE(tw->Find("Window")->active_self());
  EXPECT_EQ(wk::Time::Scale(), 1);
  EXPECT_TRUE(tw->log().Contains("the quest list is empty"));
}

TEST_F(QuestsTest, TheArrowPointsAtTheCurrentZoneInFreePlayOnly) {
  list = {{"East", kReach, "", 0, "East", 8}, {"Rats", kKill, "Rat", 3}};
  Start();
  wk::Entity* arrow = tw->Find("Arrow");
  tw->Frames(1);
  EXPECT_FALSE(arrow->active_self());
  C()->SetQuest(0);
  tw->Frames(1);
  EXPECT_TRUE(arrow->active_self());
  // Toward +x, tilted by its pitch.
  const wk::Vec3 e = arrow->transform().euler_angles();
  EXPECT_NEAR(e.y, 90, 0.5);
  // The pitch is a fixed 60 plus the slope down to the point: atan(3 / 60) is about 2.9 degrees.
  EXPECT_NEAR(e.x, 60 + 2.9, 1.0);  // the point lies 3 below the arrow, 60 away
  C()->SetQuest(1);                 // no zone: no arrow
  tw->Frames(1);
  EXPECT_FALSE(arrow->active_self());
  StaticData::MissionLevel = 4;
  // Makes the zone quest current again, which showed the arrow earlier in this test; with the
  // mission level at 4 the arrow stays hidden.
  C()->ActivateQuest(Active(0));
  tw->Frames(1);
  EXPECT_FALSE(arrow->active_self());  // left as it was
}

// Copying the list gives each quest its own counter: b's 1 leaves a at 3. Copying a single quest
// shares the counter: setting 2 through `shared` is read back from a.
TEST_F(QuestsTest, QuestListCopiedWholeGetsKeysOfItsOwnAndAQuestCopySharesIt) {
  QuestList a(1);
  a[0].quest_key_value->value = 3;
  QuestList b = a;
  b[0].quest_key_value->value = 1;
  EXPECT_EQ(a[0].TotalReq(), 3);
  Quest shared = a[0];
  shared.quest_key_value->value = 2;
  EXPECT_EQ(a[0].TotalReq(), 2);
  Quest none;
  EXPECT_EQ(none.action_req, TaskAction::Eat);
  EXPECT_EQ(none.TotalReq(), 0);
  EXPECT_FALSE(none.ZoneReq());
}

}  // namespace
