#pragma once
// A small game scene for the quests and achievements: a player, the main controller with its
// gold label and popup, a spawn controller that is never started (the main controller does not
// know it, so nothing spawns by itself), and whatever the test adds (achievement rows, quest
// givers, quest zones). Animals are made by the test; their deaths and meals are raised through
// the spawn controller, as the game does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "player/PlayerController.h"
#include "support/SmallGameWorld.h"

inline std::string QuestScene(const std::string& main_extra, const std::string& extra) {
  return wildkin_testing::SmallGameScene(std::string(R"JSON(,
    {"name": "Game", "children": [
      {"name": "Main", "components": [{"type": "MainConroller", "player": "Player",
        "gold": "HUD/Gold", "popup": "HUD/Popup")JSON") +
                                         main_extra + R"JSON(}]},
      {"name": "Spawner", "components": [{"type": "BotController"}]},
      {"name": "Missions", "components": [{"type": "TaskController"}]}]},
    {"name": "HUD", "children": [
      {"name": "Gold", "components": [{"type": "Text"}]},
      {"name": "Popup", "active": false, "components": [{"type": "PopupInfo",
        "label": "HUD/Popup/Label"}], "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})JSON" +
                                         extra);
}

class QuestTest : public wildkin_testing::SmallGameTest {
 protected:
  void SetUp() override {
    SmallGameTest::SetUp();
    tw = std::make_unique<TestWorld>();
  }
  // Loads (or reloads) the scene; the stored settings of the test's store carry over.
  void Load(const std::string& main_extra, const std::string& extra) {
    tw->Load(QuestScene(main_extra, extra), "game");
    tw->Frames(1);
  }
  // A new program run: the progression store forgets what it loaded; the stored settings stay.
  void Restart(const std::string& main_extra, const std::string& extra) {
    const int mission = StaticData::MissionLevel;
    wildkin_testing::ResetStaticData();
    StaticData::MissionLevel = mission;
    Load(main_extra, extra);
  }
  MainConroller* Main() { return MainConroller::Instance(); }
  BotController* Spawner() { return BotController::Instance(); }
  // An animal counting for `keys` (its first key is what achievements compare).
  NPCBehaviour* Animal(std::vector<std::string> keys, const std::string& name = "Animal") {
    wk::Entity* e = tw->Create(name);
    auto* npc = e->AddComponent<NPCBehaviour>();
    npc->task_key = std::move(keys);
    return npc;
  }
  void Kill(NPCBehaviour* npc) { Spawner()->OnDeath.Raise(npc); }
  void Eat(NPCBehaviour* npc) { Spawner()->OnEated.Raise(npc); }
};
