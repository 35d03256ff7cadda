/*
 * Holds the single table of creation steps and service hooks through which the main controller
 * reaches other parts. The table starts with the core's own steps filled in, other parts assign
 * theirs through Get, and MainConroller::Awake runs the slots by index.
 */
#include "core/GameSystems.h"

#include "core/MainConroller.h"

std::string_view CreationStepName(CreationStep step) {
  // Indexed by the enum's value, so the names must stay in the order of CreationStep.
  static constexpr std::string_view kNames[kCreationStepCount] = {"InitStaticData",
                                                                  "InitPull",
                                                                  "InitSpawnController",
                                                                  "SubscribeKillReward",
                                                                  "SubscribeGrabReward",
                                                                  "InitPlayer",
                                                                  "InitAllies",
                                                                  "InitTasks",
                                                                  "InitAchievements",
                                                                  "LockNextOnLastMission",
                                                                  "SetTask",
                                                                  "SubscribeTaskComplete",
                                                                  "InitQuests",
                                                                  "SubscribeQuestComplete",
                                                                  "ShowGold",
                                                                  "PlayerCameraCulling",
                                                                  "DeleteTutorialKey"};
  const int i = int(step);
  // Count itself is out of range here and gives "?", as does a bad cast.
  return i >= 0 && i < kCreationStepCount ? kNames[i] : std::string_view("?");
}

namespace {
// Slots not assigned here stay empty functions, which callers test before calling.
GameSystems MakeDefaults() {
  GameSystems s;
  s.creation[int(CreationStep::InitStaticData)] = [](MainConroller& m) { m.StepInitStaticData(); };
  s.creation[int(CreationStep::InitPull)] = [](MainConroller& m) { m.StepInitPull(); };
  s.creation[int(CreationStep::LockNextOnLastMission)] = [](MainConroller& m) { m.StepLockNext(); };
  s.creation[int(CreationStep::ShowGold)] = [](MainConroller& m) { m.ShowGold(); };
  s.creation[int(CreationStep::DeleteTutorialKey)] = [](MainConroller& m) {
    m.StepDeleteTutorialKey();
  };
  return s;
}
}  // namespace

GameSystems& GameSystems::Get() {
  // Built on first use, so registration code can call Get at any time during startup.
  static GameSystems systems = MakeDefaults();
  return systems;
}

void GameSystems::Reset() {
  // Assigns into the same object, so references from Get stay valid, but every fill made by other
  // parts is dropped, service hooks included.
  Get() = MakeDefaults();
}
