#pragma once
// The brain and body of every animal the player can meet, fight, grab or eat. A Food that is an
// Enemy while alive and food once its corpse may be eaten. Four states (idle, walk, aggressive,
// panic) driven by a random state timer, the distance to the player and damage; it turns toward a
// heading and steps forward every physics step, strikes through its attack animation (the relay
// calls Attack), shows damage as popups and its health on a bar.
//
// Nothing runs before Init (hp is 0 until then): the spawn controller calls it after every
// placement, modifiers and quest items for animals placed in the scene. A pooled animal keeps
// agressive, isGrap, isDead, dontDestroy and its heading from its former life.
#include <string>

#include "animals/AnimationEventRef.h"
#include "core/IAnimal.h"
#include "hud/HealthIndicator.h"
#include "platform/animation/AnimatorComponent.h"
#include "platform/core/Event.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/Food.h"

class PlayerController;

class NPCBehaviour : public Food, public IAnimal {
 public:
  enum class States { Idle = 0, Walk = 1, Agressive = 2, Panic = 3 };
  friend constexpr wk::EnumRange EnumRangeOf(States) { return {0, 3}; }

  // General
  bool Stay = false;
  bool coward = false;
  bool agressive = false;
  bool eatable_corpse = true;
  int reward = 0;
  bool dontDestroy = false;
  bool isGrap = false;
  bool isDead = false;
  // Idle
  float mobility = 0;
  float rotation_speed = 0;
  float walk_speed = 0;
  float min_state_time = 0;
  float max_state_time = 0;
  // Battle
  float dash_speed = 0;
  float attack_cd = 0;
  float attack_range = 0;
  float calm_down_distance = 0;
  int damage = 0;
  int max_hp = 0;
  float distanceAgressive = 0;  // squared units
  // Links
  wk::Ref<wk::Animator> anim;
  wk::Ref<AnimationEventRef> anim_ref;
  wk::Ref<HealthIndicator> indicator;
  wk::EntityRef head;
  // Sounds: names for the sound player; empty is silent.
  std::string attack_snd;
  std::string hit_snd;
  std::string die_snd;

  // Run-time state.
  wk::Ref<wk::Rigidbody> _rb;
  wk::Ref<wk::CapsuleCollider> collider;
  wk::Ref<PlayerController> player;
  wk::EntityRef target;
  States state = States::Idle;
  float speed = 0;
  wk::Quat target_rotation{1, 0, 0, 0};
  wk::Vec3 direction{0, 0, 0};
  float sqrMagnitudeToPlayer = 0;
  wk::EntityRef cTrans;
  int hp = 0;

  wk::Event<NPCBehaviour*> OnDeath;
  // Never raised by the animal itself; the spawn controller listens, so whoever removes an animal
  // for good can hand it back through it.
  wk::Event<NPCBehaviour*> OnDestroy;
  wk::Event<NPCBehaviour*> OnGrap;
  wk::Event<NPCBehaviour*> OnAbsolve;

  static constexpr float kCheckRangePeriod = 0.6f;

  static void Describe(wk::TypeBuilder<NPCBehaviour>& t);

  void FixedUpdate() override;

  void Init();
  void Attack();
  void ToBattleState();
  void ToSimpleState();
  // Authoring: fills anim, anim_ref, head and indicator from the animal's own subtree.
  void SetAnim();

  int HP() const { return hp; }
  void HP(int v) { hp = v; }
  bool Dead() const { return hp <= 0; }
  float DistanceToPlayer() const;
  wk::Rigidbody* rb();
  wk::Bounds bounds();
  wk::Transform& trans();
  wk::Vec3 position() { return trans().position(); }
  float x() { return position().x; }
  float y() { return position().y; }
  float z() { return position().z; }
  void x(float v);
  void y(float v);
  void z(float v);
  bool Idle() const;
  void Idle(bool v);
  bool Walk() const { return !Idle(); }
  void Walk(bool v) { Idle(!v); }
  bool Agrro() const;
  void Agrro(bool v);
  bool InBattleState() const { return state == States::Agressive || state == States::Panic; }
  InterractableType interractale_type() const override {
    return enable_to_eat ? InterractableType::Food : InterractableType::Enemy;
  }

  void SetState(States s);

  // What the core asks of an animal.
  int Reward() const override { return reward; }
  bool IsGrap() const override { return isGrap; }
  int MaxHp() const override { return max_hp; }
  bool SetFirstFoodValue(StatType stat, int value) override;
  int Damage() const override { return damage; }
  bool IsAgressive() const override { return agressive; }
  wk::Component* AnimalComponent() override { return this; }
  NPCBehaviour* Behaviour() override { return this; }
  void TakeDamage(int damage) override;
  void TakeGrap() override;
  void TakeAbsolve() override;
  // A pooled animal keeps isDead from its former life until its first hit; alive again it is
  // not dead to the player.
  bool IsDead() const override { return isDead && hp <= 0; }
  bool HasHealth() const override { return hp > 0; }
  void SetIsGrap(bool v) override { isGrap = v; }
  void SetStay(bool v) override { Stay = v; }
  wk::Rigidbody* Body() override { return rb(); }
  wk::Animator* Animations() override { return anim.Get(); }
  wk::Entity* HealthBar() override;

  // Puts room for `n` of each of this animal's routines into the routine allocator, so steady play
  // finds frames ready however many timers run out in the same frame.
  void PrimeRoutineFrames(int n);

  // The player's head (or the player itself), where distances are measured to.
  wk::Vec3 PlayerHead() const;

  // The level of AnimalPace this animal runs at (0: every step, with its body) and whether its
  // body is carried along the ground by code for now.
  int PaceLevel() const { return pace_level_; }
  bool Carried() const { return carried_; }

 private:
  bool AttackRange() const;
  void AttackRange(bool v);
  void RandomHeading();
  void SimpleMove(float dt);
  void BattleMove(float dt);
  void Play(const std::string& snd) const;
  wk::Vec3 HeadPosition() const;

  // Fights, grabs and the missions' animals are never slowed down.
  bool AtFullPace() const;
  void SetPaceLevel(int level);
  void Carry(bool on);
  // Puts the body to sleep where it stands, unless it is still falling.
  void Rest();
  // Where a carried animal's step of `move` ends: on the ground, or where it stands when the step
  // would take it into a border wall.
  wk::Vec3 CarriedStep(const wk::Vec3& from, const wk::Vec3& move) const;

  int pace_level_ = 0;
  int pace_count_ = 0;     // steps since the last update
  float pace_dt_ = 0;      // their time
  bool carried_ = false;   // the pace made the body kinematic
  bool walking_ = false;   // it walked at the last step
  float carry_lift_ = 0;   // the entity's origin above the bottom of its collider
  float carry_reach_ = 0;  // the collider's reach across

  wk::Routine cr_StateTimer();
  wk::Routine cr_CheckRange();
  wk::Routine cr_AttackCD();
};

// The rotation looking along `forward` turned about the vertical axis only (no pitch, no roll);
// the identity for a direction without horizontal part.
wk::Quat YawOnly(const wk::Vec3& forward);
// `q` with its pitch and roll dropped.
wk::Quat KeepYaw(const wk::Quat& q);
