#pragma once
// Attack-state hook: entering the state strikes through the animal's relay ("Method1" to the
// controller's entity); leaving it clears a "DamageTaken" that came in during the attack.
#include "platform/animation/StateHooks.h"

class NPCAttackSMB : public wk::StateHook {
 public:
  void OnStateEnter(wk::AnimatorRuntime& animator, const wk::StateInfo& state, int layer) override;
  void OnStateExit(wk::AnimatorRuntime& animator, const wk::StateInfo& state, int layer) override;
};
