#pragma once
// An active side quest: a zone in the world (a sphere trigger, moved to the quest's point and
// sized to its radius) that keeps its own copy of the quest and its line in the quest panel.
// Reach and Bring quests complete when the player enters the zone; the others when their count
// runs out (the quest controller counts them down and calls Progress).
//
// A completed quest stays until the quest controller's next removal run: it is flagged only after
// its OnComplete returns, so the run inside that very completion leaves it alone.
#include "missions/Quest.h"
#include "platform/core/Event.h"
#include "platform/scene/World.h"

class QuestGiverUi;

class QuestControll : public wk::Component {
 public:
  wk::Event<QuestControll*> OnComplete;
  Quest CurrentQuest;
  // The player is inside the zone.
  bool Correct_zone = false;
  bool isComleted = false;
  // The count at acceptance.
  int total_req = 0;

  static void Describe(wk::TypeBuilder<QuestControll>& t);

  void Init(QuestGiverUi* box);
  void Progress();

  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;

 private:
  void Complete();
};
