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
#include "platform/physics/Collider.h"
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

// The ground under `p`, looked for from high above (a point inside a hill still finds its
// surface); false over no ground.
bool GroundUnder(const wk::Vec3& p, wk::RaycastHit* hit) {
  constexpr float kAbove = 60;
  return wk::Physics::Raycast(p + wk::Vec3(0, kAbove, 0), -wk::kUp, *hit, kAbove + 1,
                              1u << PlayerGroundChecker::kGroundLayer, false);
}

// Where the body stands: the height of the feet (the entity's position) at which its capsule,
// posed as `t` is but with the feet at `feet`, just touches the ground, and the ground's normal
// under the sphere that touches. The capsule lies along the body: on a slope its uphill end
// meets the ground first, well above the ground under the feet. The capsule's ends and middle
// are tested as spheres, as the physics tests them against the terrain.
struct Stance {
  float y = 0;
  wk::Vec3 normal{0, 1, 0};
};
std::optional<Stance> StanceAt(const wk::Transform& t, const wk::CapsuleCollider* cap,
                               const wk::Vec3& feet) {
  wk::RaycastHit hit;
  if (!cap) {
    if (!GroundUnder(feet, &hit)) return std::nullopt;
    return Stance{hit.point.y, hit.normal};
  }
  const wk::Vec3 scale = t.lossy_scale();
  const int axis = cap->direction >= 0 && cap->direction <= 2 ? cap->direction : 1;
  const float across = axis == 0   ? std::max(scale.y, scale.z)
                       : axis == 1 ? std::max(scale.x, scale.z)
                                   : std::max(scale.x, scale.y);
  const float radius = cap->radius * across;
  const float half = std::max(cap->height * scale[axis] * 0.5f - radius, 0.0f);
  const wk::Quat rot = t.rotation();
  const wk::Vec3 centre = feet + rot * (cap->center * scale);
  wk::Vec3 along(0);
  along[axis] = 1;
  along = rot * along;
  std::optional<Stance> best;
  for (float k : {-1.0f, 0.0f, 1.0f}) {
    const wk::Vec3 c = centre + along * (half * k);
    if (!GroundUnder(c, &hit) || hit.normal.y <= 0.05f) continue;
    // A sphere resting on a plane stands radius / cos(slope) above the ground under its centre.
    const float y = hit.point.y + radius / hit.normal.y - (c.y - feet.y);
    if (!best || y > best->y) best = Stance{y, hit.normal};
  }
  return best;
}

// Walking uphill the next step ends inside the slope. Left to the physics, the capsule is pushed
// out of it along the slope's normal, back downhill, and only in part each step: the animal
// loses much of each step and can sink through the terrain. So the step goes to where the body
// stands on the ground when the animal can climb it, and stops at the foot of a slope too steep
// to climb instead of pressing into its face.
wk::Vec3 StepOntoGround(const wk::Transform& t, const wk::CapsuleCollider* cap,
                        const wk::Vec3& feet, const wk::Vec3& step) {
  const wk::Vec3 next = feet + step;
  const float length = glm::length(glm::vec2(step.x, step.z));
  if (length <= 0) return next;
  const std::optional<Stance> there = StanceAt(t, cap, next);
  if (!there) return next;
  const std::optional<Stance> here = StanceAt(t, cap, feet);
  const float from = here ? std::max(feet.y, here->y) : feet.y;
  const std::optional<float> y = player_math::StepUp(from, next.y, there->y, length);
  if (!y) return feet;
  return {next.x, *y, next.z};
}

// How far above where it stands the body still counts as standing (it rests a hair above the
// ground, and a step down a slope leaves it in the air for a moment).
constexpr float kStandingGap = 0.15f;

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

wk::CapsuleCollider* PlayerController::capsule() {
  if (!_capsule) _capsule = GetComponent<wk::CapsuleCollider>();
  return _capsule.Get();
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

  // Room for a crowd within reach (a fight of the herd leaves corpses about), made before play.
  linked_ojects.reserve(32);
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
    t.set_position(StepOntoGround(t, capsule(), t.position(), t.forward() * (motion_speed * dt)));
  if (wk::Animator* a = anim.Get()) {
    a->SetBool("Moving", h != 0 || v != 0);
    a->SetFloat("Speed", a->CurrentStateName(0) == "Attack1"
                             ? 1.0f
                             : player_math::AnimSpeed(motion_speed, base_speed));
  }

  const float turn = player_math::TurnDegrees(h, rotation_speed, dt);
  if (turn != 0) t.Rotate(wk::kUp, turn, wk::Space::Self);
}

// The body and the ground hold each other by friction only up to about 0.3 m of rise per
// metre, far gentler than the slopes the animal walks up: left alone it slides back down every
// hillside it stops on, and walking up one it loses to the slide much of what each step gains.
// On ground it may climb, the pull of gravity along the slope is taken away, so it stands where
// it stopped and climbs at its walking speed; ground too steep to climb it slides down as before.
// Gentle ground is left to friction, so a body at rest there can fall asleep.
void PlayerController::FixedUpdate() {
  wk::Rigidbody* body = rb();
  if (!body || body->is_kinematic || !body->use_gravity || body->IsSleeping()) return;
  const wk::Vec3 feet = position();
  const std::optional<Stance> stance = StanceAt(trans(), capsule(), feet);
  if (!stance || feet.y > stance->y + kStandingGap) return;
  const float n_len = glm::length(stance->normal);
  if (n_len <= 0) return;
  const wk::Vec3 n = stance->normal / n_len;
  if (!player_math::HeldOnSlope(player_math::SlopePerMetre(n.y))) return;
  const wk::Vec3 g = wk::Physics::gravity();
  const wk::Vec3 along = g - glm::dot(g, n) * n;
  body->AddForce(-along * body->mass);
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
