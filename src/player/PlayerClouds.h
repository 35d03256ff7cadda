#pragma once
// Clouds around the player above a height of 70: the effect keeps its world rotation while the
// player turns.
#include "platform/core/Math.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/scene/Component.h"

class PlayerClouds : public wk::Component {
 public:
  static constexpr float kCloudHeight = 70.0f;

  wk::Quat initialQuaternion{1, 0, 0, 0};
  wk::Ref<wk::ParticleSystem> clouds;

  static void Describe(wk::TypeBuilder<PlayerClouds>& t);
  void Start() override;
  void Update() override;
};
