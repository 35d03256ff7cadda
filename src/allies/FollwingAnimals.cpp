/*
 * Walks an animal after the player until it touches a collider tagged "Mother", then to her, and
 * completes the mission on arrival. While it follows the player, `cr_CheckRange` sets `move_speed`
 * at intervals, and `FixedUpdate` turns and walks the body with that speed. `OnTriggerEnter` swaps
 * `target`, ends the range check and starts `cr_Check`, which waits for the arrival and then
 * schedules `inv_Complete`.
 */
#include "allies/FollwingAnimals.h"

#include "allies/HerdGround.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "hud/Radar.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerController.h"

namespace {
PlayerController* ThePlayer() {
  MainConroller* m = MainConroller::Instance();
  return m ? m->player.Get() : nullptr;
}
}  // namespace

void FollwingAnimals::Describe(wk::TypeBuilder<FollwingAnimals>& t) {
  t.Field("Sqr_Range", &FollwingAnimals::Sqr_Range)
      .Field("rotation_speed", &FollwingAnimals::rotation_speed)
      .Field("anim", &FollwingAnimals::anim)
      .Method("inv_Complete", &FollwingAnimals::inv_Complete);
}

wk::Transform& FollwingAnimals::MyTransform() {
  if (!myTransform) myTransform = &entity();
  return myTransform->transform();
}

void FollwingAnimals::out_of_range(bool v) {
  out_of_range_ = v;
  if (wk::Animator* a = anim.Get()) a->SetBool("Walk", v);
}

float FollwingAnimals::PlayerSpeed() const {
  PlayerController* p = ThePlayer();
  return p ? p->base_speed : 0;
}

float FollwingAnimals::ArrivalLimit() const {
  // A squared distance, to match `DistanceSqr`: speed 6 and rotation speed 2 give 3 * 3 + 1 = 10,
  // about 3.2 units. The limit widens for an animal that is fast but turns slowly, which may
  // circle its goal without getting closer.
  const float r = move_speed / rotation_speed;
  return r * r + 1;
}

void FollwingAnimals::Start() {
  if (PlayerController* p = ThePlayer()) target = &p->entity();
  StartRoutine("cr_CheckRange", cr_CheckRange());
  // The range check waits before its first measurement, so the animal walks at this speed until
  // then, even if it starts beside the player.
  move_speed = PlayerSpeed();
  if (MainConroller* m = MainConroller::Instance())
    if (wk::Entity* r = m->radar.Get())
      if (Radar* radar = r->GetComponent<Radar>()) radar->AddToRadar(&MyTransform().entity());
}

wk::Routine FollwingAnimals::cr_CheckRange() {
  while (!TofindMother) {
    co_await wk::WaitSeconds(kCheckRangePeriod);
    // The flag can change during the wait. Going on would measure the distance to the mother and
    // could set the speed to 0 near her.
    if (TofindMother) break;
    wk::Entity* tg = target.Get();
    if (!tg) continue;
    const float d2 = allies::DistanceSqr(MyTransform().position(), tg->transform().position());
    distance = d2;
    if (wk::Animator* a = anim.Get()) a->SetBool("Idle", d2 <= Sqr_Range);
    move_speed = d2 > Sqr_Range ? PlayerSpeed() : 0;
  }
}

void FollwingAnimals::FixedUpdate() {
  wk::Entity* tg = target.Get();
  if (!tg) return;
  const float dt = wk::Time::FixedDelta();
  wk::Transform& t = MyTransform();
  target_rotation = YawOnly(tg->transform().position() - t.position());
  allies::TurnToward(t, target_rotation, dt * rotation_speed);
  if (!body_) body_ = GetComponent<wk::Rigidbody>();
  // At speed 0 the step is zero, but the turn above still happens, so an idle animal keeps facing
  // its target.
  allies::Walk(t, body_.Get(), t.forward() * (move_speed * dt));
}

void FollwingAnimals::OnTriggerEnter(wk::Collider& other) {
  if (!other.entity().CompareTag("Mother")) return;
  TofindMother = true;
  target = &other.entity();
  // Pushed into her reach while it stood idle by the player, it would keep the speed 0 of its
  // last check and never walk the last steps: it walks at the player's pace instead.
  if (move_speed == 0) move_speed = PlayerSpeed();
  StopRoutine("cr_CheckRange");
  StartRoutine("cr_Check", cr_Check());
}

wk::Routine FollwingAnimals::cr_Check() {
  wk::Log::Info("Check");
  if (wk::Animator* a = anim.Get()) a->SetBool("Walk", true);
  for (;;) {
    wk::Entity* tg = target.Get();
    // If the mother is gone, the routine ends and the mission is not completed from here.
    if (!tg) co_return;
    if (allies::DistanceSqr(MyTransform().position(), tg->transform().position()) <= ArrivalLimit())
      break;
    wk::Log::Info("Checking");
    co_await wk::NextFrame();
  }
  co_await wk::NextFrame();
  Invoke("inv_Complete", kCompleteDelay);
}

void FollwingAnimals::inv_Complete() {
  wk::Log::Info("inv_Complete");
  if (MainConroller* m = MainConroller::Instance()) m->CompleteMission();
}
