#include "allies/Ally.h"

#include "allies/HerdGround.h"
#include "animals/NPCBehaviour.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerController.h"

void Ally::Describe(wk::TypeBuilder<Ally>& t) {
  t.Field("ally", &Ally::ally)
      .Field("child_flag", &Ally::child_flag)
      .Field("move_speed", &Ally::move_speed)
      .Field("rotation_speed", &Ally::rotation_speed)
      .Field("damage", &Ally::damage)
      .Field("attack_range_sqr", &Ally::attack_range_sqr)
      .Field("follow_range_sqr", &Ally::follow_range_sqr)
      .Field("agrro_time", &Ally::agrro_time)
      .Field("attack_cd", &Ally::attack_cd)
      .Field("anim", &Ally::anim)
      .Field("anim_event", &Ally::anim_event)
      .Field("offspring_template", &Ally::offspring_template)
      .Method("AddToHerd", &Ally::AddToHerd)
      .Method("MakeBaby", &Ally::MakeBaby)
      .Method("AE_Attack", &Ally::AE_Attack);
}

void Ally::Agrro(bool v) {
  if (wk::Animator* a = anim.Get()) a->SetBool("Agrro", v);
}

void Ally::AddToHerd() {
  ally = true;
  player = PlayerController::Instance();
  // A second taming (the roster's special levels and its restore both tame ally 0) subscribes
  // again and starts a second range check; both do the same work as one.
  if (PlayerController* p = player.Get())
    p->OnAttackEnemy.Subscribe(this, [this](NPCBehaviour* animal) { OnPlayerFight(animal); });
  OnTame.Raise(this);
  if (AnimationEventRef* relay = anim_event.Get())
    relay->Init({{"AE_Attack", [this] { AE_Attack(); }}});
  if (IsActiveAndEnabled()) StartRoutine("cr_CheckRange", cr_CheckRange());
}

void Ally::OnEnable() {
  if (ally) StartRoutine("cr_CheckRange", cr_CheckRange());
}

void Ally::OnPlayerFight(NPCBehaviour* animal) {
  if (!animal) return;
  // An ally keeps to its first enemy. One that died (or went back to the pool) no longer holds
  // it, or the herd would stand round a carcass while the player fights on beside it.
  NPCBehaviour* current = enemy.Get();
  if (!current || current->Dead() || !current->entity().ActiveInHierarchy()) enemy = animal;
  target = &enemy->entity();
  Agrro(true);
  current_agrro_time = agrro_time;
}

void Ally::Update() {
  if (!ally) return;
  const float dt = wk::Time::Delta();
  if (current_agrro_time > 0) {
    current_agrro_time -= dt;
  } else {
    enemy = nullptr;
    if (PlayerController* p = player.Get()) target = &p->entity();
    Agrro(false);
  }
  if (current_attack_cd > 0) {
    current_attack_cd -= dt;
  } else if (wk::Animator* a = anim.Get()) {
    a->SetTrigger("AttackEnable");
  }
  wk::Entity* tg = target.Get();
  if (!tg) return;
  wk::Transform& t = transform();
  target_rotation = YawOnly(tg->transform().position() - t.position());
  // The fixed step's length, though this runs once a frame: the turning rate is tuned to it.
  allies::TurnToward(t, target_rotation, wk::Time::FixedDelta() * rotation_speed);
}

void Ally::FixedUpdate() {
  if (!ally) return;
  if (!body_) body_ = GetComponent<wk::Rigidbody>();
  wk::Transform& t = transform();
  const bool runs = target && out_of_range;
  allies::Walk(t, body_.Get(),
               runs ? t.forward() * (move_speed * wk::Time::FixedDelta()) : wk::Vec3(0));
}

wk::Routine Ally::cr_CheckRange() {
  for (;;) {
    co_await wk::WaitSeconds(kCheckRangePeriod);
    wk::Entity* tg = target.Get();
    if (!ally || !tg) continue;
    const float d2 = allies::DistanceSqr(transform().position(), tg->transform().position());
    const float limit = enemy ? attack_range_sqr : follow_range_sqr;
    out_of_range = d2 > limit;
    if (wk::Animator* a = anim.Get()) {
      a->SetBool("AttackRange", d2 <= limit);
      // For the running pose only; nothing else reads it.
      a->SetBool("Run", out_of_range);
    }
  }
}

void Ally::AE_Attack() {
  NPCBehaviour* e = enemy.Get();
  if (!e) return;
  e->TakeDamage(damage);
  current_attack_cd = attack_cd;
}
