/*
 * Adds a turn in proportion to the frame's game time, so the speed does not depend on the frame
 * rate.
 */
#include "ambience/MyRotation.h"

#include "platform/core/Time.h"

void MyRotation::Describe(wk::TypeBuilder<MyRotation>& t) {
  t.Field("xRotation", &MyRotation::xRotation)
      .Field("yRotation", &MyRotation::yRotation)
      .Field("zRotation", &MyRotation::zRotation);
}

void MyRotation::Update() {
  const float dt = wk::Time::Delta();
  // With no time passed the transform is not written.
  if (dt == 0) return;
  transform().Rotate(wk::Vec3(xRotation * dt, yRotation * dt, zRotation * dt), wk::Space::Self);
}
