#pragma once
// The hub of the "game" scene: starts the scene's controllers in a fixed order (GameSystems.h),
// turns kills and grabs into experience and gold, reacts to won missions and quests, pauses and
// resumes play, and changes scenes.
#include <string>

#include "core/IAnimal.h"
#include "core/MonoPull.h"
#include "hud/PopupInfo.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class MainConroller : public wk::Component {
 public:
  static MainConroller* Instance() { return cInstance.Get(); }

  // Controllers of later parts are wired as entities until their types exist.
  wk::EntityRef player;
  wk::Ref<MonoPull> pull;
  wk::EntityRef spawn_controller;
  wk::EntityRef task_controller;
  wk::EntityRef ally_controller;
  wk::EntityRef achievement_controller;
  wk::EntityRef quest_controller;
  wk::EntityRef radar;
  wk::Ref<PopupInfo> popup;
  wk::Ref<wk::Text> gold;
  wk::EntityRef win_screen;
  wk::EntityRef win_screen_quest;
  wk::EntityRef lose_screen;
  wk::EntityRef dead_screen;
  wk::Ref<wk::Button> next;
  wk::EntityRef task_giver_windows;
  wk::Ref<wk::Button> sleepButton;
  wk::EntityRef sleepImage;
  int PlayerLevel = 0;
  int Experience = 5;

  static constexpr float kAdsPeriod = 240.0f;
  static constexpr float kWinDelay = 1.5f;
  static constexpr int kRewardLayer = 16;
  static constexpr float kRewardLayerCulling = 20.0f;

  static void Describe(wk::TypeBuilder<MainConroller>& t);
  void Awake() override;
  void Start() override;

  void Pause();
  void Play(bool showStick);
  void Restart();
  void Menu();
  void NextLevel();
  void Rate();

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

  // The core's own creation steps (GameSystems fills them by default).
  void StepInitStaticData();
  void StepInitPull();
  void StepLockNext();
  void ShowGold();
  void StepDeleteTutorialKey();

 private:
  wk::Routine TimeAds();
  void Reward(IAnimal& sender, int exp, int gold_gain);
  static inline wk::StaticInstance<MainConroller> cInstance;
};
