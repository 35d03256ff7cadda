#pragma once
// The player animal: its stat block with the hunger, energy and regeneration ticks, damage through
// armor, death and revival, growth with the player level, tank-style locomotion under the virtual
// stick, and the list of interactables around it from which eating, attacking, grabbing and
// taming pick their target. One per "game" scene; the main controller calls Init.
//
// The player sits below the animals and the allies: it reaches an animal through core/IAnimal.h
// and an ally through core/IAlly.h, and names an animal in its events by a forward-declared
// NPCBehaviour pointer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/IAlly.h"
#include "core/IAnimal.h"
#include "core/PlayerStats.h"
#include "core/StatType.h"
#include "hud/CD_Button.h"
#include "hud/DamagePopup.h"
#include "hud/Indicator.h"
#include "platform/animation/AnimatorComponent.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Event.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"
#include "player/Food.h"
#include "player/HeightSlider.h"
#include "player/IInterractable.h"
#include "player/InterractableSercher.h"

class NPCBehaviour;
namespace wk {
class CapsuleCollider;
}

class PlayerController : public wk::Component {
 public:
  // Motion
  float base_speed = 6;
  float back_speed = 3;
  float rotation_speed = 120;
  float jump_speed = 1.5f;
  wk::EntityRef head;
  wk::Ref<HeightSlider> playerHeight;
  // Stats
  float hunger_consume_time = 2;
  float energy_consume_time = 2;
  int out_of_food_damage = 1;
  // Aux Objects
  wk::EntityRef jump_target;
  wk::Ref<InterractableSercher> inter_serch;
  wk::Ref<wk::Camera> camera;
  wk::Ref<wk::Animator> anim;
  wk::Ref<DamagePopup> damage_popup;
  wk::EntityRef GrapTarget;
  // UI
  wk::Ref<wk::Image> btn_eat_image;
  wk::Ref<wk::Image> btn_ally_image;
  wk::Ref<Indicator> hp_indicator;
  wk::Ref<Indicator> hunger_indicator;
  wk::Ref<Indicator> energy_indicator;
  wk::Ref<wk::Text> UiLevelText;
  wk::Ref<CD_Button> attack_button;
  wk::AssetRef drink_spr;
  wk::AssetRef eat_spr;
  wk::AssetRef ally_spr;
  wk::AssetRef baby_spr;
  // Abilites
  float ally_info_popup_delay = 15;
  float attack_cd = 1;
  // Sounds
  wk::Ref<wk::AudioSource> step_snd;
  wk::Ref<wk::AudioSource> playerMotionAudioSource;
  wk::Ref<wk::AudioSource> playerAirMotionAudioSource;
  // Clip names the sound player knows ("attack", "eat", ...).
  std::string attack_snd = "attack";
  std::string eat_snd = "eat";
  std::string drink_snd = "drink";
  std::string jump_snd = "jump";
  // Carried by the scene data, read by nothing.
  float maxVelocityChange = 10;
  wk::EntityRef startParent;
  float inertiaCoefficient = 0;
  float inertiaRotationCoefficient = 0;
  int damage = 5;
  int armor = 0;
  int regenHp = 5;
  int percentArmor = 0;
  wk::Ref<wk::Button> attack;
  wk::EntityRef task_controller;

  // Run-time state.
  std::unique_ptr<PlayerStats> stats;
  std::map<StatType, wk::Ref<Indicator>> indicators;
  std::vector<InterractableRef> linked_ojects;
  bool grabing = false;
  // The carried animal's behaviour component (an NPCBehaviour); see GrabbedAnimal().
  wk::Ref<wk::Component> GrabEnemy;
  wk::Vec2 joystic_value{0, 0};
  float motion_speed = 0;
  float speed_multipler = 1;
  bool jumping = false;
  bool isGrounded = false;
  bool ally_info_popup_enable = true;

  wk::Event<NPCBehaviour*> OnAttackEnemy;
  wk::Event<NPCBehaviour*> OnGrap;
  wk::Event<NPCBehaviour*> OnTimeGrap;
  // A drop (raised by Exempt with the dropped animal) and the end of a sleep: the main controller
  // passes them to the mission controller (its grab timer stops, a sleep counts).
  wk::Event<NPCBehaviour*> OnDrop;
  wk::Event<> OnSlept;
  // After every meal or drink of Eat, with the item (null when eating it destroyed it).
  wk::Event<Food*> OnEat;
  // Every death, once the death screen is up (the achievements count deaths); hits on a player
  // already dead raise nothing.
  wk::Event<> OnDead;
  // From Death until Revival (a replay loads the scene anew).
  bool dead = false;

  static void Describe(wk::TypeBuilder<PlayerController>& t);
  static PlayerController* Instance();

  wk::Transform& trans();
  wk::Rigidbody* rb();
  // The body's capsule, whose ends meet a slope before its middle does; null without one.
  wk::CapsuleCollider* capsule();
  wk::Vec3 position() const { return transform().position(); }
  PlayerStats* Stats() { return stats.get(); }
  bool IsGrounded() const { return isGrounded; }
  void IsGrounded(bool v) { isGrounded = v; }

  void Awake() override;
  void Update() override;
  // Holds the body on a slope it may climb (see HoldOnSlope in the source).
  void FixedUpdate() override;
  void OnCollisionEnter(const wk::Collision&) override;
  // Every physics step, for each trigger contact staying on the player or its searcher: the
  // ally check on the first ally in range, so the ally button comes back and the level message
  // returns once its gate opens.
  void OnTriggerStay(wk::Collider&) override;

  void Init();
  void Gain();
  void StatIncreased(StatType s_type);
  void TakeDamege(int dmg, NPCBehaviour* sender);
  void Death();
  void Revival();
  void Jump();
  void Eat();

  // The action buttons.
  void Attack();
  void Grap();
  void Sleep();
  void AddAlly();
  // Drops the carried animal; Grap calls it while carrying.
  void Exempt();
  // The young of a tamed ally, made from its offspring_template beside the player; also called by
  // the ally roster when it brings back the stored young at level start.
  IAlly* MakeBaby(IAlly& ally);
  // The tame and breed button, or the message naming the level that unlocks them.
  void AllyFound(IAlly& ally);
  // Half a second after a grab the carried animal's pose freezes (its animator goes off).
  wk::Routine cr_OnTime(IAnimal* enemy);

  IAnimal* GrabbedAnimal() const;
  // The animal dropped last (for the report); null before the first drop.
  wk::Component* last_dropped() const { return last_dropped_.Get(); }
  bool ally_button_shown() const;

  void UpdateIndicator(StatType type, int val);
  void Interractable_Enter(IInterractable* x);
  void Interractable_Exit(IInterractable* x);
  void EatableFound(IInterractable* x);
  // The spawn controller's OnDeath, once animals exist, arrives here with the dead animal (which
  // is a Food) and its eatable_corpse flag.
  void CorpseCheck(Food* animal, bool eatable_corpse);

  int LinkedCount(InterractableType kind) const;
  bool eat_button_shown() const;

 private:
  static inline wk::StaticInstance<PlayerController> instance;

  wk::Routine cr_HungerConsume();
  wk::Routine cr_EnergyConsume();
  wk::Routine cr_RegenHPConsume();
  wk::Routine cr_sleepTime();
  wk::Routine cr_AllyPopupInfoTimer();
  // The last entry of linked_ojects of kind Enemy that is an animal: the one that came last; with
  // `with_health`, the last one that damage can still hurt.
  IAnimal* LastEnemy(bool with_health = false);
  void ShowAllyButton(const wk::AssetRef& face);
  void BlockAttack(bool block);
  static void ShowSleepButton(bool show);
  void Drain(StatType type, const wk::Ref<Indicator>& bar);
  void ShowEatButton(bool show);
  void PruneLinked();
  static void PlaySound(const std::string& clip);

  // Mutes (or unmutes) the motion sound and the footsteps together: death and revival.
  void MuteMotion(bool mute);

  wk::Connection stats_sub_;
  wk::Ref<wk::Component> last_dropped_;
  std::string message_;  // the last level hint, its buffer kept
  wk::EntityRef _trans;
  wk::Ref<wk::Rigidbody> _rb;
  wk::Ref<wk::CapsuleCollider> _capsule;
};
