#pragma once
// The animals' small world with a roster of five allies (the game's ally templates) standing far
// from the player, wired to the main controller as in the game.
#include <string>

#include "allies/Ally.h"
#include "allies/AllyController.h"
#include "animals/AnimalWorld.h"
#include "platform/storage/SettingsStore.h"

inline AnimalWorldOptions AllyWorldOptions() {
  AnimalWorldOptions o;
  o.main_extra = R"JSON(, "ally_controller": "Allies")JSON";
  o.extra = R"JSON(,
    {"name": "Allies", "components": [{"type": "AllyController",
       "allies": ["Allies/A0", "Allies/A1", "Allies/A2", "Allies/A3", "Allies/A4"]}],
     "children": [
       {"name": "A0", "template": "allies/Wolf", "position": [-40, 0, 60]},
       {"name": "A1", "template": "allies/Boar", "position": [-20, 0, 60]},
       {"name": "A2", "template": "allies/Lion", "position": [0, 0, 60]},
       {"name": "A3", "template": "allies/Rhinoceros", "position": [20, 0, 60]},
       {"name": "A4", "template": "allies/Elephant", "position": [40, 0, 60]}]})JSON";
  return o;
}

class AllyTest : public AnimalTest {
 protected:
  // The scene of the game at `mission_level`, with what was stored before it loads.
  void LoadAt(int mission_level) {
    tw.reset();                          // one world at a time
    wildkin_testing::ResetStaticData();  // a fresh program run reads the store again
    StaticData::MissionLevel = mission_level;
    tw = std::make_unique<TestWorld>();
    for (auto& [k, v] : stored_strings) tw->store().SetString(k, v);
    for (auto& [k, v] : stored_ints) tw->store().SetInt(k, v);
    tw->Load(AnimalWorldScene(AllyWorldOptions()), "game");
    player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    bot = BotController::Instance();
    bot->StopRoutine("cr_SpawnCD");  // only the animals a test places
    roster = AllyController::Instance();
    ASSERT_NE(roster, nullptr);
    ASSERT_EQ(roster->allies.size(), 5u);
  }
  Ally* A(int i) { return roster->allies[size_t(i)].Get(); }
  std::string Tamed() {
    std::string s;
    for (int i = 0; i < 5; ++i)
      if (A(i)->ally) s += std::to_string(i);
    return s;
  }

  std::vector<std::pair<std::string, std::string>> stored_strings;
  std::vector<std::pair<std::string, int>> stored_ints;
  AllyController* roster = nullptr;
};
