/*
 * Update measures the distance to the player each frame until it is short enough, then Wake hooks
 * the meal and death events and initialises the animal. Setting `init` there ends the polling, so
 * nothing is subscribed twice.
 */
#include "animals/ConfineBot.h"

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "platform/scene/World.h"
#include "player/PlayerController.h"

void ConfineBot::Describe(wk::TypeBuilder<ConfineBot>& t) {
  t.Field("canMoveWhenPlayerCloserThan", &ConfineBot::canMoveWhenPlayerCloserThan)
      .Field("init", &ConfineBot::init);
}

void ConfineBot::Update() {
  if (init) return;
  PlayerController* p = PlayerController::Instance();
  if (!p) return;
  // A plain length, not squared as in NPCAutoBattleRange: 100 means 100 units.
  if (glm::length(transform().position() - p->position()) < canMoveWhenPlayerCloserThan) Wake();
}

void ConfineBot::Wake() {
  if (Food* food = GetComponent<Food>()) {
    food->OnEat.Subscribe(this, [this](Food* f) {
      ++BotController::meals;
      if (ItemEated) ItemEated(f);
      wk::World::Current().Destroy(&entity());
    });
  }
  if (NPCBehaviour* npc = GetComponent<NPCBehaviour>()) {
    npc->Init();
    npc->OnDeath.Subscribe(this, [](NPCBehaviour* n) {
      if (BotController* b = BotController::Instance()) b->OnNPCDie(n);
    });
  }
  init = true;
}
