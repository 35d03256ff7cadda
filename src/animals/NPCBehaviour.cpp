#include "animals/NPCBehaviour.h"

#include <algorithm>
#include <cmath>

#include "animals/AnimalPace.h"
#include "animals/BotController.h"
#include "core/MonoPull.h"
#include "hud/InGamePopup.h"
#include "hud/Sounder.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"

wk::Quat YawOnly(const wk::Vec3& forward) {
  const wk::Vec3 flat(forward.x, 0, forward.z);
  if (glm::dot(flat, flat) < 1e-12f) return wk::Identity();
  return wk::LookRotation(glm::normalize(flat));
}

wk::Quat KeepYaw(const wk::Quat& q) {
  return YawOnly(q * wk::kForward);
}

void NPCBehaviour::Describe(wk::TypeBuilder<NPCBehaviour>& t) {
  t.Inherit<Food>()
      // General
      .Field("Stay", &NPCBehaviour::Stay)
      .Field("coward", &NPCBehaviour::coward)
      .Field("agressive", &NPCBehaviour::agressive)
      .Field("eatable_corpse", &NPCBehaviour::eatable_corpse)
      .Field("reward", &NPCBehaviour::reward)
      .Field("dontDestroy", &NPCBehaviour::dontDestroy)
      .Field("isGrap", &NPCBehaviour::isGrap)
      .Field("isDead", &NPCBehaviour::isDead)
      // Idle
      .Field("mobility", &NPCBehaviour::mobility)
      .Field("rotation_speed", &NPCBehaviour::rotation_speed)
      .Field("walk_speed", &NPCBehaviour::walk_speed)
      .Field("min_state_time", &NPCBehaviour::min_state_time)
      .Field("max_state_time", &NPCBehaviour::max_state_time)
      // Battle
      .Field("dash_speed", &NPCBehaviour::dash_speed)
      .Field("attack_cd", &NPCBehaviour::attack_cd)
      .Field("attack_range", &NPCBehaviour::attack_range)
      .Field("calm_down_distance", &NPCBehaviour::calm_down_distance)
      .Field("damage", &NPCBehaviour::damage)
      .Field("max_hp", &NPCBehaviour::max_hp)
      .Field("distanceAgressive", &NPCBehaviour::distanceAgressive)
      // Links
      .Field("anim", &NPCBehaviour::anim)
      .Field("anim_ref", &NPCBehaviour::anim_ref)
      .Field("indicator", &NPCBehaviour::indicator)
      .Field("head", &NPCBehaviour::head)
      // Sounds
      .Field("attack_snd", &NPCBehaviour::attack_snd)
      .Field("hit_snd", &NPCBehaviour::hit_snd)
      .Field("die_snd", &NPCBehaviour::die_snd)
      .Method("Init", &NPCBehaviour::Init)
      .Method("TakeDamage", &NPCBehaviour::TakeDamage)
      .Method("Attack", &NPCBehaviour::Attack)
      .Method("TakeGrap", &NPCBehaviour::TakeGrap)
      .Method("TakeAbsolve", &NPCBehaviour::TakeAbsolve)
      .Method("ToBattleState", &NPCBehaviour::ToBattleState)
      .Method("ToSimpleState", &NPCBehaviour::ToSimpleState)
      .Method("SetAnim", &NPCBehaviour::SetAnim);
}

wk::Transform& NPCBehaviour::trans() {
  if (!cTrans) cTrans = &entity();
  return cTrans->transform();
}

wk::Rigidbody* NPCBehaviour::rb() {
  if (!_rb) _rb = GetComponent<wk::Rigidbody>();
  return _rb.Get();
}

wk::Bounds NPCBehaviour::bounds() {
  if (!collider) collider = GetComponentInChildren<wk::CapsuleCollider>(true);
  if (wk::CapsuleCollider* c = collider.Get()) return c->bounds();
  return wk::Bounds{trans().position(), wk::Vec3(0)};
}

void NPCBehaviour::x(float v) {
  wk::Vec3 p = position();
  p.x = v;
  trans().set_position(p);
}
void NPCBehaviour::y(float v) {
  wk::Vec3 p = position();
  p.y = v;
  trans().set_position(p);
}
void NPCBehaviour::z(float v) {
  wk::Vec3 p = position();
  p.z = v;
  trans().set_position(p);
}

bool NPCBehaviour::Idle() const {
  wk::Animator* a = anim.Get();
  return a ? a->GetBool("Idle") : true;
}
void NPCBehaviour::Idle(bool v) {
  if (wk::Animator* a = anim.Get()) a->SetBool("Idle", v);
}
bool NPCBehaviour::Agrro() const {
  wk::Animator* a = anim.Get();
  return a && a->GetBool("Agrro");
}
void NPCBehaviour::Agrro(bool v) {
  if (wk::Animator* a = anim.Get()) a->SetBool("Agrro", v);
}
bool NPCBehaviour::AttackRange() const {
  wk::Animator* a = anim.Get();
  return a && a->GetBool("AttackRange");
}
void NPCBehaviour::AttackRange(bool v) {
  if (wk::Animator* a = anim.Get()) a->SetBool("AttackRange", v);
}

wk::Vec3 NPCBehaviour::HeadPosition() const {
  if (wk::Entity* h = head.Get()) return h->transform().position();
  return transform().position();
}

wk::Vec3 NPCBehaviour::PlayerHead() const {
  PlayerController* p = player.Get();
  if (!p) p = PlayerController::Instance();
  if (!p) return transform().position();
  if (wk::Entity* h = p->head.Get()) return h->transform().position();
  return p->position();
}

float NPCBehaviour::DistanceToPlayer() const {
  return glm::length(HeadPosition() - PlayerHead());
}

bool NPCBehaviour::SetFirstFoodValue(StatType stat, int value) {
  for (StatValuePair& p : values)
    if (p.type == stat) {
      p.value = value;
      return true;
    }
  return false;
}

void NPCBehaviour::Play(const std::string& snd) const {
  if (snd.empty()) return;
  if (Sounder* s = Sounder::Instance()) s->Play(snd);
}

void NPCBehaviour::RandomHeading() {
  const wk::Vec3 p = wk::Random::OnUnitSphere();
  direction = wk::Vec3(p.x, 0, p.z);
  target_rotation = YawOnly(direction);
}

void NPCBehaviour::SetState(States s) {
  if (hp <= 0) {
    Idle(true);
    Agrro(false);
    state = States::Idle;
    speed = 0;
    return;
  }
  state = s;
  switch (s) {
    case States::Idle:
      Idle(true);
      Agrro(false);
      speed = 0;
      StartRoutine("cr_StateTimer", cr_StateTimer());
      break;
    case States::Walk:
      Idle(false);
      Agrro(false);
      speed = walk_speed;
      RandomHeading();
      StartRoutine("cr_StateTimer", cr_StateTimer());
      break;
    case States::Agressive:
      Agrro(true);
      speed = dash_speed;
      if (PlayerController* p = player.Get() ? player.Get() : PlayerController::Instance())
        target = p->head ? p->head.Get() : &p->entity();
      StopRoutine("cr_StateTimer");
      break;
    case States::Panic:
      Agrro(true);
      speed = dash_speed;
      RandomHeading();
      StopRoutine("cr_StateTimer");
      break;
  }
}

void NPCBehaviour::ToBattleState() {
  if (!InBattleState()) SetState(coward ? States::Panic : States::Agressive);
}

void NPCBehaviour::ToSimpleState() {
  if (InBattleState()) SetState(States::Idle);
}

void NPCBehaviour::PrimeRoutineFrames(int n) {
  std::vector<wk::Routine> frames;
  frames.reserve(size_t(std::max(n, 0)) * 3);
  for (int i = 0; i < n; ++i) {
    frames.push_back(cr_StateTimer());
    frames.push_back(cr_CheckRange());
    frames.push_back(cr_AttackCD());
  }
  // Never started: destroying them hands their frames back to the allocator's free lists.
}

void NPCBehaviour::Init() {
  hp = max_hp;
  player = PlayerController::Instance();
  if (obj_interractable_type == InterractableType::Food || !anim_ref) return;

  anim_ref->Init({{"Attack", [this] { Attack(); }}});
  if (HealthIndicator* ind = indicator.Get()) {
    ind->Init();
    ind->value(1);
    if (ind->entity().ActiveInHierarchy()) ind->Show();
  }
  // A pooled animal comes back from the pool in the pose it left in (a corpse lies in "Death"):
  // it stands up with the controller's defaults, the first attack armed again.
  if (wk::Animator* a = anim.Get()) a->Rebind();
  StopAllRoutines();
  StartRoutine("cr_CheckRange", cr_CheckRange());
  SetState(States::Idle);
  enable_to_eat = false;
  if (wk::Rigidbody* b = rb()) b->set_is_kinematic(false);
  // Back at full pace.
  carried_ = false;
  walking_ = false;
  pace_level_ = pace_count_ = 0;
  pace_dt_ = 0;
  if (wk::Animator* a = anim.Get()) a->set_update_period(1);
}

namespace {
// What an animal stands on: props and the terrain.
constexpr uint32_t kStandOnMask = (1u << 0) | (1u << wk::Physics::kGroundLayer);
// How far above an animal's back the top of a rock it was carried into may be.
constexpr float kTallestRock = 3.0f;
// A body falling faster than this (m/s) is not put to rest where it is.
constexpr float kRestFallSpeed = 0.5f;
// How close to its heading an animal counts as facing it: the cosine of half the angle between
// the rotations, about 0.16 degrees.
constexpr float kFacing = 1.0f - 1e-6f;
}  // namespace

bool NPCBehaviour::AtFullPace() const {
  return InBattleState() || isGrap || dontDestroy;
}

void NPCBehaviour::SetPaceLevel(int level) {
  pace_level_ = level;
  if (wk::Animator* a = anim.Get()) a->set_update_period(PaceOfLevel(level).period);
}

void NPCBehaviour::Carry(bool on) {
  wk::Rigidbody* b = rb();
  if (!b) return;
  if (on) {
    // A body kinematic for its own reasons is not ours to carry.
    if (b->is_kinematic) return;
    const wk::Bounds box = bounds();
    carry_lift_ = std::max(trans().position().y - box.min().y, 0.0f);
    carry_reach_ = std::max(box.extents.x, box.extents.z);
    b->set_is_kinematic(true);
    carried_ = true;
  } else {
    // Carried, the body took the speed of each step it was moved by; walking on its own it
    // starts from rest.
    b->set_is_kinematic(false);
    b->set_velocity({0, 0, 0});
    carried_ = false;
    // Carried, it went through rocks and trees: one it stands in now would push the body out,
    // down through the ground as likely as not. It stands on the prop instead.
    wk::Transform& t = trans();
    wk::Vec3 p = t.position();
    const float bottom = p.y - carry_lift_;
    const float probe = 2 * bounds().extents.y + kTallestRock;
    wk::RaycastHit hit;
    if (wk::Physics::Raycast({p.x, bottom + probe, p.z}, -wk::kUp, hit, probe, kStandOnMask) &&
        hit.point.y > bottom + 0.02f) {
      p.y = hit.point.y + carry_lift_;
      t.set_position(p);
    }
  }
}

void NPCBehaviour::Rest() {
  wk::Rigidbody* b = rb();
  // Still falling (off a ledge, down a steep bank): left to land first.
  if (!b || b->is_kinematic || std::abs(b->velocity().y) > kRestFallSpeed) return;
  b->Sleep();
}

wk::Vec3 NPCBehaviour::CarriedStep(const wk::Vec3& from, const wk::Vec3& move) const {
  wk::Vec3 to = from + wk::Vec3(move.x, 0, move.z);
  const BotController* bc = BotController::Instance();
  if (bc && bc->InBorderWall(to, carry_reach_)) to = from;
  const float step = glm::length(wk::Vec2(move.x, move.z));
  // From its middle to its front, along its way.
  const wk::Vec2 ahead =
      step > 1e-6f ? wk::Vec2(move.x, move.z) * (carry_reach_ / step) : wk::Vec2(0);
  if (bc && step > 1e-6f) {
    // Its front would come into a rock or a tree: it stands there, as a body would against it.
    // One already in a marked cell (they are a little larger than the prop) walks on out of it.
    const PropMap& props = bc->Props();
    if (props.Blocked(to.x + ahead.x, to.z + ahead.y) &&
        !props.Blocked(from.x + ahead.x, from.z + ahead.y))
      to = from;
  }
  if (const wk::Heightfield* g = bc ? bc->Ground() : nullptr) {
    // Held by the highest of the ground under its middle and its two ends, so on a slope neither
    // end is buried when the body takes over again.
    const float ground =
        std::max({g->HeightAt(to.x, to.z), g->HeightAt(to.x + ahead.x, to.z + ahead.y),
                  g->HeightAt(to.x - ahead.x, to.z - ahead.y)});
    to.y = ground + carry_lift_;
  }
  return to;
}

void NPCBehaviour::FixedUpdate() {
  if (hp < 1) {
    // Dead, the body is kinematic for good (or until Init brings the animal back).
    carried_ = false;
    if (pace_level_ != 0) SetPaceLevel(0);
    pace_count_ = 0;
    pace_dt_ = 0;
    return;
  }
  const wk::Vec3 to = PlayerHead() - trans().position();
  sqrMagnitudeToPlayer = glm::dot(to, to);
  int level = 0;
  if (!AtFullPace())
    if (BotController* bc = BotController::Instance())
      level = NextPaceLevel(pace_level_, std::sqrt(sqrMagnitudeToPlayer), trans().position(),
                            bc->Viewer());
  if (level != pace_level_) SetPaceLevel(level);
  // Only a walking body is carried: a standing one is left to fall asleep.
  const bool carry = speed != 0 && PaceOfLevel(pace_level_).carried;
  const bool stopped = speed == 0 && walking_;
  walking_ = speed != 0;
  if (carry != carried_) Carry(carry);
  // Far off, one that stops walking rests at once, instead of being solved standing still for
  // the two seconds a body takes to fall asleep on its own.
  if (stopped && pace_level_ != 0) Rest();
  // Drawn every step whatever the pace, so the game's random numbers do not depend on how far off
  // the animals are.
  wk::Animator* a = anim.Get();
  const float rnd = a ? wk::Random::Range(0.0f, 1.0f) : 0.0f;
  pace_dt_ += wk::Time::FixedDelta();
  if (++pace_count_ < PaceOfLevel(pace_level_).period) return;
  const float dt = pace_dt_;
  pace_count_ = 0;
  pace_dt_ = 0;
  if (a) a->SetFloat("Rnd", rnd);
  if (agressive && distanceAgressive > sqrMagnitudeToPlayer && !InBattleState())
    SetState(coward ? States::Panic : States::Agressive);
  if (state == States::Agressive) {
    Stay = false;
    BattleMove(dt);
  } else {
    SimpleMove(dt);
  }
}

void NPCBehaviour::SimpleMove(float dt) {
  wk::Transform& t = trans();
  const wk::Quat now = t.rotation();
  // Facing its way already, it is not turned again: one standing still writes nothing, so its
  // body is left alone to rest.
  const bool turning = std::abs(glm::dot(now, target_rotation)) < kFacing;
  const wk::Quat q =
      turning
          ? glm::normalize(glm::slerp(now, target_rotation, std::min(dt * rotation_speed, 1.0f)))
          : now;
  if (speed == 0) {
    if (turning) t.set_rotation(q);
    return;
  }
  const wk::Vec3 from = t.position();
  const wk::Vec3 move = (q * wk::kForward) * (speed * dt);
  const wk::Vec3 to = carried_ ? CarriedStep(from, move) : from + move;
  if (turning)
    t.SetPositionAndRotation(to, q);
  else
    t.set_position(to);
}

void NPCBehaviour::BattleMove(float dt) {
  wk::Transform& t = trans();
  if (wk::Entity* tg = target.Get())
    target_rotation = YawOnly(tg->transform().position() - t.position());
  t.set_rotation(KeepYaw(glm::slerp(t.rotation(), target_rotation, dt * rotation_speed)));
  if (!AttackRange()) t.set_position(t.position() + t.forward() * (dash_speed * dt));
}

wk::Routine NPCBehaviour::cr_StateTimer() {
  co_await wk::WaitSeconds(wk::Random::Range(min_state_time, max_state_time));
  SetState(wk::Random::Range(0.0f, 1.0f) < mobility ? States::Walk : States::Idle);
}

wk::Routine NPCBehaviour::cr_CheckRange() {
  for (;;) {
    if (Agrro()) {
      const float d = DistanceToPlayer();
      if (state == States::Agressive) {
        AttackRange(d < attack_range);
        agressive = true;
      }
      if (d > calm_down_distance) {
        SetState(States::Idle);
        agressive = false;
      }
    }
    co_await wk::WaitSeconds(kCheckRangePeriod);
  }
}

void NPCBehaviour::Attack() {
  StartRoutine("cr_AttackCD", cr_AttackCD());
  if (PlayerController* p = player.Get() ? player.Get() : PlayerController::Instance())
    p->TakeDamege(damage, this);
  Play(attack_snd);
}

wk::Routine NPCBehaviour::cr_AttackCD() {
  co_await wk::WaitSeconds(attack_cd);
  if (wk::Animator* a = anim.Get()) a->SetTrigger("AttackEnable");
}

void NPCBehaviour::TakeDamage(int dmg) {
  if (hp <= 0) return;
  isDead = false;
  agressive = true;
  const int old = hp;
  hp = std::clamp(hp - dmg, 0, old);

  MonoPull* pull = MonoPull::Instance();
  if (wk::Entity* e = pull ? pull->Pop("Popup") : nullptr) {
    if (InGamePopup* popup = e->GetComponent<InGamePopup>()) {
      const wk::Transform& h = head ? head->transform() : trans();
      popup->Show(h.position(), wk::Color(1, 0, 0, 1), "-" + std::to_string(dmg), 0);
      popup->transform().set_position(popup->transform().position() + h.right() * 2.0f +
                                      h.up() * 2.0f - h.forward() * 2.0f);
    }
  }

  if (hp > 0) {
    Play(hit_snd);
    if (HealthIndicator* ind = indicator.Get()) ind->value(float(hp) / float(max_hp));
    if (!InBattleState()) SetState(coward ? States::Panic : States::Agressive);
    return;
  }
  isDead = true;
  StopAllRoutines();
  if (HealthIndicator* ind = indicator.Get()) ind->value(0);
  if (wk::Animator* a = anim.Get()) a->Play("Death");
  if (HealthIndicator* ind = indicator.Get()) ind->Hide();
  if (eatable_corpse) enable_to_eat = true;
  Play(die_snd);
  OnDeath.Raise(this);
  if (wk::Rigidbody* b = rb()) b->set_is_kinematic(true);
}

void NPCBehaviour::TakeGrap() {
  OnGrap.Raise(this);
}

void NPCBehaviour::TakeAbsolve() {
  OnAbsolve.Raise(this);
}

wk::Entity* NPCBehaviour::HealthBar() {
  HealthIndicator* ind = indicator.Get();
  return ind ? &ind->entity() : nullptr;
}

namespace {
void Collect(wk::Entity& e, NPCBehaviour& npc, bool& head_found, bool& ind_found) {
  if (!e.ActiveInHierarchy()) return;
  if (!npc.anim)
    if (auto* a = e.GetComponent<wk::Animator>()) npc.anim = a;
  if (!npc.anim_ref)
    if (auto* r = e.GetComponent<AnimationEventRef>()) npc.anim_ref = r;
  if (!head_found && e.name().find("Head") != std::string::npos) {
    npc.head = &e;
    head_found = true;
  }
  if (!ind_found && e.name().find("Health") != std::string::npos)
    if (auto* h = e.GetComponent<HealthIndicator>()) {
      npc.indicator = h;
      ind_found = true;
    }
  for (const auto& c : e.children()) Collect(*c, npc, head_found, ind_found);
}
}  // namespace

void NPCBehaviour::SetAnim() {
  anim = nullptr;
  anim_ref = nullptr;
  head = nullptr;
  indicator = nullptr;
  bool head_found = false, ind_found = false;
  Collect(entity(), *this, head_found, ind_found);
}
