#pragma once
// Keeps the entity turning toward a target while stepping forward: at a steady speed it circles
// the target (a dancing bear, a guard walking its round).
#include "platform/scene/Component.h"

class NPCDance : public wk::Component {
 public:
  float speed = 0;
  float rotation_speed = 0;
  wk::Quat target_rotation{1, 0, 0, 0};
  wk::EntityRef target;
  wk::EntityRef myTransform;

  static void Describe(wk::TypeBuilder<NPCDance>& t);
  wk::Transform& MyTransform();
  void FixedUpdate() override;
};
