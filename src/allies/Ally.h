#pragma once
// An animal the player can tame. Untamed it stands where the scene put it and offers itself to the
// player's interaction search (kind Ally). Tamed (AddToHerd) it follows the player and joins every
// fight of the player: the animal the player hits, or that hurts the player, becomes its enemy for
// `agrro_time` seconds after the last such event; it runs to it and strikes through its attack
// animation (the relay calls AE_Attack). It never picks an enemy of its own.
//
// Offspring the player breeds are allies too: half-size copies of the parent's
// `offspring_template`, tamed at once.
#include "animals/AnimationEventRef.h"
#include "animals/NPCBehaviour.h"
#include "core/IAlly.h"
#include "platform/animation/AnimatorComponent.h"
#include "platform/core/Event.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "player/IInterractable.h"

class PlayerController;

class Ally : public wk::Component, public IInterractable, public IAlly {
 public:
  wk::Event<Ally*> OnTame;
  bool ally = false;
  bool child_flag = false;
  float move_speed = 6;
  float rotation_speed = 1;
  int damage = 5;
  float attack_range_sqr = 6.25f;
  float follow_range_sqr = 16;
  float agrro_time = 5;
  float attack_cd = 1.5f;
  wk::Ref<wk::Animator> anim;
  wk::Ref<AnimationEventRef> anim_event;
  wk::TemplateRef offspring_template;

  // Run-time state.
  float current_attack_cd = 0;
  float current_agrro_time = 0;
  wk::Ref<NPCBehaviour> enemy;
  wk::Ref<PlayerController> player;
  wk::EntityRef target;
  bool out_of_range = false;
  wk::Quat target_rotation{1, 0, 0, 0};

  static constexpr float kCheckRangePeriod = 0.1f;

  static void Describe(wk::TypeBuilder<Ally>& t);

  // A tamed ally's range check ends when it is switched off and starts again when it is switched
  // on; one tamed while off (the roster runs while the scene is still being switched on) starts it
  // then.
  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;

  bool AttackingEnemy() const { return bool(enemy); }
  InterractableType interractale_type() const override { return InterractableType::Ally; }
  wk::Component* GetMB() override { return this; }

  // IAlly
  bool IsTamed() const override { return ally; }
  bool ChildFlag() const override { return child_flag; }
  void SetChildFlag(bool v) override { child_flag = v; }
  void AddToHerd() override;
  const wk::TemplateRef& OffspringTemplate() const override { return offspring_template; }
  wk::Component* AllyComponent() override { return this; }

  // Marks the ally as having had its young (the player's breeding sets the flag itself).
  void MakeBaby() { child_flag = true; }
  void AE_Attack();
  // The fight handler: the player hit `animal`, or `animal` hurt the player.
  void OnPlayerFight(NPCBehaviour* animal);

 private:
  wk::Routine cr_CheckRange();
  void Agrro(bool v);
  wk::Ref<wk::Rigidbody> body_;
};
