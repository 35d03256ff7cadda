#pragma once
// The player animal: its stat block with the hunger, energy and regeneration ticks, damage through
// armor, death and revival, growth with the player level, tank-style locomotion under the virtual
// stick, and the list of interactables around it from which eating (and later attacking, grabbing
// and taming) picks its target. One per "game" scene; the main controller calls Init.
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  wk::Ref<NPCBehaviour> GrabEnemy;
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

  static void Describe(wk::TypeBuilder<PlayerController>& t);
  static PlayerController* Instance();

  wk::Transform& trans();
  wk::Rigidbody* rb();
  wk::Vec3 position() const { return transform().position(); }
  PlayerStats* Stats() { return stats.get(); }
  bool IsGrounded() const { return isGrounded; }
  void IsGrounded(bool v) { isGrounded = v; }

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const wk::Collision&) override;

  void Init();
  void Gain();
  void StatIncreased(StatType s_type);
  void TakeDamege(int dmg, NPCBehaviour* sender);
  void Death();
  void Revival();
  void Jump();
  void Eat();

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
  void Drain(StatType type, const wk::Ref<Indicator>& bar);
  void ShowEatButton(bool show);
  void PruneLinked();
  static void PlaySound(const std::string& clip);

  // Mutes (or unmutes) the motion sound and the footsteps together: death and revival.
  void MuteMotion(bool mute);

  wk::Connection stats_sub_;
  wk::EntityRef _trans;
  wk::Ref<wk::Rigidbody> _rb;
};
