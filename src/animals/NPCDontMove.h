#pragma once
// Pins an animal to where it started while the player is far, so a guard or a bait waits at its
// post; within the radius it may move, and it snaps back once the player leaves.
#include "platform/scene/Component.h"

class NPCDontMove : public wk::Component {
 public:
  wk::Vec3 initialPosition{0, 0, 0};
  float canMoveWhenPlayerCloserThan = 100;

  static void Describe(wk::TypeBuilder<NPCDontMove>& t);
  void Start() override;
  void Update() override;
};
