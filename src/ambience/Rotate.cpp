/*
 * Advances a stored yaw by the frame's time and writes all three angles back.
 */
#include "ambience/Rotate.h"

#include "platform/core/Time.h"

void Rotate::Describe(wk::TypeBuilder<Rotate>& t) {
  t.Field("angle", &Rotate::angle);
}

void Rotate::Start() {
  // Replaces any `angle` loaded with the scene.
  angle = transform().euler_angles();
}

void Rotate::Update() {
  angle.y += kSpeed * wk::Time::Delta();
  transform().set_euler_angles(angle);
}
