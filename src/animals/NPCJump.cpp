/*
 * Fetches the body and builds the impulse once; afterwards a random draw each frame decides
 * whether to apply it.
 */
#include "animals/NPCJump.h"

#include "platform/core/Random.h"

void NPCJump::Describe(wk::TypeBuilder<NPCJump>& t) {
  t.Field("jumpForce", &NPCJump::jumpForce).Method("Jump", &NPCJump::Jump);
}

void NPCJump::Start() {
  rb = GetComponent<wk::Rigidbody>();
  // Later changes to jumpForce don't reach this vector.
  jump = wk::Vec3(0, jumpForce, 0);
}

void NPCJump::Update() {
  if (wk::Random::Range(0, 100) >= 51) Jump();
}

void NPCJump::Jump() {
  if (wk::Rigidbody* b = rb.Get()) b->AddImpulse(jump);
}
