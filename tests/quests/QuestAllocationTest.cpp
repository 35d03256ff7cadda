// The quest controller's handlers walk the active quests on every kill and meal in the world;
// a walk that counts nothing must not reach the heap. (This file is the test program's one
// counting allocator.)
#include "QuestWorld.h"
#include "missions/AchievementController.h"
#include "missions/QuestControll.h"
#include "missions/TaskGiverController.h"
#include "support/CountAllocations.h"

namespace {

constexpr int kEat = 0, kKill = 1;

std::string Quests(const std::string& list) {
  return R"(, {"name": "Quests", "components": [{"type": "TaskGiverController",
      "QuestsGui": "Panel", "PrfQuest": "quests/PrfQuest", "PrfQuestGui": "quests/PrfQuestGui",
      "QuestsList": [)" +
         list + R"(]}]}, {"name": "Panel"})";
}

std::string Q(const std::string& text, int kind, const std::string& key, int count) {
  return R"({"description": ")" + text + R"(", "action_req": )" + std::to_string(kind) +
         R"(, "quest_key_value": {"quest_key": ")" + key + R"(", "value": )" +
         std::to_string(count) + "}}";
}

class QuestWalkTest : public QuestTest {
 protected:
  std::vector<std::string> won;
  void Start(const std::string& list) {
    Load(R"(, "quest_controller": "Quests")", Quests(list));
    C()->OnCompleteQuest.Subscribe(
        subs, [this](QuestControll* q) { won.push_back(q->CurrentQuest.description); });
  }
  TaskGiverController* C() { return TaskGiverController::Instance(); }
};

TEST_F(QuestWalkTest, AKillOrMealThatCountsForNoQuestAllocatesNothing) {
  Start(Q("Rats", kKill, "Rat", 3) + "," + Q("Wolves", kKill, "Wolf", 2) + "," +
        Q("Meals", kEat, "Zebra", 2));
  for (int i = 0; i < 3; ++i) C()->SetQuest(i);
  NPCBehaviour* snake = Animal({"Snake"});
  snake->dontDestroy = true;
  C()->OnDeath(snake);  // warm-up
  const long before = g_allocations.load();
  C()->OnDeath(snake);
  EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST_F(QuestWalkTest, QuestsCompletedByOneDeathAllGoAtItsEndAndTheOthersKeepTheirOrder) {
  Start(Q("Rat A", kKill, "Rat", 1) + "," + Q("Rat B", kKill, "Rat", 2) + "," +
        Q("Rat C", kKill, "Rat", 1) + "," + Q("Wolf", kKill, "Wolf", 1));
  for (int i = 0; i < 4; ++i) C()->SetQuest(i);
  C()->OnDeath(Animal({"Rat"}));
  EXPECT_EQ(won, (std::vector<std::string>{"Rat A", "Rat C"}));
  ASSERT_EQ(C()->ActiveQuestsList.size(), 2u);
  EXPECT_EQ(C()->ActiveQuestsList[0]->CurrentQuest.description, "Rat B");
  EXPECT_EQ(C()->ActiveQuestsList[0]->CurrentQuest.TotalReq(), 1);
  EXPECT_EQ(C()->ActiveQuestsList[1]->CurrentQuest.description, "Wolf");
  C()->OnDeath(Animal({"Rat"}));
  C()->OnDeath(Animal({"Wolf"}));
  EXPECT_EQ(won, (std::vector<std::string>{"Rat A", "Rat C", "Rat B", "Wolf"}));
  EXPECT_TRUE(C()->ActiveQuestsList.empty());
}

// A kill an achievement counts: its stored keys are made once, not on every deed (a name of
// eleven letters and more makes them too long to build without the heap).
TEST_F(QuestTest, AKillAnAchievementCountsAllocatesNothing) {
  Load(R"(, "achievement_controller": "Ach")",
       R"(, {"name": "Ach", "components": [{"type": "AchievementController", "achievement": [
           {"name": "Wolf Slayer", "achievementType": 0,
            "task_keys_values": {"task_key": "Wolf", "value": 5}}]}]})");
  AchievementController* c = AchievementController::Instance();
  ASSERT_NE(c, nullptr);
  NPCBehaviour* wolf = Animal({"Wolf"});
  c->CheckKill(wolf);  // warm-up
  const long before = g_allocations.load();
  c->CheckKill(wolf);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(c->achievement[0].task_keys_values.value, 3);
  EXPECT_EQ(wk::Prefs::GetInt("Wolf Slayervalue", 0), 3);
}

}  // namespace
