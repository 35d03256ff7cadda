#include "animals/NPCDontMove.h"

#include "player/PlayerController.h"

void NPCDontMove::Describe(wk::TypeBuilder<NPCDontMove>& t) {
  t.Field("canMoveWhenPlayerCloserThan", &NPCDontMove::canMoveWhenPlayerCloserThan);
}

void NPCDontMove::Start() {
  initialPosition = transform().position();
}

void NPCDontMove::Update() {
  PlayerController* p = PlayerController::Instance();
  const bool near =
      p && glm::length(transform().position() - p->position()) < canMoveWhenPlayerCloserThan;
  if (!near) transform().set_position(initialPosition);
}
