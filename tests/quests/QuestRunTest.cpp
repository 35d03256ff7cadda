// The shipped game scene, played: walk into the quest giver by the start, accept what it offers,
// do it, and the quest win screen pays its reward once; the achievements count along, keep their
// values over a restart, and a collected one pays once.
#include <gtest/gtest.h>

#include <map>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "hud/AchievementAttribute.h"
#include "missions/AchievementController.h"
#include "missions/QuestControll.h"
#include "missions/TaskGiverController.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/UiService.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace {

class QuestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    // The ads of a release build: a debug build's stand-in panel waits for a tap to close.
    tw.store().SetInt("app.development_build", 0);
    Start();
  }
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  // A program run: the progression store loads afresh from the same stored settings.
  void Start() {
    wildkin_testing::ResetStaticData();
    StaticData::MissionLevel = 0;
    ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
    tw.Frames(2);
    player = tw.Find("World/Player")->GetComponent<PlayerController>();
  }
  void Teleport(const wk::Vec3& p) {
    player->transform().set_position(p + wk::Vec3(0, 0.3f, 0));
    if (wk::Rigidbody* rb = player->rb()) rb->set_velocity(wk::Vec3(0));
    tw.Frames(3);
  }
  // Turns toward `target` with the stick, walking, for at most `seconds`, until `done`.
  template <class Done>
  void WalkTo(const wk::Vec3& target, float seconds, Done done) {
    for (int i = 0; i < int(seconds * 60) && !done(); ++i) {
      const wk::Vec3 to = target - player->position();
      const wk::Vec3 fwd = player->transform().forward();
      const float angle =
          glm::degrees(std::atan2(fwd.z * to.x - fwd.x * to.z, fwd.x * to.x + fwd.z * to.z));
      wk::Input::InjectAxis("Horizontal", std::clamp(angle / 20.0f, -1.0f, 1.0f));
      wk::Input::InjectAxis("Vertical", 1);
      tw.Frames(1);
    }
    wk::Input::InjectAxis("Horizontal", 0);
    wk::Input::InjectAxis("Vertical", 0);
  }
  bool Click(const char* path) { return tw.world().GetService<wk::UiService>()->ClickButton(path); }
  // Advances until an ad that covers the game has gone, as a player waits it out.
  void WaitOutAds() { tw.Advance(7); }
  NPCBehaviour* KillOne(const std::string& key) {
    NPCBehaviour* npc = BotController::Instance()->Spawn(key);
    EXPECT_NE(npc, nullptr) << key;
    if (!npc) return nullptr;
    npc->transform().set_position(player->position() + wk::Vec3(3, 0, 3));
    npc->TakeDamage(npc->max_hp * 100 + 1000);
    return npc;
  }
  std::map<std::string, int> AchievementValues() {
    std::map<std::string, int> out;
    for (const auto& a : AchievementController::Instance()->achievement)
      out[a.name] = a.task_keys_values.value * 4 + a.isActive * 2 + a.isGetReward;
    return out;
  }

  TestWorld tw;
  PlayerController* player = nullptr;
};

TEST_F(QuestRun, AQuestFromTheGiverByTheStartPaysItsRewardAndTheAchievementsKeepCounting) {
  TaskGiverController* quests = TaskGiverController::Instance();
  ASSERT_NE(quests, nullptr);
  const std::map<std::string, int> before = AchievementValues();
  wk::Entity* window = tw.Find("Game/Quests/Canvas/Window");
  const wk::Vec3 giver = tw.Find("Game/Quests/Givers/Start")->transform().position();
  WalkTo(giver, 20, [&] { return window->active_self(); });
  ASSERT_TRUE(window->active_self()) << "walked to the giver and no window opened";
  WaitOutAds();
  ASSERT_TRUE(Click("Game/Quests/Canvas/Window/Box/Accept"));
  ASSERT_EQ(quests->ActiveQuestsList.size(), 1u);
  QuestControll* q = quests->ActiveQuestsList[0].Get();
  const Quest quest = q->CurrentQuest;
  SCOPED_TRACE(quest.description);
  EXPECT_EQ(tw.Find("Game/Quests/Canvas/Panel")->child_count(), 1);

  // Do it: its animals' deaths or meals, in its zone when it has one, or the walk into the zone.
  if (quest.ZoneReq()) Teleport(quest.point->transform().position());
  int gold_before_reward = 0;
  const int count = quest.TotalReq();
  for (int i = 0; i < count; ++i) {
    NPCBehaviour* npc = KillOne(quest.Key());
    ASSERT_NE(npc, nullptr);
    if (quest.action_req == TaskAction::Eat) {
      tw.Frames(1);
      gold_before_reward = StaticData::GoldCurrent;
      npc->Eated();
    }
    gold_before_reward = StaticData::GoldCurrent;
  }
  if (count == 0) gold_before_reward = StaticData::GoldCurrent;
  EXPECT_EQ(quests->completed_count(), 1) << "the quest did not complete";

  // The quest win screen counts the reward up into the gold, in real time.
  tw.Advance(4);
  EXPECT_EQ(StaticData::GoldCurrent, gold_before_reward + quest.reward);
  EXPECT_EQ(tw.store().GetInt("GoldCurrent"), StaticData::GoldCurrent);
  // A Reach quest leaves with the next death; the others have left already.
  KillOne("Rat");
  tw.Frames(1);
  EXPECT_TRUE(quests->ActiveQuestsList.empty());
  EXPECT_EQ(tw.Find("Game/Quests/Canvas/Panel")->child_count(), 0);

  // The deaths on the way counted for the achievements.
  const std::map<std::string, int> after = AchievementValues();
  int changed = 0;
  for (const auto& [name, v] : after) changed += v != before.at(name);
  EXPECT_GE(changed, 3);

  // A new program run reads the same values back.
  wk::Time::SetScale(1);
  Start();
  EXPECT_EQ(AchievementValues(), after);

  // First Blood is achieved: its gold comes once, and not again after another restart.
  AchievementController::AchievementTask* first = nullptr;
  for (auto& a : AchievementController::Instance()->achievement)
    if (a.name == "First Blood") first = &a;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->isActive);
  wk::Button* get = first->achievementAttribute->getButton.Get();
  EXPECT_FALSE(get->Click());  // the panel is closed
  WaitOutAds();
  ASSERT_TRUE(Click("Game/Achievements/Canvas/OpenButton"));
  const int gold = StaticData::GoldCurrent;
  EXPECT_TRUE(get->Click());
  EXPECT_FALSE(get->Click());
  EXPECT_EQ(StaticData::GoldCurrent, gold + first->reward);
  ASSERT_TRUE(Click("Game/Achievements/Canvas/Panel/Close"));
  Start();
  WaitOutAds();
  ASSERT_TRUE(Click("Game/Achievements/Canvas/OpenButton"));
  for (auto& a : AchievementController::Instance()->achievement)
    if (a.name == "First Blood") {
      EXPECT_FALSE(a.achievementAttribute->getButton->Click());
    }
  EXPECT_EQ(StaticData::GoldCurrent, gold + 20);
}

}  // namespace
