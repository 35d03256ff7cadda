/*
 * Rereads "Speed" on every update, so a change takes effect mid-state; leaving resets the
 * animator-wide speed for later states.
 */
#include "animals/MotionSpeedSMB.h"

#include "platform/animation/Animator.h"

void MotionSpeedSMB::OnStateUpdate(wk::AnimatorRuntime& animator, const wk::StateInfo&, int) {
  animator.SetSpeed(animator.GetFloat("Speed"));
}

void MotionSpeedSMB::OnStateExit(wk::AnimatorRuntime& animator, const wk::StateInfo&, int) {
  animator.SetSpeed(1.0f);
}
