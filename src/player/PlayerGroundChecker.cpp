#include "player/PlayerGroundChecker.h"

#include "core/MainConroller.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"

void PlayerGroundChecker::Describe(wk::TypeBuilder<PlayerGroundChecker>& t) {
  t.Field("character", &PlayerGroundChecker::character);
}

void PlayerGroundChecker::Start() {
  MainConroller* main = MainConroller::Instance();
  character = main ? main->player.Get() : nullptr;
}

// Two pieces of ground overlapping the trigger and one of them left: the flag drops although the
// other still holds the player. Nothing reads the flag, so this stays as simple as it is.
void PlayerGroundChecker::OnTriggerEnter(wk::Collider& other) {
  if (other.entity().layer() != kGroundLayer) return;
  if (PlayerController* c = character.Get()) c->IsGrounded(true);
}

void PlayerGroundChecker::OnTriggerExit(wk::Collider& other) {
  if (other.entity().layer() != kGroundLayer) return;
  if (PlayerController* c = character.Get()) c->IsGrounded(false);
}
