#pragma once
// Keeps the world around the player populated. One routine, cr_SpawnCD, despawns animals that
// fell too far behind and, while fewer than max_objects are out, spawns one more on a spawn
// location between two radii around the player, of a kind that lives there. Animals come from
// the pool and go back to it; each animal entity is subscribed once, however often it is reused,
// and its death and meal are republished here for rewards, missions, quests and achievements.
// One per game scene; the main controller calls Init after the pool's.
#include <memory>
#include <string>
#include <vector>

#include "animals/AnimalPace.h"
#include "animals/NPCBehaviour.h"
#include "animals/PropMap.h"
#include "animals/SpawnLocations.h"
#include "core/MonoPull.h"
#include "platform/core/Event.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"

class BotController : public wk::Component, public ISpawnedAnimals {
 public:
  // One per animal entity this controller ever initialised; shared by both lists.
  struct NPCNode {
    std::string name;
    wk::EntityRef obj;
    std::string pull_key;
    bool inited = false;
    wk::Ref<NPCBehaviour> npc;

    NPCNode(wk::Entity* e, std::string key);
    wk::Vec3 position() const;
    NPCBehaviour* NPC() const { return npc.Get(); }

    // The controller's handlers on the animal's events, dropped with the node.
    wk::Connection on_destroy, on_death, on_eat;
  };

  static BotController* Instance() { return instance.Get(); }

  float max_spawn_radius = 0;
  float min_spawn_radius = 0;
  float destroy_radius_sqr = 0;
  int max_objects = 1;
  float respawn_cd = 0;
  int default_layer_mask = 0;
  std::string default_key = "Rat";
  wk::Ref<SpawnLocations> SL;
  wk::Ref<MonoPull> pull;
  std::vector<NPCNode*> objects_spawned;
  std::vector<std::unique_ptr<NPCNode>> all_inited_npc;
  wk::EntityRef player;
  std::string key = "Wolf";

  static constexpr float _aux_height = 200.0f;
  static constexpr float kRayLength = 2000.0f;
  static constexpr int kSampleBudget = 100;
  static constexpr int kRayBudget = 100;

  wk::Event<NPCBehaviour*> OnDeath;
  wk::Event<NPCBehaviour*> OnEated;
  wk::Event<NPCBehaviour*> OnInit;
  wk::Event<NPCBehaviour*> OnSpawn;

  static void Describe(wk::TypeBuilder<BotController>& t);

  void OnEnable() override;
  void Update() override;

  void Init();
  NPCBehaviour* Spawn(const std::string& key);
  NPCBehaviour* FindWithKey(const std::string& key);
  // A fresh list of the animals out, in spawn order.
  std::vector<NPCBehaviour*> GetSpawnedObjects() const;
  // The same into a list the caller keeps, so a per-frame reader allocates nothing.
  void GetSpawnedObjects(std::vector<NPCBehaviour*>& out) const;
  void GetSpawnedAnimals(std::vector<IAnimal*>& out) const override;
  void OnNPCDie(NPCBehaviour* npc);
  void OnNPCEaten(Food* sender);
  void OnNPCDestroy(NPCBehaviour* sender);
  // Authoring and developer shortcut: Spawn(key).
  void SpawnWithKey();

  // Where the player stands and looks, for the pace of the animals (AnimalPace); worked out once
  // a physics step. Not valid without a player and its camera: every animal then runs at full pace.
  const PaceViewer& Viewer();
  // The ground animals carried by code walk on (null without a terrain), and whether an animal
  // at `p` reaching `reach` across would stand in one of the border walls.
  const wk::Heightfield* Ground() const;
  bool InBorderWall(const wk::Vec3& p, float reach) const;
  // The rocks, trees and landmarks those animals stop at (empty without a terrain).
  const PropMap& Props() const { return props_; }

  // Counted for the run's report: deaths republished, corpses eaten.
  static inline int kills = 0;
  static inline int meals = 0;

 private:
  wk::Routine cr_SpawnCD();
  void ReturnInPull(NPCNode* node);
  // A point and the key of the location it lies on, by the bounded random search.
  void RandomSpawnPosition(wk::Vec3& position, std::string& location_key);
  NPCNode* NodeOf(const wk::Entity* e) const;
  wk::Vec3 PlayerPosition() const;

  // Init can come before this component is switched on (the main controller starts first): the
  // routine then starts as soon as it is.
  bool start_pending_ = false;
  void FindGroundAndWalls();
  PaceViewer viewer_;
  double viewer_at_ = -1;
  wk::Ref<wk::TerrainCollider> terrain_;
  std::vector<wk::Bounds> walls_;
  PropMap props_;
  static inline wk::StaticInstance<BotController> instance;
};
