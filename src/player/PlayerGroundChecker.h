#pragma once
// The trigger under the player's feet: the player stands while it touches ground (layer 12).
#include "platform/scene/Component.h"

class PlayerController;

class PlayerGroundChecker : public wk::Component {
 public:
  static constexpr int kGroundLayer = 12;

  wk::Ref<PlayerController> character;

  static void Describe(wk::TypeBuilder<PlayerGroundChecker>& t);
  void Start() override;
  void OnTriggerEnter(wk::Collider& other) override;
  void OnTriggerExit(wk::Collider& other) override;
};
