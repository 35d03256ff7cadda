#pragma once
// Makes the entity hop at random: about every other frame it gets an upward impulse, so it keeps
// bouncing while it stands on something (a frog, an excited monkey).
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

class NPCJump : public wk::Component {
 public:
  float jumpForce = 0;
  wk::Ref<wk::Rigidbody> rb;
  wk::Vec3 jump{0, 0, 0};

  static void Describe(wk::TypeBuilder<NPCJump>& t);
  void Start() override;
  void Update() override;
  void Jump();
};
