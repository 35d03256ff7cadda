/*
 * Start launches one endless routine that compares the player's squared distance with
 * `agrro_range_sqr`, so 100 there means a radius of 10.
 */
#include "animals/NPCAutoBattleRange.h"

#include "player/PlayerController.h"

void NPCAutoBattleRange::Describe(wk::TypeBuilder<NPCAutoBattleRange>& t) {
  t.Field("agrro_range_sqr", &NPCAutoBattleRange::agrro_range_sqr);
}

void NPCAutoBattleRange::Start() {
  StartRoutine("cr_Check", cr_Check());
}

wk::Routine NPCAutoBattleRange::cr_Check() {
  linked_npc = GetComponent<NPCBehaviour>();
  player = PlayerController::Instance();
  for (;;) {
    co_await wk::WaitSeconds(kPeriod);
    NPCBehaviour* npc = linked_npc.Get();
    PlayerController* p = player.Get() ? player.Get() : PlayerController::Instance();
    if (!npc || !p) continue;
    const wk::Vec3 d = p->position() - transform().position();
    if (glm::dot(d, d) < agrro_range_sqr) {
      // SetState is called only on a change: repeated each second it would give a panicking animal
      // a new heading and restart an idle one's timer.
      if (!npc->InBattleState())
        npc->SetState(npc->coward ? NPCBehaviour::States::Panic : NPCBehaviour::States::Agressive);
    } else if (npc->InBattleState()) {
      npc->SetState(NPCBehaviour::States::Idle);
    }
  }
}
