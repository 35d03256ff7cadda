#pragma once
// The hub of the "game" scene: starts the scene's controllers in a fixed order, turns kills and
// grabs into experience and gold, reacts to won missions and quests, pauses and resumes play, and
// changes scenes. The other components of the scene find each other through its references.
//
// Every folder may include this header: the controllers are named by forward declaration only.
// Calling through a reference needs the referenced type's header, which only folders at or above
// that type's may include. The behaviour, with the creation order, is written in
// game/MainConroller.cpp, the one place that sees every folder.
#include <string>

#include "core/IAnimal.h"
#include "core/MonoPull.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class AchievementController;
class AllyController;
class BotController;
class DeadScreen;
class LooseScrin;
class PlayerController;
class PopupInfo;
class TaskGiverController;
class TaskGiverWindows;
class TaskController;
class WinScreen;

class MainConroller : public wk::Component {
 public:
  static MainConroller* Instance() { return cInstance.Get(); }

  wk::Ref<PlayerController> player;
  wk::Ref<MonoPull> pull;
  wk::Ref<BotController> spawn_controller;
  wk::Ref<TaskController> task_controller;
  wk::Ref<AchievementController> achievement_controller;
  wk::Ref<AllyController> ally_controller;
  wk::Ref<TaskGiverController> quest_controller;
  // References to controllers and screens whose types the game does not have yet are entities.
  wk::EntityRef radar;
  wk::Ref<PopupInfo> popup;
  wk::Ref<wk::Text> gold;
  wk::Ref<WinScreen> win_screen;
  wk::Ref<WinScreen> win_screen_quest;
  wk::Ref<LooseScrin> lose_screen;
  wk::Ref<DeadScreen> dead_screen;
  wk::Ref<wk::Button> next;
  wk::Ref<TaskGiverWindows> task_giver_windows;
  wk::Ref<wk::Button> sleepButton;
  wk::EntityRef sleepImage;
  int PlayerLevel = 0;
  int Experience = 5;

  static constexpr float kAdsPeriod = 240.0f;
  static constexpr float kWinDelay = 1.5f;
  static constexpr int kRewardLayer = 16;
  static constexpr float kRewardLayerCulling = 20.0f;

  static void Describe(wk::TypeBuilder<MainConroller>& t);
  // The creation order of the scene's controllers.
  void Awake() override;
  void Start() override;

  void Pause();
  void Play(bool showStick);
  void Restart();
  void Menu();
  void NextLevel();
  void Rate();

  // The escort's arrival completes the level's mission through here (the young animal cannot see
  // the mission controller).
  void CompleteMission();

  void RewardForKill(IAnimal& sender);
  void RewardForGrab(IAnimal& sender);
  // The mission controller's OnComplete.
  void TaskCompleted();
  // The quest controller's OnCompleteQuest, with the reward of the completed quest.
  void QuestCompleted(int reward);
  void InvokeWinShow();
  void WinShowQuest(int Reward);

  // Authoring commands.
  void LoadLast();
  void DeletAll();
  void SetPlayerLevel();
  void AddExpirience();

  // Mission level 1 plays task 2 as well: the first mission is the tutorial's second half.
  static int TaskIdFor(int mission_level) { return mission_level == 1 ? 2 : mission_level; }

  void ShowGold();
  // How many interstitials this controller asked of the ads manager (shown or not).
  int interstitial_requests() const { return interstitial_requests_; }

 private:
  void Interstitial();
  wk::Routine TimeAds();
  void Reward(IAnimal& sender, int exp, int gold_gain);
  static inline wk::StaticInstance<MainConroller> cInstance;
  int interstitial_requests_ = 0;
};
