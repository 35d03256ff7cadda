#pragma once
// A small world for the animals: flat ground, a player with a head, the main controller with the
// pool (popups and a few animal keys), the spawn controller over one spawn box per region layer.
// The main controller's creation steps wire everything as in the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/StaticData.h"
#include "player/PlayerController.h"
#include "support/SmallGameWorld.h"

struct AnimalWorldOptions {
  std::string bot =
      R"JSON("max_spawn_radius": 40, "min_spawn_radius": 10, "destroy_radius_sqr": 10000,
                       "max_objects": 3, "default_layer_mask": 1048576, "default_key": "Rat")JSON";
  // Extra root entities, as JSON objects separated by commas (leading comma included).
  std::string extra;
  // Extra pool key groups (leading comma included).
  std::string pool_extra;
  // Extra fields of the main controller (leading comma included).
  std::string main_extra;
  // The spawn box of layer 20; the second group (layer 21) lies far away, east.
  std::string savanna_box = R"JSON("position": [0, 2, 0], "components": [{"type": "BoxCollider",
                               "is_trigger": true, "size": [120, 4, 120]}])JSON";
};

inline std::string AnimalWorldScene(const AnimalWorldOptions& o = {}) {
  return wildkin_testing::SmallGameScene(std::string(R"JSON(,
    {"name": "Regions", "components": [{"type": "SpawnLocations", "Keys": [
        {"layer": 1048576, "Keys": ["Wolf", "Zebra"]}, {"layer": 2097152, "Keys": ["Lion"]}]}],
     "children": [
       {"name": "Savanna", "layer": 20, "children": [{"name": "Box_1", "layer": 20, )JSON") +
                                         o.savanna_box + R"JSON(}]},
       {"name": "Forest", "layer": 21, "children": [{"name": "Box_1", "layer": 21,
         "position": [800, 2, 0], "components": [{"type": "BoxCollider", "is_trigger": true,
         "size": [50, 4, 50]}]}]}]},
    {"name": "Game", "children": [
      {"name": "Main", "components": [{"type": "MainConroller", "pull": "Game/Pool",
        "player": "Player", "spawn_controller": "Game/Spawner")JSON" +
                                         o.main_extra + R"JSON(}]},
      {"name": "Spawner", "components": [{"type": "BotController", "SL": "Regions", )JSON" +
                                         o.bot + R"JSON(}]},
      {"name": "Pool", "components": [{"type": "MonoPull"}], "children": [
        {"name": "Popup", "children": [{"name": "T", "template": "hud/popup", "active": false}]},
        {"name": "Wolf", "children": [{"name": "T", "template": "animals/Wolf", "active": false}]},
        {"name": "Zebra", "children": [{"name": "T", "template": "animals/Zebra", "active": false}]},
        {"name": "Lion", "children": [{"name": "T", "template": "animals/Lion", "active": false}]},
        {"name": "Rat", "children": [{"name": "T", "template": "animals/Rat", "active": false}]})JSON" +
                                         o.pool_extra + R"JSON(
      ]}]})JSON" + o.extra);
}

class AnimalTest : public wildkin_testing::SmallGameTest {
 protected:
  void Load(const AnimalWorldOptions& o = {}) {
    tw = std::make_unique<TestWorld>();
    tw->Load(AnimalWorldScene(o), "game");
    player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    bot = BotController::Instance();
    ASSERT_NE(bot, nullptr);
  }
  // A fresh animal of `key` from the pool, placed at `at` and initialised by the spawn controller.
  NPCBehaviour* SpawnAt(const std::string& key, wk::Vec3 at) {
    NPCBehaviour* npc = bot->Spawn(key);
    EXPECT_NE(npc, nullptr) << key;
    if (!npc) return nullptr;
    npc->transform().set_position(at);
    npc->transform().set_rotation(wk::Identity());
    return npc;
  }
  int Health() { return player->Stats()->GetCurrentValue(StatType::health); }
  void MovePlayer(wk::Vec3 at) { player->transform().set_position(at); }

  PlayerController* player = nullptr;
  BotController* bot = nullptr;
};
