/*
 * Entry sends the strike to the owning Animator's entity, if there is one; exit drops the pending
 * trigger so it starts no late reaction.
 */
#include "animals/NPCAttackSMB.h"

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorComponent.h"

void NPCAttackSMB::OnStateEnter(wk::AnimatorRuntime& animator, const wk::StateInfo&, int) {
  if (wk::Animator* owner = wk::Animator::Owner(animator)) owner->entity().SendMessage("Method1");
}

void NPCAttackSMB::OnStateExit(wk::AnimatorRuntime& animator, const wk::StateInfo&, int) {
  animator.ResetTrigger("DamageTaken");
}
