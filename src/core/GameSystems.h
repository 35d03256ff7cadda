#pragma once
// Seams between the core spine and the controllers that arrive with the player, animals, allies,
// missions, quests, achievements and ads. The main controller runs its creation steps in a fixed
// order (CreationStep); a step whose controller is not built yet is an empty slot that its own
// code fills in (GameSystems::Get().creation[...] = ...) from its registration function. The
// order itself lives here once and is never rewritten by those fills.
#include <array>
#include <functional>
#include <string_view>

class MainConroller;

enum class CreationStep {
  InitStaticData,          // 1  StaticData::Init
  InitPull,                // 2  pull.Init
  InitSpawnController,     // 3  spawn_controller.Init
  SubscribeKillReward,     // 4  RewardForKill to the spawn controller's OnDeath
  SubscribeGrabReward,     // 5  RewardForGrab to the player's OnGrap
  InitPlayer,              // 6  player.Init
  InitAllies,              // 7  ally_controller.Init
  InitTasks,               // 8  task_controller.Init
  InitAchievements,        // 9  achievement_controller.Init
  LockNextOnLastMission,   // 10 `next` not interactable on mission 30
  SetTask,                 // 11 task_controller.SetTask(ID)
  SubscribeTaskComplete,   // 12 TaskCompleted to the mission controller's OnComplete
  InitQuests,              // 13 quest_controller.Init
  SubscribeQuestComplete,  // 14 QuestCompleted to the quest controller's OnCompleteQuest
  ShowGold,                // 15 gold text
  PlayerCameraCulling,     // 16 layer 16 of the player's camera drawn to 20 units
  DeleteTutorialKey,       // 17 stored "TutorialCompleted" deleted
  Count
};

inline constexpr int kCreationStepCount = int(CreationStep::Count);
std::string_view CreationStepName(CreationStep step);

struct GameSystems {
  using Step = std::function<void(MainConroller&)>;
  // Empty slots are skipped. The core fills its own steps (1, 2, 10, 15, 17) by default.
  std::array<Step, kCreationStepCount> creation{};

  // Before the first frame, after the interstitial request and the free-play ads loop.
  std::function<void(MainConroller&)> start_mission_timer;

  // Services reached from many places. Empty: nothing happens (and nothing is logged).
  std::function<void()> show_interstitial;                 // VHAdsManager.Instance.ShowInterstitial
  std::function<void()> player_gain;                       // PlayerController.Instance.Gain
  std::function<void(bool mute)> mute_player_air;          // playerAirMotionAudioSource.mute
  std::function<void(MainConroller&)> check_up_level;      // achievement_controller.CheckUpLevel
  std::function<int(MainConroller&)> current_task_reward;  // task_controller.current_task.reward
  // Shows win_screen (quest false) or win_screen_quest (quest true) with the reward.
  std::function<void(MainConroller&, bool quest, int reward)> show_win_screen;
  std::function<void()> rate;  // the rate-us dialog

  static GameSystems& Get();
  // Back to the core's defaults (tests; a fresh world of the game).
  static void Reset();
};
