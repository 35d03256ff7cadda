#include "animals/NPCDontMove.h"

#include "platform/physics/Rigidbody.h"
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
  if (near) return;
  transform().set_position(initialPosition);
  // A body put back keeps its speed: held a little above the ground it would fall faster every
  // frame, until one step takes it through the terrain. Put back, it stands still.
  if (wk::Rigidbody* rb = GetComponent<wk::Rigidbody>(); rb && !rb->is_kinematic)
    rb->set_velocity({0, 0, 0});
}
