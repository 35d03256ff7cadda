#pragma once
// A place to rest (a den, a nest, a cave mouth): a trigger volume that shows the sleep button
// while the player's body is inside it. Only colliders tagged "Player" count, so the player's
// searcher and ground checker passing through do nothing.
#include "platform/scene/Component.h"

class Sleep : public wk::Component {
 public:
  static void Describe(wk::TypeBuilder<Sleep>&) {}

  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;
};
