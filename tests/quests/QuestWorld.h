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
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

inline std::string QuestScene(const std::string& main_extra, const std::string& extra) {
  return std::string(R"JSON({"entities": [
    {"name": "Ground", "layer": 12, "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]},
    {"name": "Player", "tag": "Player", "layer": 8,
     "components": [{"type": "Rigidbody", "is_kinematic": true},
                    {"type": "CapsuleCollider", "center": [0, 0.5, 0], "radius": 0.4, "height": 1},
                    {"type": "PlayerController", "head": "Player/Head"}],
     "children": [{"name": "Head", "position": [0, 0.7, 0.5]}]},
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
         extra + R"JSON(
  ]})JSON";
}

class QuestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    wk::Input::Reset();
    StaticData::MissionLevel = 0;
    tw = std::make_unique<TestWorld>();
  }
  void TearDown() override {
    subs.Clear();
    tw.reset();
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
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

  std::unique_ptr<TestWorld> tw;
  wk::Connections subs;
};
