/*
 * Subscribes at Start to the meal and the death of whatever its entity carries, and forwards them
 * to the controllers that count them.
 */
#include "missions/QuestItem.h"

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "missions/TaskController.h"
#include "player/Food.h"

void QuestItem::Start() {
  if (Food* food = GetComponent<Food>()) {
    food->OnEat.Subscribe(this, [this](Food* eaten) {
      if (TaskController* tasks = TaskController::Instance()) tasks->ItemEated(eaten);
      // Comes after the count, so the controller still gets a live food; the item goes even
      // without a mission controller.
      wk::Destroy(&entity());
    });
  }
  if (NPCBehaviour* npc = GetComponent<NPCBehaviour>()) {
    npc->Init();
    npc->OnDeath.Subscribe(this, [](NPCBehaviour* dead) {
      if (BotController* spawn = BotController::Instance()) spawn->OnNPCDie(dead);
    });
  }
}
