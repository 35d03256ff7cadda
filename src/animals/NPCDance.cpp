/*
 * Each physics step turns the entity a share of the way toward its target, then moves it along its
 * new forward.
 */
#include "animals/NPCDance.h"

#include "animals/NPCBehaviour.h"
#include "platform/core/Time.h"

void NPCDance::Describe(wk::TypeBuilder<NPCDance>& t) {
  t.Field("speed", &NPCDance::speed)
      .Field("rotation_speed", &NPCDance::rotation_speed)
      .Field("target", &NPCDance::target);
}

wk::Transform& NPCDance::MyTransform() {
  if (!myTransform) myTransform = &entity();
  return myTransform->transform();
}

void NPCDance::FixedUpdate() {
  const float dt = wk::Time::FixedDelta();
  wk::Transform& t = MyTransform();
  // Without a target the last heading stays in force, so the entity walks on in a straight line.
  if (wk::Entity* tg = target.Get())
    target_rotation = YawOnly(tg->transform().position() - t.position());
  t.set_rotation(KeepYaw(glm::slerp(t.rotation(), target_rotation, dt * rotation_speed)));
  t.set_position(t.position() + t.forward() * (speed * dt));
}
