#pragma once
// Provokes the animal when the player comes within a radius and calms it when the player leaves,
// checked once a second. The check starts once, before the first frame; an animal back from the
// pool keeps no check (its routine ended with it).
#include "animals/NPCBehaviour.h"
#include "platform/scene/Component.h"

class PlayerController;

class NPCAutoBattleRange : public wk::Component {
 public:
  float agrro_range_sqr = 0;
  wk::Ref<NPCBehaviour> linked_npc;
  wk::Ref<PlayerController> player;

  static constexpr float kPeriod = 1.0f;

  static void Describe(wk::TypeBuilder<NPCAutoBattleRange>& t);
  void Start() override;

 private:
  wk::Routine cr_Check();
};
