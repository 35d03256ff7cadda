/*
 * Switches a particle system by the player's height and, on every update, puts back the world
 * rotation captured in Start, which undoes any turn made since.
 */
#include "player/PlayerClouds.h"

#include "core/MainConroller.h"
#include "player/PlayerController.h"

void PlayerClouds::Describe(wk::TypeBuilder<PlayerClouds>& t) {
  t.Field("initialQuaternion", &PlayerClouds::initialQuaternion);
}

void PlayerClouds::Start() {
  initialQuaternion = transform().rotation();
  clouds = GetComponent<wk::ParticleSystem>();
  if (clouds) clouds->Stop(true);
}

void PlayerClouds::Update() {
  MainConroller* main = MainConroller::Instance();
  wk::ParticleSystem* ps = clouds.Get();
  if (ps && main && main->player) {
    const float y = main->player->transform().position().y;
    // Exactly at the height nothing changes.
    if (y < kCloudHeight && ps->IsPlaying(true))
      ps->Stop(true);
    else if (y > kCloudHeight && !ps->IsPlaying(true))
      ps->Play(true);
  }
  // Kept outside the check above, so the rotation holds even without a player or a particle
  // system.
  transform().set_rotation(initialQuaternion);
}
