/*
 * Registers the animal component types and installs the report entries about animals. The report
 * callbacks look the BotController up when they run, so they can be installed before one exists.
 * Kills and meals come from its static counters, the rest from its lists of nodes.
 */
#include "animals/AnimalsTypes.h"

#include <map>

#include "animals/AnimalHooks.h"
#include "animals/AnimationEventRef.h"
#include "animals/BotController.h"
#include "animals/ConfineBot.h"
#include "animals/CullDistances.h"
#include "animals/FlyingNeutralController.h"
#include "animals/NPCAutoBattleRange.h"
#include "animals/NPCBehaviour.h"
#include "animals/NPCDance.h"
#include "animals/NPCDontMove.h"
#include "animals/NPCJump.h"
#include "animals/SnakeSlither.h"
#include "animals/SpawnLocations.h"
#include "animals/SpawnZone.h"
#include "platform/app/Report.h"

void RegisterAnimalsTypes(wk::TypeRegistry& r) {
  r.Add<AnimationEventRef>("AnimationEventRef");
  r.Add<NPCBehaviour>("NPCBehaviour");
  r.Add<NPCAutoBattleRange>("NPCAutoBattleRange");
  r.Add<ConfineBot>("ConfineBot");
  r.Add<NPCDontMove>("NPCDontMove");
  r.Add<NPCDance>("NPCDance");
  r.Add<NPCJump>("NPCJump");
  r.Add<SpawnLocations>("SpawnLocations");
  r.Add<SpawnZone>("SpawnZone");
  r.Add<CullDistances>("CullDistances");
  r.Add<BotController>("BotController");
  r.Add<FlyingNeutralController>("FlyingNeutralController");
  r.Add<SnakeSlither>("SnakeSlither");
  // The hooks go into the animator's own registry, not into `r`.
  RegisterAnimalHooks();
}

namespace {
const char* StateName(NPCBehaviour::States s) {
  switch (s) {
    case NPCBehaviour::States::Idle:
      return "Idle";
    case NPCBehaviour::States::Walk:
      return "Walk";
    case NPCBehaviour::States::Agressive:
      return "Agressive";
    case NPCBehaviour::States::Panic:
      return "Panic";
  }
  // Reached only by a value outside the four states.
  return "?";
}
}  // namespace

void InstallAnimals() {
  // Static counters outlive a controller, and its Init does not clear them.
  BotController::kills = 0;
  BotController::meals = 0;

  wk::Report::Add("animals", [] {
    nlohmann::json j;
    BotController* b = BotController::Instance();
    std::map<std::string, int> by_key;
    std::map<std::string, int> by_state;
    int out = 0, dead = 0;
    // Without a controller the counts stay 0 and the maps empty.
    if (b)
      for (const BotController::NPCNode* n : b->objects_spawned) {
        NPCBehaviour* npc = n->NPC();
        if (!npc) continue;
        ++out;
        ++by_key[n->pull_key];
        // A dead animal is counted here instead of by state: with 5 out and 1 dead, `by_state`
        // adds up to 4 while `by_key` adds up to 5.
        if (npc->Dead())
          ++dead;
        else
          ++by_state[StateName(npc->state)];
      }
    j["out"] = out;
    j["by_key"] = by_key;
    j["by_state"] = by_state;
    j["dead"] = dead;
    // Counts the nodes made since the controller's Init, including animals now back in the pool;
    // an animal spawned twice has one node and counts once.
    j["keys_seen"] = b ? [&] {
      std::map<std::string, int> seen;
      for (const auto& n : b->all_inited_npc) ++seen[n->pull_key];
      return nlohmann::json(seen);
    }()
                       : nlohmann::json::object();
    return j;
  });
  wk::Report::Add("kills", [] { return BotController::kills; });
  wk::Report::Add("meals", [] { return BotController::meals; });
}
