#pragma once
// Locomotion-state hook: while the state plays, the controller runs at the float "Speed" its owner
// writes (the player's walk and run cycles keep pace with the animal); back to 1 when it leaves.
#include "platform/animation/StateHooks.h"

class MotionSpeedSMB : public wk::StateHook {
 public:
  void OnStateUpdate(wk::AnimatorRuntime& animator, const wk::StateInfo& state, int layer) override;
  void OnStateExit(wk::AnimatorRuntime& animator, const wk::StateInfo& state, int layer) override;
};
