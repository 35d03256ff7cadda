/*
 * Registers a factory for each of two animation state hooks, so every request builds a new hook
 * object.
 */
#include "animals/AnimalHooks.h"

#include <memory>

#include "animals/MotionSpeedSMB.h"
#include "animals/NPCAttackSMB.h"
#include "platform/animation/AnimatorComponent.h"

void RegisterAnimalHooks() {
  wk::StateHookRegistry& hooks = wk::Animator::Hooks();
  // The check leaves an existing registration alone on a repeated call.
  if (!hooks.Has("NPCAttackSMB"))
    hooks.Register("NPCAttackSMB", [] { return std::make_unique<NPCAttackSMB>(); });
  if (!hooks.Has("MotionSpeedSMB"))
    hooks.Register("MotionSpeedSMB", [] { return std::make_unique<MotionSpeedSMB>(); });
}
