#pragma once
// The mission of the level being played: installs it from the scene's list, counts the player's
// progress from the spawn controller's and the player's events, shows it in the mission box, points
// the 3D arrow at the mission zone and raises OnComplete when the objective is met. What a win
// brings (the win screen, gold, the next level) belongs to OnComplete's subscribers.
//
// The controller's entity carries the mission zone: a sphere trigger that sits on the mission's
// target and follows it; only a collider tagged "Player" counts in it. One per game scene; the
// main controller calls Init, then SetTask, once each.
#include <string>

#include "missions/MissionBox.h"
#include "missions/Task.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"

class BotController;
class NPCBehaviour;
class Food;
class PlayerController;
namespace wk {
class SphereCollider;
}

class TaskController : public wk::Component {
 public:
  static TaskController* Instance() { return instance.Get(); }

  wk::Event<> OnComplete;
  Task current_task;
  TaskList tasks;
  wk::Ref<MissionBox> task_box;
  wk::EntityRef arrow;
  wk::Ref<wk::Text> timerText;
  bool isTimer = false;
  float timer = 0;
  wk::Ref<BotController> BC;
  int total_req = 0;
  bool correct_zone = false;

  static void Describe(wk::TypeBuilder<TaskController>& t);

  const Task& Current_task() const { return current_task; }

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;

  // Subscribes the counting handlers to the spawn controller's and the player's events.
  void Init();
  // Installs the mission at list index `ID`; an index outside the list is logged and ignored.
  void SetTask(int ID);
  void Progress();
  void CompleteMission();
  void ItemEated(Food* food);
  void Sleep();
  void StopCr();
  void TelepotFromMissionTarget();

  // "{0:D2}:{1:D2}" of the minutes and seconds of `seconds` (hours and fractions dropped).
  static std::string FormatTime(float seconds);
  // The zone's sphere on this entity (null when the scene gives none).
  wk::SphereCollider* Zone() const;
  bool TaskPointMathes() const;

  // The counting handlers.
  void OnAnimalDeath(NPCBehaviour* npc);
  void OnAnimalEated(NPCBehaviour* npc);
  void OnTimeGrap(NPCBehaviour* npc);
  void OnGrap(NPCBehaviour* npc);
  void OnDrop(NPCBehaviour* npc);

  // True once OnComplete has reached the main controller's win handler (the run's report).
  bool completed = false;
  // The list index installed by SetTask (-1 before).
  int current_index = -1;

 private:
  wk::Routine cr_FollowDestination();
  wk::Routine CheckCountTime(int time);
  void MoveZoneTo(wk::EntityRef target);
  // After the death of an animal the mission still wants: when no living animal of the mission
  // key is left within the zone's radius of the point, one is spawned there (and never despawned
  // for distance), so that a player who kills instead of grabbing, or kills away from the zone, can
  // still win.
  void KeepTargetInZone(const NPCBehaviour* dead);
  wk::Ref<PlayerController> player_;
  bool follow_pending_ = false;
  bool PlayerInside() const { return correct_zone; }
  static inline wk::StaticInstance<TaskController> instance;
};
