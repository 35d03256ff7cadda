#include "player/PlayerController.h"

#include <algorithm>
#include <optional>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/DeadScreen.h"
#include "hud/Sounder.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "player/PlayerGroundChecker.h"
#include "player/PlayerMath.h"
#include "services/VHAdsManager.h"

namespace {

// An animal's body that may be eaten now: it came into the world as something else (an enemy)
// and reports itself as food only since it died.
bool IsCarcass(const Food& f) {
  return f.obj_interractable_type != InterractableType::Food;
}

// The ground's height under `p`, looked for from high above (a point inside a hill still finds its
// surface); false over no ground.
bool GroundUnder(const wk::Vec3& p, float* height) {
  constexpr float kAbove = 60;
  wk::RaycastHit hit;
  if (!wk::Physics::Raycast(p + wk::Vec3(0, kAbove, 0), -wk::kUp, hit, kAbove + 1,
                            1u << PlayerGroundChecker::kGroundLayer, false))
    return false;
  *height = hit.point.y;
  return true;
}

// Walking uphill the next step ends inside the slope. Left to the physics, the capsule is pushed
// out of it only in part each step, sinks a little more every frame and at last drops through
// the terrain; so the step goes onto the ground where the animal can climb it, and stops at the
// foot of a slope too steep to climb instead of pressing into its face.
wk::Vec3 StepOntoGround(const wk::Vec3& feet, const wk::Vec3& step) {
  const wk::Vec3 next = feet + step;
  const float length = glm::length(glm::vec2(step.x, step.z));
  float here = 0, there = 0;
  if (length <= 0 || !GroundUnder(next, &there)) return next;
  if (!GroundUnder(feet, &here)) here = feet.y;
  const std::optional<float> y = player_math::StepUp(std::max(feet.y, here), next.y, there, length);
  if (!y) return feet;
  return {next.x, *y, next.z};
}

}  // namespace

void PlayerController::Describe(wk::TypeBuilder<PlayerController>& t) {
  t.Field("base_speed", &PlayerController::base_speed)
      .Field("back_speed", &PlayerController::back_speed)
      .Field("rotation_speed", &PlayerController::rotation_speed)
      .Field("jump_speed", &PlayerController::jump_speed)
      .Field("head", &PlayerController::head)
      .Field("playerHeight", &PlayerController::playerHeight)
      .Field("hunger_consume_time", &PlayerController::hunger_consume_time)
      .Field("energy_consume_time", &PlayerController::energy_consume_time)
      .Field("out_of_food_damage", &PlayerController::out_of_food_damage)
      .Field("jump_target", &PlayerController::jump_target)
      .Field("inter_serch", &PlayerController::inter_serch)
      .Field("camera", &PlayerController::camera)
      .Field("anim", &PlayerController::anim)
      .Field("damage_popup", &PlayerController::damage_popup)
      .Field("GrapTarget", &PlayerController::GrapTarget)
      .Field("btn_eat_image", &PlayerController::btn_eat_image)
      .Field("btn_ally_image", &PlayerController::btn_ally_image)
      .Field("hp_indicator", &PlayerController::hp_indicator)
      .Field("hunger_indicator", &PlayerController::hunger_indicator)
      .Field("energy_indicator", &PlayerController::energy_indicator)
      .Field("UiLevelText", &PlayerController::UiLevelText)
      .Field("attack_button", &PlayerController::attack_button)
      .Field("drink_spr", &PlayerController::drink_spr)
      .Field("eat_spr", &PlayerController::eat_spr)
      .Field("ally_spr", &PlayerController::ally_spr)
      .Field("baby_spr", &PlayerController::baby_spr)
      .Field("ally_info_popup_delay", &PlayerController::ally_info_popup_delay)
      .Field("attack_cd", &PlayerController::attack_cd)
      .Field("step_snd", &PlayerController::step_snd)
      .Field("playerMotionAudioSource", &PlayerController::playerMotionAudioSource)
      .Field("playerAirMotionAudioSource", &PlayerController::playerAirMotionAudioSource)
      .Field("attack_snd", &PlayerController::attack_snd)
      .Field("eat_snd", &PlayerController::eat_snd)
      .Field("drink_snd", &PlayerController::drink_snd)
      .Field("jump_snd", &PlayerController::jump_snd)
      .Field("maxVelocityChange", &PlayerController::maxVelocityChange)
      .Field("startParent", &PlayerController::startParent)
      .Field("inertiaCoefficient", &PlayerController::inertiaCoefficient)
      .Field("inertiaRotationCoefficient", &PlayerController::inertiaRotationCoefficient)
      .Field("damage", &PlayerController::damage)
      .Field("armor", &PlayerController::armor)
      .Field("regenHp", &PlayerController::regenHp)
      .Field("percentArmor", &PlayerController::percentArmor)
      .Field("attack", &PlayerController::attack)
      .Field("task_controller", &PlayerController::task_controller)
      .Field("speed_multipler", &PlayerController::speed_multipler)
      .Method("Init", &PlayerController::Init)
      .Method("Gain", &PlayerController::Gain)
      .Method("Death", &PlayerController::Death)
      .Method("Revival", &PlayerController::Revival)
      .Method("Jump", &PlayerController::Jump)
      .Method("Eat", &PlayerController::Eat)
      .Method("Attack", &PlayerController::Attack)
      .Method("Grap", &PlayerController::Grap)
      .Method("Exempt", &PlayerController::Exempt)
      .Method("Sleep", &PlayerController::Sleep)
      .Method("AddAlly", &PlayerController::AddAlly);
}

PlayerController* PlayerController::Instance() {
  return instance.Get();
}

wk::Transform& PlayerController::trans() {
  if (!_trans) _trans = &entity();
  return _trans->transform();
}

wk::Rigidbody* PlayerController::rb() {
  if (!_rb) _rb = GetComponent<wk::Rigidbody>();
  return _rb.Get();
}

void PlayerController::Awake() {
  if (!instance.Get()) instance = this;
  // The progression store's level-up reaches the player through Instance, as a call would.
  StaticData::OnGain.Subscribe(this, [this] {
    if (Instance() == this) Gain();
  });
}

void PlayerController::Init() {
  linked_ojects.clear();
  indicators.clear();
  indicators[StatType::health] = hp_indicator;
  indicators[StatType::hunger] = hunger_indicator;
  indicators[StatType::energy] = energy_indicator;

  stats = std::make_unique<PlayerStats>(
      StaticData::GetStatValue(StatType::health), StaticData::GetStatValue(StatType::hunger),
      StaticData::GetStatValue(StatType::energy), StaticData::GetStatValue(StatType::damage),
      StaticData::GetStatValue(StatType::armor), StaticData::GetStatValue(StatType::regenHp));
  stats_sub_ = stats->OnValueChanged.Subscribe(
      [this](StatType type, int val) { UpdateIndicator(type, val); });
  // The bars start full: the stat block raises nothing for its starting values.
  for (StatType s : {StatType::health, StatType::hunger, StatType::energy})
    UpdateIndicator(s, stats->GetCurrentValue(s));

  // The searcher keeps the handlers; they ask whether the player is still there.
  if (InterractableSercher* s = inter_serch.Get()) {
    wk::Ref<PlayerController> self = this;
    s->Init(
        [self](IInterractable* x) {
          if (PlayerController* p = self.Get()) p->Interractable_Enter(x);
        },
        [self](IInterractable* x) {
          if (PlayerController* p = self.Get()) p->Interractable_Exit(x);
        });
  }

  StartRoutine("cr_HungerConsume", cr_HungerConsume());
  StartRoutine("cr_EnergyConsume", cr_EnergyConsume());
  StartRoutine("cr_RegenHPConsume", cr_RegenHPConsume());

  if (CD_Button* b = attack_button.Get()) b->time = attack_cd;

  Gain();
}

void PlayerController::UpdateIndicator(StatType type, int val) {
  if (type != StatType::health && type != StatType::hunger && type != StatType::energy) return;
  auto it = indicators.find(type);
  if (it == indicators.end() || !it->second) return;
  const int max = stats ? stats->GetMaxValue(type) : 0;
  it->second->Value(max > 0 ? float(val) / float(max) : 0.0f);
}

void PlayerController::Drain(StatType type, const wk::Ref<Indicator>& bar) {
  if (stats->GetCurrentValue(type) != 0) {
    stats->Decriment(type);
    if (bar) bar->Panic(false);
  } else {
    stats->AddValue(StatType::health, -out_of_food_damage);
    if (bar) bar->Panic(true);
  }
}

wk::Routine PlayerController::cr_HungerConsume() {
  const float period = hunger_consume_time;
  for (;;) {
    co_await wk::WaitSeconds(period);
    Drain(StatType::hunger, hunger_indicator);
  }
}

wk::Routine PlayerController::cr_EnergyConsume() {
  const float period = energy_consume_time;
  for (;;) {
    co_await wk::WaitSeconds(period);
    Drain(StatType::energy, energy_indicator);
  }
}

wk::Routine PlayerController::cr_RegenHPConsume() {
  for (;;) {
    co_await wk::WaitSeconds(1);
    stats->AddValue(StatType::health, StaticData::GetStatValue(StatType::regenHp));
  }
}

void PlayerController::TakeDamege(int dmg, NPCBehaviour* sender) {
  if (!stats) return;
  const int a = player_math::ArmorPercent(StaticData::StatLevel(StatType::armor));
  const int d = player_math::ReducedDamage(dmg, a);
  stats->Item(StatType::health, stats->Item(StatType::health) - d);
  if (stats->Item(StatType::health) < 1) Death();
  if (sender) OnAttackEnemy.Raise(sender);
  if (DamagePopup* p = damage_popup.Get()) p->Show();
}

void PlayerController::MuteMotion(bool mute) {
  if (wk::AudioSource* a = playerMotionAudioSource.Get()) a->set_mute(mute);
  if (wk::AudioSource* a = step_snd.Get()) a->set_mute(mute);
}

// Runs again on every hit that arrives while health is 0 (the game runs again behind the death
// screen once its interstitial has closed): such a hit only stops the game again. Dying anew
// would ask for an interstitial with every bite of an animal at the carcass, and tell everyone
// listening of a death each time.
void PlayerController::Death() {
  MainConroller* main = MainConroller::Instance();
  if (dead) {
    if (main) main->Pause();
    return;
  }
  dead = true;
  MuteMotion(true);
  if (main && main->dead_screen) main->dead_screen->entity().SetActive(true);
  OnDead.Raise();
  if (VHAdsManager* ads = VHAdsManager::Instance()) ads->ShowInterstitial();
  if (main) main->Pause();
}

void PlayerController::Revival() {
  dead = false;
  if (stats) stats->Item(StatType::health, stats->GetMaxValue(StatType::health));
  MuteMotion(false);
  MainConroller* main = MainConroller::Instance();
  if (main && main->dead_screen) main->dead_screen->entity().SetActive(false);
  if (main) main->Play(true);
}

void PlayerController::Gain() {
  if (StaticData::MissionLevel == 0) {
    const float s = player_math::GrowthScale(StaticData::PlayerLevel);
    if (s > 0) transform().set_local_scale({s, s, s});
  }
  if (wk::Text* t = UiLevelText.Get()) t->SetText(std::to_string(StaticData::PlayerLevel));
}

void PlayerController::StatIncreased(StatType s_type) {
  if (!stats) return;
  const int v = StaticData::GetStatValue(s_type);
  stats->SetMaxValue(s_type, v);
  stats->Item(s_type, v);
}

void PlayerController::Update() {
  const float h = wk::Input::GetAxis("Horizontal");
  const float v = wk::Input::GetAxis("Vertical");
  joystic_value = {h, v};
  const float dt = wk::Time::Delta();

  motion_speed = player_math::MotionSpeed(v, base_speed, back_speed, speed_multipler);

  if (wk::AudioSource* step = step_snd.Get()) {
    step->set_mute(motion_speed == 0);
    step->set_pitch(player_math::StepPitch(motion_speed, base_speed));
  }
  wk::Transform& t = trans();
  // The body keeps its vertical speed: moving the transform is a teleport it follows, so gravity
  // and jumps still act while the stick drives. Standing still writes nothing, or the body would
  // be teleported every step and never fall asleep.
  if (motion_speed != 0 && dt > 0)
    t.set_position(StepOntoGround(t.position(), t.forward() * (motion_speed * dt)));
  if (wk::Animator* a = anim.Get()) {
    a->SetBool("Moving", h != 0 || v != 0);
    a->SetFloat("Speed", a->CurrentStateName(0) == "Attack1"
                             ? 1.0f
                             : player_math::AnimSpeed(motion_speed, base_speed));
  }

  const float turn = player_math::TurnDegrees(h, rotation_speed, dt);
  if (turn != 0) t.Rotate(wk::kUp, turn, wk::Space::Self);
}

void PlayerController::OnCollisionEnter(const wk::Collision&) {
  jumping = false;
}

void PlayerController::PlaySound(const std::string& clip) {
  if (Sounder* s = Sounder::Instance()) s->Play(clip);
}

void PlayerController::Jump() {
  if (jumping) return;
  if (wk::Animator* a = anim.Get()) a->SetTrigger("Jump");
  PlaySound(jump_snd);
  if (wk::Rigidbody* body = rb(); body && jump_target)
    body->set_velocity((jump_target->transform().position() - position()) * jump_speed);
  jumping = true;
}

int PlayerController::LinkedCount(InterractableType kind) const {
  int n = 0;
  for (const InterractableRef& r : linked_ojects)
    if (IInterractable* x = r.Get())
      if (x->interractale_type() == kind) ++n;
  return n;
}

void PlayerController::PruneLinked() {
  std::erase_if(linked_ojects, [](const InterractableRef& r) { return !r; });
}

bool PlayerController::eat_button_shown() const {
  wk::Image* img = btn_eat_image.Get();
  return img && img->entity().active_self();
}

void PlayerController::ShowEatButton(bool show) {
  if (wk::Image* img = btn_eat_image.Get()) img->entity().SetActive(show);
}

void PlayerController::Interractable_Enter(IInterractable* x) {
  if (!x) return;
  PruneLinked();
  bool present = false;
  for (const InterractableRef& r : linked_ojects) present |= r.Is(x);
  if (!present) linked_ojects.push_back(InterractableRef(x));
  const InterractableType kind = x->interractale_type();
  if (kind == InterractableType::Food) EatableFound(x);
  if (kind == InterractableType::Ally)
    if (IAlly* a = AsAlly(x->GetMB())) AllyFound(*a);
}

void PlayerController::Interractable_Exit(IInterractable* x) {
  if (!x) return;
  std::erase_if(linked_ojects, [x](const InterractableRef& r) { return !r || r.Is(x); });
  const InterractableType kind = x->interractale_type();
  if (kind == InterractableType::Food && LinkedCount(InterractableType::Food) == 0)
    ShowEatButton(false);
  if (kind == InterractableType::Ally && LinkedCount(InterractableType::Ally) == 0)
    if (wk::Image* img = btn_ally_image.Get()) img->entity().SetActive(false);
}

void PlayerController::EatableFound(IInterractable* x) {
  if (!x) return;
  bool present = false;
  for (const InterractableRef& r : linked_ojects) present |= r.Is(x);
  if (!present) return;
  auto* food = dynamic_cast<Food*>(x);
  if (!food || !food->enable_to_eat) return;
  const bool is_food = IsFoodKind(food->type_of_food);
  if (wk::Image* img = btn_eat_image.Get()) img->sprite = is_food ? eat_spr : drink_spr;
  // Water only changes the face: the button comes up for something to eat.
  if (is_food) ShowEatButton(true);
}

void PlayerController::CorpseCheck(Food* animal, bool eatable_corpse) {
  if (eatable_corpse) EatableFound(animal);
}

void PlayerController::Eat() {
  if (!stats) return;
  PruneLinked();
  std::vector<Food*> foods;
  for (const InterractableRef& r : linked_ojects)
    if (IInterractable* x = r.Get())
      if (x->interractale_type() == InterractableType::Food)
        if (auto* f = dynamic_cast<Food*>(x)) foods.push_back(f);
  if (foods.empty()) return;
  // The first Food in reach, except that a carcass goes before everything else: a pond's water
  // comes into reach before anything killed beside it and never runs out, so taken in order it
  // would be drunk for ever and the kill never eaten.
  Food* item = foods.front();
  for (Food* f : foods)
    if (IsCarcass(*f)) {
      item = f;
      break;
    }
  wk::Ref<Food> eaten(item);
  for (const StatValuePair& p : item->values) stats->AddValue(p.type, p.value);
  const FoodType kind = item->type_of_food;
  switch (kind) {
    case FoodType::WaterSingle:
    case FoodType::WaterEndless:
      PlaySound(drink_snd);
      break;
    case FoodType::FoodSingle: {
      if (linked_ojects.size() == 1) ShowEatButton(false);
      wk::Ref<Food> keep(item);
      item->Eated();
      std::erase_if(linked_ojects, [&keep](const InterractableRef& r) {
        return !r || r.mb() == static_cast<wk::Component*>(keep.Get());
      });
      PlaySound(eat_snd);
      break;
    }
    case FoodType::FoodEndless:
      PlaySound(eat_snd);
      break;
  }
  if (wk::Animator* a = anim.Get()) a->SetTrigger("Event");
  ShowEatButton(foods.size() > 1);
  if (kind == FoodType::WaterEndless) ShowEatButton(true);
  OnEat.Raise(eaten.Get());
}
