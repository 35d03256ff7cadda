#include "autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "allies/Ally.h"
#include "allies/AllyController.h"
#include "allies/FollwingAnimals.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/DeadScreen.h"
#include "missions/TaskController.h"
#include "missions/Timer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "player/Food.h"
#include "player/PlayerController.h"
#include "player/PlayerMath.h"
#include "player/Sleep.h"

namespace {

Autopilot* g_autopilot = nullptr;

// The walkable landscape (the border walls stand just outside it).
constexpr float kMinX = -438, kMaxX = 454, kMinZ = -454, kMaxZ = 486;
constexpr float kCell = 2;
// The player's searcher: what is this close can be bitten, grabbed or eaten.
constexpr float kReach = 3.2f;
// A tap this long after the attack button's cooldown always finds it ready.
constexpr double kTapAfterCooldown = 0.05;
// Animals after the player this near push a flight away from them.
constexpr float kChasersNear = 20;
constexpr uint32_t kObstacleLayers = (1u << 0) | (1u << 17);
constexpr uint32_t kWaterLayers = 1u << 4;
// Water deeper than this over the ground stops a walker.
constexpr float kDeepWater = 0.9f;

float Flat(const wk::Vec3& a, const wk::Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The physics' answer for one cell: the ground, and whether a solid prop or deep water stands on
// it. The probe stands a little wider than the player's capsule so routes keep off trunks.
autopilot::CellLook ProbeCell(float x, float z) {
  autopilot::CellLook l;
  constexpr float kTop = 200;
  wk::RaycastHit hit;
  if (!wk::Physics::Raycast({x, kTop, z}, -wk::kUp, hit, kTop + 100,
                            1u << wk::Physics::kGroundLayer, false))
    return l;
  l.ground = true;
  l.height = hit.point.y;
  if (!wk::Physics::OverlapSphere({x, l.height + 1.1f, z}, 0.95f, kObstacleLayers, false).empty())
    l.blocked = true;
  wk::RaycastHit water;
  if (wk::Physics::Raycast({x, kTop, z}, -wk::kUp, water, kTop + 100, kWaterLayers, true) &&
      water.point.y - l.height > kDeepWater)
    l.blocked = true;
  return l;
}

bool Shown(const wk::Component* c) {
  return c && c->entity().ActiveInHierarchy();
}

}  // namespace

Autopilot::Autopilot() {
  g_autopilot = this;
}

Autopilot::~Autopilot() {
  if (g_autopilot == this) g_autopilot = nullptr;
  for (const std::string& k : keys_down_) wk::Input::SetKeyState(k, false);
}

Autopilot* Autopilot::Get() {
  return g_autopilot;
}

void Autopilot::SceneLoaded(wk::Scene&) {
  next_census_ = 0;
  flight_from_ = nullptr;
  fighting_ = nullptr;
  animals_.clear();
  grid_.reset();
  route_.clear();
  seen_.clear();
  route_goal_ = {1e9f, 0, 1e9f};
}

void Autopilot::SceneUnloading(wk::Scene&) {
  seen_.clear();
  route_.clear();
}

autopilot::NavGrid* Autopilot::Grid() {
  if (!grid_)
    grid_ = std::make_unique<autopilot::NavGrid>(kMinX, kMinZ, kMaxX, kMaxZ, kCell, ProbeCell);
  return grid_.get();
}

void Autopilot::Tap(const char* key) {
  if (!key_) key_ = key;
}

void Autopilot::BeginFrame() {
  // A key tapped last frame goes up now: the game saw it down for exactly one frame.
  for (const std::string& k : keys_down_) wk::Input::SetKeyState(k, false);
  keys_down_.clear();
  stick_ = {};
  key_ = nullptr;
  Think();
  wk::Input::InjectAxis("Horizontal", stick_.x);
  wk::Input::InjectAxis("Vertical", stick_.y);
  if (key_) {
    wk::Input::SetKeyState(key_, true);
    keys_down_.emplace_back(key_);
  }
  if (record_) {
    const double now = wk::Time::UnscaledNow();
    if (record_start_ < 0) record_start_ = now;
    // Rounded down: a script line runs on the first frame at or after its time.
    char t[32];
    std::snprintf(t, sizeof t, "%.4f", std::floor((now - record_start_) * 1e4) / 1e4);
    if (stick_.x != recorded_.x) *record_ << t << " axis Horizontal " << stick_.x << "\n";
    if (stick_.y != recorded_.y) *record_ << t << " axis Vertical " << stick_.y << "\n";
    if (key_) *record_ << t << " key " << key_ << "\n";
    recorded_ = stick_;
  }
}

void Autopilot::Record(const std::string& path) {
  record_ = std::make_unique<std::ofstream>(path, std::ios::trunc);
  if (!*record_) {
    wk::Log::Error("autopilot: cannot write its input to \"" + path + "\"");
    record_.reset();
    return;
  }
  *record_ << std::setprecision(9);
  *record_ << "# What the autopilot pressed, frame by frame from the run's first frame.\n";
}

void Autopilot::Lose(std::string reason) {
  if (result_ != Result::Playing) return;
  result_ = Result::Lost;
  reason_ = std::move(reason);
  goal_ = "lost: " + reason_;
  wk::Log::Info("autopilot: lost (" + reason_ + ") at " + std::to_string(int(wk::Time::Now())) +
                " s");
}

bool Autopilot::PlayerInZone() const {
  const TaskController* tc = TaskController::Instance();
  return tc && tc->correct_zone;
}

wk::Vec3 Autopilot::ZoneCentre() const {
  const TaskController* tc = TaskController::Instance();
  return tc ? tc->transform().position() : pos_;
}

void Autopilot::Census() {
  animals_.clear();
  timers_.clear();
  dens_.clear();
  foods_.clear();
  young_.clear();
  allies_.clear();
  wk::World::Current().ForEachEntity([this](wk::Entity& e) {
    if (!e.ActiveInHierarchy()) return;
    for (const auto& c : e.components()) {
      if (!c->IsActiveAndEnabled()) continue;
      wk::Component* comp = c.get();
      if (auto* n = dynamic_cast<NPCBehaviour*>(comp))
        animals_.emplace_back(n);
      else if (auto* f = dynamic_cast<Food*>(comp))
        foods_.emplace_back(f);
      else if (auto* t = dynamic_cast<Timer*>(comp))
        timers_.emplace_back(t);
      else if (auto* d = dynamic_cast<Sleep*>(comp))
        dens_.emplace_back(d);
      else if (auto* y = dynamic_cast<FollwingAnimals*>(comp))
        young_.emplace_back(y);
      else if (auto* a = dynamic_cast<Ally*>(comp))
        allies_.emplace_back(a);
    }
  });
}

void Autopilot::Look() {
  seen_.clear();
  for (const wk::Ref<NPCBehaviour>& ref : animals_) {
    NPCBehaviour* npc = ref.Get();
    if (!npc || !npc->IsActiveAndEnabled() || npc->Dead() || npc->isGrap) continue;
    Seen s;
    s.npc = npc;
    s.pos = npc->position();
    s.dist = Flat(s.pos, pos_);
    if (!npc->task_key.empty()) s.key = npc->task_key.front();
    seen_.push_back(std::move(s));
  }
  std::sort(seen_.begin(), seen_.end(),
            [](const Seen& a, const Seen& b) { return a.dist < b.dist; });
  dangers_.clear();
  for (const Seen& s : seen_) {
    if (s.dist > 150) break;
    if (Protected(s.npc) || CanBeat(*s.npc)) continue;
    const float reach =
        s.npc->agressive ? std::sqrt(std::max(0.0f, s.npc->distanceAgressive)) + 6 : 10;
    dangers_.push_back({s.pos, reach, s.npc});
  }
}

// What the sums of a fight with `npc` start from: the player bites once per the attack button's
// cooldown, the animal once per its own, through the armor; every other animal after the player
// and near it bites all through the fight too (a pack), and the herd strikes beside the player.
void Autopilot::Sides(const NPCBehaviour& npc, autopilot::PlayerSide& me,
                      autopilot::FoeSide& foe) const {
  const PlayerController* p = PlayerController::Instance();
  me = {};
  foe = {};
  if (!p || !p->stats) return;
  const int armor = player_math::ArmorPercent(StaticData::StatLevel(StatType::armor));
  me.health = float(health_now_);
  me.reserve = 0.15f * float(p->stats->GetMaxValue(StatType::health));
  me.regen = float(StaticData::GetStatValue(StatType::regenHp));
  me.bite = float(std::max(1, StaticData::GetStatValue(StatType::damage)));
  me.bite_every = float(BiteEvery());
  me.energy = float(p->stats->GetCurrentValue(StatType::energy));
  me.speed = p->base_speed * p->speed_multipler;
  // A full stick turns at the rate less the dead band (see the stick's turn rule).
  me.turn_rate = p->rotation_speed * 0.7f;
  foe.hp = float(npc.HP());
  foe.hit = float(player_math::ReducedDamage(npc.Damage(), armor));
  foe.hit_every = npc.attack_cd;
  foe.speed = npc.dash_speed;
  foe.reach = npc.attack_range;
  foe.distance = Flat(npc.transform().position(), pos_);
  for (const Seen& s : seen_) {
    if (s.dist > 14) break;
    if (s.npc == &npc || s.npc->state != NPCBehaviour::States::Agressive) continue;
    foe.pack_dps += float(player_math::ReducedDamage(s.npc->Damage(), armor)) /
                    std::max(0.5f, s.npc->attack_cd);
  }
  foe.herd_dps = HerdDps(npc.transform().position());
}

// Whether the fight-or-flight sums, asked now, say fight `s` (already chasing the player).
bool Autopilot::WouldFight(const Seen& s) const {
  autopilot::PlayerSide me;
  autopilot::FoeSide foe;
  Sides(*s.npc, me, foe);
  const float turn = std::fabs(autopilot::HeadingError(fwd_, pos_ - s.pos));
  return autopilot::Choose(me, foe, /*begun=*/false, turn) == autopilot::Answer::Fight &&
         !Guarded(s);
}

bool Autopilot::CanBeat(const NPCBehaviour& npc, float caution) const {
  const PlayerController* p = PlayerController::Instance();
  if (!p || !p->stats) return false;
  autopilot::PlayerSide me;
  autopilot::FoeSide foe;
  Sides(npc, me, foe);
  return autopilot::Winnable(me, foe, caution);
}

// The player bites as often as the attack button's cooldown lets it; a tap sooner is lost.
double Autopilot::BiteEvery() const {
  const PlayerController* p = PlayerController::Instance();
  return double(p ? std::max(0.0f, p->attack_cd) : 1.0f) + kTapAfterCooldown;
}

float Autopilot::HerdDps(const wk::Vec3& at) const {
  float dps = 0;
  for (const wk::Ref<Ally>& r : allies_) {
    const Ally* a = r.Get();
    if (!a || !a->ally || !a->IsActiveAndEnabled()) continue;
    if (Flat(a->transform().position(), at) > 25) continue;
    dps += float(a->damage) / std::max(0.5f, a->attack_cd);
  }
  return dps;
}

int Autopilot::HerdSize() const {
  int n = 0;
  for (const wk::Ref<Ally>& r : allies_)
    if (const Ally* a = r.Get(); a && a->ally && a->IsActiveAndEnabled()) ++n;
  return n;
}

float Autopilot::HerdLag() const {
  float sum = 0;
  int n = 0;
  for (const wk::Ref<Ally>& r : allies_)
    if (const Ally* a = r.Get(); a && a->ally && a->IsActiveAndEnabled()) {
      sum += Flat(a->transform().position(), pos_);
      ++n;
    }
  return n ? sum / float(n) : 0;
}

bool Autopilot::HerdMission() const {
  const TaskController* tc = TaskController::Instance();
  if (!tc) return false;
  if (tc->current_index == 0) return true;  // free play: a herd helps every fight
  for (int level : AllyController::kHerdLevels)
    if (StaticData::MissionLevel == level) return true;
  return false;
}

// The herd button is the same for taming and breeding (its face tells which): up when an untamed
// animal of the roster is in reach and an ally slot is open, or a tamed one without young and an
// offspring slot is open.
bool Autopilot::Herd() {
  PlayerController* p = PlayerController::Instance();
  const AllyInfo& info = StaticData::ally_info;
  const double now = wk::Time::Now();
  if (ally_count_at_start_ < 0) {
    ally_count_at_start_ = info.AllyCount();
    child_count_at_start_ = info.ChildCount();
  }
  tamed_ = info.AllyCount() - ally_count_at_start_;
  bred_ = info.ChildCount() - child_count_at_start_;
  herd_most_ = std::max(herd_most_, HerdSize());
  if (!HerdMission() || p->grabing || now < herd_ignored_until_) return false;
  for (const wk::Ref<Timer>& r : timers_)
    if (const Timer* t = r.Get(); t && t->timerActive && t->residualTime > 0) return false;
  if (p->ally_button_shown()) {
    goal_ = "herd: pressing the herd button";
    Stand();
    if (now >= next_herd_tap_) {
      // A press that changes nothing (the button stands for another ally than the one it
      // takes) is given up after a few tries.
      if (++herd_taps_ > 4) {
        herd_taps_ = 0;
        herd_ignored_until_ = now + 30;
        return false;
      }
      Tap("F");
      next_herd_tap_ = now + 1;
    }
    return true;
  }
  const Ally* want = nullptr;
  float want_d = 1e9f;
  const bool breed = info.ChildAllowed();
  const bool tame = info.AllyAllowed();
  const AllyController* roster = AllyController::Instance();
  if (roster && (breed || tame))
    for (const wk::Ref<Ally>& r : roster->allies) {
      const Ally* a = r.Get();
      if (!a || !a->IsActiveAndEnabled()) continue;
      if (a->ally ? !(breed && !a->child_flag) : !tame) continue;
      const float d = Flat(a->transform().position(), pos_);
      if (d < want_d && d < 250) {
        want_d = d;
        want = a;
      }
    }
  if (!want) return false;
  goal_ = std::string(want->ally ? "herd: going to breed with the " : "herd: going to tame the ") +
          want->entity().name();
  WalkTo(want->transform().position(), 1.5f);
  return true;
}

bool Autopilot::EatInReach() const {
  const PlayerController* p = PlayerController::Instance();
  if (wk::Time::Now() < eat_ignored_until_) return false;
  return p && p->eat_button_shown() && p->LinkedCount(InterractableType::Food) > 0;
}

// The eat button eats what came into reach first: by a pond that is the water, however many
// corpses lie beside it. Taps that change nothing are given up for a while.
void Autopilot::TapEat() {
  const double now = wk::Time::Now();
  if (now < next_tap_) return;
  const PlayerController* p = PlayerController::Instance();
  const int food = p ? p->LinkedCount(InterractableType::Food) : 0;
  const int hunger = p && p->stats ? p->stats->GetCurrentValue(StatType::hunger) : 0;
  if (food == eat_food_seen_ && hunger <= eat_hunger_seen_ + 1)
    ++eat_taps_;
  else
    eat_taps_ = 0;
  eat_food_seen_ = food;
  eat_hunger_seen_ = hunger;
  if (eat_taps_ >= 4) {
    eat_taps_ = 0;
    eat_ignored_until_ = now + 20;
    return;
  }
  Tap("E");
  next_tap_ = now + 0.4;
}

NPCBehaviour* Autopilot::InJaws(bool bite) const {
  const PlayerController* p = PlayerController::Instance();
  if (!p) return nullptr;
  for (auto it = p->linked_ojects.rbegin(); it != p->linked_ojects.rend(); ++it) {
    IInterractable* x = it->Get();
    if (!x || x->interractale_type() != InterractableType::Enemy) continue;
    if (auto* n = dynamic_cast<NPCBehaviour*>(it->mb()); n && (!bite || n->HasHealth())) return n;
  }
  return nullptr;
}

bool Autopilot::Protected(const NPCBehaviour* npc) const {
  const TaskController* tc = TaskController::Instance();
  if (!npc || !tc || tc->current_index == 0) return false;
  const TaskAction kind = tc->current_task.action_req;
  const std::string& key = tc->current_task.Key();
  const bool keyed = !npc->task_key.empty() && npc->task_key.front() == key;
  if (kind == TaskAction::Save) return !keyed && !npc->agressive;
  if (kind == TaskAction::Take || kind == TaskAction::TimeGrap || kind == TaskAction::Bring)
    return keyed;
  return false;
}

void Autopilot::Reposition() {
  const double now = wk::Time::Now();
  backing_until_ = now + 0.7;
  backing_turn_ = (int(now) % 2) ? 1.0f : -1.0f;
}

const Autopilot::Seen* Autopilot::Nearest(const std::string& key, bool any_key,
                                          const wk::Vec3* around, float within,
                                          bool must_beat) const {
  const Seen* best = nullptr;
  float best_d = 1e9f;
  for (const Seen& s : seen_) {
    if (!any_key && s.key != key) continue;
    if (around && Flat(s.pos, *around) > within) continue;
    if (!around && s.dist > within) continue;
    if (must_beat && !CanBeat(*s.npc)) continue;
    if (must_beat && Guarded(s)) continue;
    if (s.dist < best_d) {
      best_d = s.dist;
      best = &s;
    }
  }
  return best;
}

// Prey that an animal it cannot beat stands guard over: going for it starts the wrong fight.
bool Autopilot::Guarded(const Seen& prey) const {
  for (const Danger& d : dangers_)
    if (d.npc != prey.npc && Flat(d.pos, prey.pos) < d.radius * 0.8f) return true;
  return false;
}

// The nearest animal that is after the player now; with `unprotected`, the nearest one the
// mission does not need alive or in the jaws (one it does must not hide another behind it).
const Autopilot::Seen* Autopilot::Threat(bool unprotected) const {
  for (const Seen& s : seen_) {
    if (s.dist > 14) break;
    if (s.npc->state == NPCBehaviour::States::Agressive && !(unprotected && Protected(s.npc)))
      return &s;
  }
  return nullptr;
}

void Autopilot::Think() {
  PlayerController* p = PlayerController::Instance();
  TaskController* tc = TaskController::Instance();
  if (!p || !p->stats || !tc) {
    goal_ = "waiting for the game";
    return;
  }
  const double now = wk::Time::Now();
  if (started_at_ < 0) {
    started_at_ = now;
    last_progress_at_ = now;
  }
  if (result_ != Result::Playing) return;
  if (tc->completed) {
    result_ = Result::Won;
    won_at_ = now;
    goal_ = "won";
    wk::Log::Info("autopilot: won at " + std::to_string(int(now)) + " s");
    return;
  }
  PlayerStats& st = *p->stats;
  auto share = [&](StatType t) {
    const int m = st.GetMaxValue(t);
    return m > 0 ? float(st.GetCurrentValue(t)) / float(m) : 1.0f;
  };
  health_now_ = st.GetCurrentValue(StatType::health);
  health_ = share(StatType::health);
  hunger_ = share(StatType::hunger);
  energy_ = share(StatType::energy);

  MainConroller* mc = MainConroller::Instance();
  if (health_now_ < 1 || (mc && Shown(mc->dead_screen.Get()))) {
    if (!was_dead_) {
      was_dead_ = true;
      ++deaths_;
      bool timer_out = false;
      for (const wk::Ref<Timer>& r : timers_)
        if (const Timer* t = r.Get();
            t && t->timerActive && t->residualTime <= 0 && !t->missionComplete)
          timer_out = true;
      if (timer_out)
        Lose("timer");
      else if (hunger_ <= 0)
        Lose("death (starved)");
      else
        Lose(last_cause_.empty() ? "death" : "death (" + last_cause_ + ")");
    }
    return;
  }
  // An advertisement over the game: no thumb gets through, and the game clock may stand. (A
  // death is read before this: the death's own advertisement, or a bite on the body once it has
  // closed, stops the game behind the death screen.)
  if (wk::Input::Covered() || wk::Time::Delta() <= 0) {
    goal_ = "waiting for the advertisement";
    return;
  }
  pos_ = p->position();
  fwd_ = p->transform().forward();
  if (now >= next_census_) {
    Census();
    next_census_ = now + 2;
  }
  if (now >= next_look_) {
    Look();
    next_look_ = now + 0.25;
    if (const Seen* t = Threat()) last_cause_ = t->key;
  }

  if (now < backing_until_) {
    goal_ = "backing out";
    stick_ = {backing_turn_, -1};
    return;
  }
  if (!Survive() && !Herd()) {
    if (tc->current_index == 0)
      FreePlay();
    else
      PlayMission();
  }
  CheckStuck();
  // Each new goal once in the log (a run's log tells what it was about when it went wrong).
  if (goal_ != logged_goal_) {
    logged_goal_ = goal_;
    wk::Log::Info("autopilot: " + goal_ + " at " + std::to_string(int(now)) + " s, (" +
                  std::to_string(int(pos_.x)) + ", " + std::to_string(int(pos_.z)) + "), health " +
                  std::to_string(health_now_));
  }
}

// Bars first: a player who runs out of food or energy dies whatever the mission says. Returns
// true when it took the frame.
bool Autopilot::Survive() {
  PlayerController* p = PlayerController::Instance();
  TaskController* tc = TaskController::Instance();
  const double now = wk::Time::Now();
  const TaskAction kind = tc->current_task.action_req;
  const bool carrying = p->grabing;
  bool timed = false;
  for (const wk::Ref<Timer>& r : timers_)
    if (const Timer* t = r.Get(); t && t->timerActive && t->residualTime > 0) timed = true;

  // Something after the player: fight it when it can be beaten or outruns the player anyway;
  // otherwise run.
  const Seen* threat = Threat(/*unprotected=*/true);  // the mission grabs or spares the others
  // A flight from an animal about as fast as the player goes on until the animal gives up the
  // chase, or until the player, healed meanwhile, can beat it after all.
  if (flight_from_) {
    const Seen* chaser = nullptr;
    for (const Seen& s : seen_)
      if (s.npc == flight_from_) chaser = &s;
    if (!chaser || chaser->npc->state != NPCBehaviour::States::Agressive ||
        chaser->dist > chaser->npc->calm_down_distance + 8 ||
        (chaser == threat && WouldFight(*chaser))) {
      flight_from_ = nullptr;
    } else {
      goal_ = "fleeing a " + chaser->key + " (keeping away)";
      Flee(chaser->pos, CarryBend(*chaser->npc));
      return true;
    }
  }
  if (!threat) fighting_ = nullptr;
  if (const Seen* t = threat) {
    // Barely slower than the player: a flight gains little a second, so once chosen it runs
    // until the animal gives up (see above); the sums weigh it against the fight.
    const bool close_speed = t->npc->dash_speed >= p->base_speed - 1;
    const bool begun = fighting_ == t->npc;
    autopilot::PlayerSide me;
    autopilot::FoeSide foe;
    Sides(*t->npc, me, foe);
    const float turn = std::fabs(autopilot::HeadingError(fwd_, pos_ - t->pos));
    autopilot::Answer answer = autopilot::Choose(me, foe, begun, turn);
    // Another animal it cannot beat beside the fight would take the bites meant for this one.
    if (answer == autopilot::Answer::Fight && !begun && Guarded(*t) &&
        autopilot::FlightLoss(me, foe, turn) >= 0)
      answer = autopilot::Answer::Flee;
    if (answer == autopilot::Answer::Flee) {
      goal_ = "fleeing a " + t->key;
      if (close_speed) flight_from_ = t->npc;
      fighting_ = nullptr;
      Flee(t->pos, CarryBend(*t->npc));
      return true;
    }
    if (!carrying && t->dist < 6) {
      goal_ = "fighting off a " + t->key;
      fighting_ = t->npc;
      Hunt(*t, false);
      return true;
    }
  }
  if (carrying || timed) return false;
  if (kind == TaskAction::Sleep && tc->current_index != 0) return false;  // the mission sleeps

  // Sleep when the energy is low (a bite costs 5).
  if (energy_ < 0.2f) {
    Sleep* best = nullptr;
    float best_d = 1e9f;
    for (const wk::Ref<Sleep>& r : dens_) {
      Sleep* s = r.Get();
      if (!s) continue;
      const float d = Flat(s->transform().position(), pos_);
      if (s->IsActiveAndEnabled() && d < best_d) {
        best_d = d;
        best = s;
      }
    }
    if (best) {
      goal_ = "going to sleep";
      MainConroller* mc = MainConroller::Instance();
      if (mc && Shown(mc->sleepButton.Get())) {
        Stand();
        if (now - sleep_pressed_at_ > 3) {
          Tap("Z");
          sleep_pressed_at_ = now;
        }
      } else {
        WalkTo(best->transform().position(), 1.0f);
      }
      return true;
    }
  }
  // Hungry: the nearest thing to eat, a plant or a beatable animal.
  if (hunger_ < 0.35f) {
    if (EatInReach()) {
      goal_ = "eating";
      Stand();
      TapEat();
      return true;
    }
    Food* best = nullptr;
    float best_d = 1e9f;
    for (const wk::Ref<Food>& r : foods_) {
      Food* f = r.Get();
      if (!f || !f->IsActiveAndEnabled() || !f->enable_to_eat) continue;
      bool feeds = false;
      for (const StatValuePair& v : f->values) feeds |= v.type == StatType::hunger && v.value > 0;
      if (!feeds) continue;
      const float d = Flat(f->transform().position(), pos_);
      if (d < best_d) {
        best_d = d;
        best = f;
      }
    }
    const Seen* prey = Nearest("", true, nullptr, 60, true);
    if (prey && (!best || prey->dist < best_d)) {
      goal_ = "hunting a " + prey->key + " to eat";
      Hunt(*prey, true);
      return true;
    }
    if (best) {
      goal_ = "going to eat";
      WalkTo(best->transform().position(), 1.5f);
      return true;
    }
  }
  return false;
}

void Autopilot::PlayMission() {
  PlayerController* p = PlayerController::Instance();
  TaskController* tc = TaskController::Instance();
  const Task& task = tc->current_task;
  const TaskAction kind = task.action_req;
  const std::string& key = task.Key();
  const bool zone = task.ZoneReq();
  const wk::Vec3 centre = ZoneCentre();
  const float radius = task.radius;
  const double now = wk::Time::Now();
  const std::string kind_name = TaskActionName(kind);

  switch (kind) {
    case TaskAction::Reach:
      goal_ = "Reach: walking to the zone";
      WalkTo(centre, 1.0f);
      return;
    case TaskAction::Bring:
    case TaskAction::Take:
    case TaskAction::TimeGrap: {
      if (p->grabing) {
        if (kind == TaskAction::TimeGrap) {
          goal_ = "TimeGrap: holding";
          Stand();
          return;
        }
        goal_ = kind_name + ": carrying to the zone";
        WalkTo(centre, 1.0f);
        return;
      }
      // Take and TimeGrap want the animal from the zone; Bring any of the kind nearby.
      const wk::Vec3 where = kind == TaskAction::Bring ? pos_ : centre;
      const float within = kind == TaskAction::Bring ? 90.0f : radius + 15;
      const Seen* prey = Nearest(key, key.empty(), &where, within, false);
      if (prey) {
        goal_ = kind_name + ": grabbing a " + prey->key;
        GrabAnimal(*prey);
        return;
      }
      if (kind == TaskAction::Bring) {
        goal_ = "Bring: walking to the zone";
        WalkTo(centre, 1.0f);
        return;
      }
      goal_ = kind_name + ": looking for a " + key;
      if (Flat(pos_, centre) > radius)
        WalkTo(centre, radius * 0.5f);
      else
        Wander(centre, radius);
      return;
    }
    case TaskAction::Sleep: {
      MainConroller* mc = MainConroller::Instance();
      if (mc && Shown(mc->sleepButton.Get())) {
        goal_ = "Sleep: sleeping";
        Stand();
        if (now - sleep_pressed_at_ > 3) {
          Tap("Z");
          sleep_pressed_at_ = now;
        }
        return;
      }
      Sleep* best = nullptr;
      float best_d = 1e9f;
      for (const wk::Ref<Sleep>& r : dens_) {
        Sleep* s = r.Get();
        if (!s) continue;
        const float d = Flat(s->transform().position(), centre);
        if (s->IsActiveAndEnabled() && d < best_d) {
          best_d = d;
          best = s;
        }
      }
      goal_ = "Sleep: walking to the den";
      WalkTo(best ? best->transform().position() : centre, 0.8f);
      return;
    }
    case TaskAction::Grap: {
      // Leading a young one home: fetch it, then walk to its mother no faster than it follows.
      FollwingAnimals* young = nullptr;
      for (const wk::Ref<FollwingAnimals>& r : young_)
        if (FollwingAnimals* f = r.Get(); f && f->IsActiveAndEnabled()) young = f;
      if (!young) {
        goal_ = "Grap: walking to the zone";
        WalkTo(centre, 2.0f);
        return;
      }
      const float d = Flat(young->MyTransform().position(), pos_);
      if (young->TofindMother) {
        goal_ = "Grap: the young is home";
        Stand();
        return;
      }
      if (d > 16) {
        goal_ = "Grap: fetching the young";
        WalkTo(young->MyTransform().position(), 4.0f);
        return;
      }
      if (d > 9) {
        goal_ = "Grap: waiting for the young";
        Stand();
        return;
      }
      goal_ = "Grap: leading the young home";
      WalkTo(centre, 1.0f, 0.8f);
      return;
    }
    case TaskAction::Eat:
    case TaskAction::Kill:
    case TaskAction::Save:
    case TaskAction::KillThemAll: {
      const bool eat = kind == TaskAction::Eat;
      // A corpse to eat within reach comes first.
      if (eat && EatInReach()) {
        goal_ = "Eat: eating";
        Stand();
        TapEat();
        return;
      }
      const bool any = kind == TaskAction::KillThemAll || key.empty();
      // Kills count only inside the zone; an eaten animal of the key counts anywhere.
      const Seen* prey = nullptr;
      if (zone && !eat)
        prey = Nearest(key, any, &centre, std::max(2.0f, radius - 3), true);
      else if (zone)  // an eaten animal of the key counts anywhere, the zone's are meant
        prey = Nearest(key, any, &centre, radius + 20, true);
      if (!prey && (eat || !zone)) prey = Nearest(key, any, nullptr, 400, true);
      if (!prey && !zone) prey = Nearest(key, any, nullptr, 400, false);
      if (prey) {
        goal_ = kind_name + ": hunting a " + prey->key;
        Hunt(*prey, eat);
        return;
      }
      goal_ = kind_name + ": looking for " + (any ? std::string("animals") : "a " + key);
      if (zone && Flat(pos_, centre) > radius * 0.6f)
        WalkTo(centre, radius * 0.3f);
      else
        Wander(zone ? centre : pos_, zone ? radius : 60);
      return;
    }
  }
}

// Free play: keep the bars up, hunt what it can beat for the growth, roam the landmarks.
void Autopilot::FreePlay() {
  if (EatInReach() && hunger_ < 0.9f) {
    goal_ = "free play: eating";
    Stand();
    TapEat();
    return;
  }
  if (energy_ > 0.35f && health_ > 0.5f)
    if (const Seen* prey = Nearest("", true, nullptr, 45, true)) {
      goal_ = "free play: hunting a " + prey->key;
      Hunt(*prey, true);
      return;
    }
  goal_ = "free play: roaming";
  Wander({0, 0, 0}, 200);
}

void Autopilot::Wander(const wk::Vec3& centre, float radius) {
  const double now = wk::Time::Now();
  // Eight points on a circle, visited in turn; a fixed order keeps runs alike.
  static constexpr float kDirs[8][2] = {{1, 0},  {0.7f, 0.7f},   {0, 1},  {-0.7f, 0.7f},
                                        {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}};
  const float r = std::max(4.0f, radius * 0.6f);
  wk::Vec3 target =
      centre + wk::Vec3(kDirs[wander_step_ % 8][0] * r, 0, kDirs[wander_step_ % 8][1] * r);
  target.x = std::clamp(target.x, kMinX + 5, kMaxX - 5);
  target.z = std::clamp(target.z, kMinZ + 5, kMaxZ - 5);
  if (Flat(pos_, target) < 3 || now > wander_switch_at_) {
    ++wander_step_;
    wander_switch_at_ = now + 40;
  }
  WalkTo(target, 2.0f, 0.9f);
}

void Autopilot::Hunt(const Seen& prey, bool eat) {
  (void)eat;
  PlayerController* p = PlayerController::Instance();
  const double now = wk::Time::Now();
  if (prey.dist < kReach && p->LinkedCount(InterractableType::Enemy) > 0) {
    NPCBehaviour* jaws = InJaws(/*bite=*/true);
    // A bite goes to the living animal that came into reach last: not to one the mission needs
    // alive, nor to a big one that would turn on the player.
    if (jaws && jaws != prey.npc && (Protected(jaws) || !CanBeat(*jaws))) {
      goal_ += " (another is in reach)";
      Reposition();
      return;
    }
    // Keep facing it (its bite follows the player's front) and bite on the cooldown.
    const autopilot::Stick s = autopilot::SteerToward(
        autopilot::HeadingError(fwd_, prey.pos - pos_), prey.dist > 2.2f ? 0.5f : 0);
    stick_ = s;
    if (now >= next_tap_) {
      Tap("J");
      next_tap_ = now + BiteEvery();
    }
    return;
  }
  // Toward a fight, no faster than the herd follows, so it arrives with the player.
  const bool herd_behind = prey.dist < 60 && HerdSize() > 0 && HerdLag() > 10;
  WalkTo(prey.pos, 1.5f, herd_behind ? 0.75f : 1.0f);
}

void Autopilot::GrabAnimal(const Seen& prey) {
  PlayerController* p = PlayerController::Instance();
  const double now = wk::Time::Now();
  if (prey.dist < kReach && p->LinkedCount(InterractableType::Enemy) > 0) {
    NPCBehaviour* jaws = InJaws(/*bite=*/false);
    if (jaws && jaws != prey.npc &&
        (jaws->task_key.empty() || jaws->task_key.front() != prey.key)) {
      goal_ += " (another is in reach)";
      Reposition();
      return;
    }
    Stand();
    if (now >= next_tap_) {
      Tap("G");
      next_tap_ = now + 0.6;
    }
    return;
  }
  WalkTo(prey.pos, 1.5f);
}

// How far a flight from `chaser` may bend toward the zone an animal is carried to: the bend that
// still leaves the chaser falling behind (a pursuer runs straight at the player, so the gap grows
// while the player's speed along the line between them beats the chaser's), with some to spare.
// 0 when nothing is carried to a zone, or the chaser is not slower.
float Autopilot::CarryBend(const NPCBehaviour& chaser) const {
  const PlayerController* p = PlayerController::Instance();
  const TaskController* tc = TaskController::Instance();
  if (!p || !tc || !p->grabing || tc->current_index == 0) return 0;
  const TaskAction kind = tc->current_task.action_req;
  if (kind != TaskAction::Bring && kind != TaskAction::Take) return 0;
  if (p->base_speed <= 0 || chaser.dash_speed >= p->base_speed) return 0;
  return 0.75f * std::acos(chaser.dash_speed / p->base_speed);
}

// Straight away from what it flees and from every other animal it cannot beat nearby, turning
// aside where the way is blocked: a route planned around would lose the few metres it has.
// Carrying to a zone, it bends toward the zone by up to `bend` radians: still away from a slower
// chaser, but around it, so the carry ends at the zone instead of at the edge of the world.
void Autopilot::Flee(const wk::Vec3& from, float bend) {
  // Running away is not walking to the goal: the stuck rule's clock starts again after it.
  last_progress_at_ = wk::Time::Now();
  best_goal_ = {1e9f, 0, 1e9f};
  wk::Vec3 away = pos_ - from;
  away.y = 0;
  if (glm::length(away) < 0.01f) away = -fwd_;
  away = glm::normalize(away);
  for (const Danger& d : dangers_) {
    wk::Vec3 off = pos_ - d.pos;
    off.y = 0;
    const float len = glm::length(off);
    if (len > 0.01f && len < d.radius) away += off / len * (1 - len / d.radius);
  }
  // Every other animal running after the player pushes the flight away from it too.
  for (const Seen& s : seen_) {
    if (s.dist > kChasersNear) break;
    if (s.npc->state != NPCBehaviour::States::Agressive || Flat(s.pos, from) < 0.5f) continue;
    wk::Vec3 off = pos_ - s.pos;
    off.y = 0;
    if (s.dist > 0.01f) away += off / s.dist * (1 - s.dist / kChasersNear);
  }
  away.y = 0;
  if (glm::length(away) < 0.01f) away = -fwd_;
  away = glm::normalize(away);
  if (bend > 0) {
    wk::Vec3 to = ZoneCentre() - pos_;
    to.y = 0;
    if (glm::length(to) > 0.01f) {
      to = glm::normalize(to);
      // The signed angle from `away` to the zone, about the up axis (the turn below's sense).
      const float off = std::atan2(away.x * to.z - away.z * to.x, glm::dot(away, to));
      const float r = std::clamp(off, -bend, bend);
      away = wk::Vec3(away.x * std::cos(r) - away.z * std::sin(r), 0,
                      away.x * std::sin(r) + away.z * std::cos(r));
    }
  }
  autopilot::NavGrid* grid = Grid();
  // An animal that turns on whoever comes near, waiting ahead, would join the chase: a way that
  // keeps out of its range comes first.
  auto lurks = [&](const wk::Vec3& at) {
    for (const Seen& s : seen_) {
      if (s.dist > 60) break;
      if (!s.npc->agressive || s.npc->state == NPCBehaviour::States::Agressive) continue;
      if (Flat(s.pos, from) < 0.5f) continue;
      if (Flat(s.pos, at) < std::sqrt(std::max(0.0f, s.npc->distanceAgressive)) + 4) return true;
    }
    return false;
  };
  for (bool keep_out : {true, false})
    for (float turn : {0.0f, 35.0f, -35.0f, 70.0f, -70.0f, 110.0f, -110.0f}) {
      const float r = glm::radians(turn);
      const wk::Vec3 dir(away.x * std::cos(r) + away.z * std::sin(r), 0,
                         -away.x * std::sin(r) + away.z * std::cos(r));
      wk::Vec3 target = pos_ + dir * 12.0f;
      target.x = std::clamp(target.x, kMinX + 5, kMaxX - 5);
      target.z = std::clamp(target.z, kMinZ + 5, kMaxZ - 5);
      if (keep_out && lurks(pos_ + dir * 24.0f)) continue;
      if (!grid->Clear(pos_, target)) continue;
      stick_ = autopilot::SteerToward(autopilot::HeadingError(fwd_, target - pos_), 1);
      drive_sum_ += stick_.y;
      ++drive_frames_;
      return;
    }
  wk::Vec3 target = pos_ + away * 30.0f;
  target.x = std::clamp(target.x, kMinX + 5, kMaxX - 5);
  target.z = std::clamp(target.z, kMinZ + 5, kMaxZ - 5);
  WalkTo(target, 1.0f);
}

// Along the planned route to `target`, steering for the farthest of the next few route points
// that can be walked to in a straight line; straight at the target once it is near and clear.
void Autopilot::WalkTo(const wk::Vec3& target, float arrive, float speed) {
  const double now = wk::Time::Now();
  const float dist = Flat(pos_, target);
  if (dist <= arrive) {
    Stand();
    return;
  }
  // Progress toward the goal, for the stuck rule: a goal not come nearer for a long time.
  if (Flat(target, best_goal_) > 5) {
    best_goal_ = target;
    best_dist_ = dist;
    last_progress_at_ = now;
  } else if (dist < best_dist_ - 2) {
    best_dist_ = dist;
    last_progress_at_ = now;
  }
  autopilot::NavGrid* grid = Grid();
  wk::Vec3 aim = target;
  bool near = dist < 10 && grid->Clear(pos_, target);
  for (const Danger& d : dangers_)
    if (near && Flat(d.pos, target) < d.radius && Flat(d.pos, pos_) > Flat(d.pos, target))
      near = false;  // a straight walk would take it nearer to an animal it cannot beat
  if (!near) {
    if (route_.empty() || Flat(route_goal_, target) > std::max(3.0f, dist * 0.1f) ||
        now >= replan_at_ || route_at_ >= route_.size()) {
      const std::vector<Danger>& dangers = dangers_;
      const autopilot::NavGrid::Extra keep_away = [&dangers, target](float x, float z) {
        float c = 0;
        for (const Danger& d : dangers) {
          const float dx = x - d.pos.x, dz = z - d.pos.z;
          const float r2 = dx * dx + dz * dz;
          // The goal's own ground is not avoided: a zone the animal stands in must be entered.
          if (r2 < d.radius * d.radius && Flat(target, d.pos) > d.radius * 0.5f)
            c += 30 * (1 - std::sqrt(r2) / d.radius);
        }
        return c;
      };
      const autopilot::NavGrid::Extra extra =
          dangers_.empty() ? autopilot::NavGrid::Extra() : keep_away;
      route_ = grid->Route(pos_, target, 120000, extra);
      for (float climb : {0.95f}) {
        if (!route_.empty()) break;
        grid->set_climb(climb);
        route_ = grid->Route(pos_, target, 120000, extra);
        grid->set_climb(autopilot::NavGrid::kClimbPerMetre);
      }
      route_at_ = 0;
      route_goal_ = target;
      replan_at_ = now + (dangers_.empty() ? 6 : 1.5);
    }
    // Route points passed or reached are done.
    while (route_at_ + 1 < route_.size() && Flat(pos_, route_[route_at_]) < kCell * 1.2f)
      ++route_at_;
    if (!route_.empty()) {
      size_t pick = route_at_;
      for (size_t i = route_at_; i < std::min(route_.size(), route_at_ + 12); ++i)
        if (grid->Clear(pos_, route_[i])) pick = i;
      aim = route_[pick];
    }
  }
  const float err = autopilot::HeadingError(fwd_, aim - pos_);
  stick_ = autopilot::SteerToward(err, speed);
  drive_sum_ += stick_.y;
  ++drive_frames_;
}

// Driving forward a good while without getting anywhere is being stuck: the cell ahead is
// marked as blocked, the player backs off turning, and the route is planned again.
void Autopilot::CheckStuck() {
  const double now = wk::Time::Now();
  if (now < stuck_check_at_) return;
  const float driven = drive_frames_ > 0 ? drive_sum_ / float(drive_frames_) : 0;
  const float moved = Flat(pos_, stuck_from_);
  const bool first = stuck_check_at_ == 0;
  stuck_check_at_ = now + 1.5;
  stuck_from_ = pos_;
  drive_sum_ = 0;
  drive_frames_ = 0;
  if (first) return;
  PlayerController* p = PlayerController::Instance();
  const float expected = driven * (p ? p->base_speed : 6) * 1.5f;
  if (driven > 0.5f && moved < expected * 0.2f) {
    ++stuck_events_;
    ++stuck_here_;
    autopilot::NavGrid* grid = Grid();
    grid->Block(pos_ + fwd_ * kCell);
    grid->Block(pos_ + fwd_ * (kCell * 0.6f));
    backing_until_ = now + 0.8;
    backing_turn_ = (stuck_here_ % 2) ? 1.0f : -1.0f;
    route_.clear();
    const autopilot::CellLook ahead = ProbeCell(pos_.x + fwd_.x * kCell, pos_.z + fwd_.z * kCell);
    wk::Log::Info("autopilot: stuck at (" + std::to_string(int(pos_.x)) + ", " +
                  std::to_string(int(pos_.z)) + ") y " + std::to_string(pos_.y) +
                  ", ground ahead " + std::to_string(ahead.height) +
                  (ahead.blocked ? " blocked" : "") + ", routing around");
  } else if (moved > 3) {
    stuck_here_ = 0;
  }
  // A goal it has not come nearer to for three minutes of walking is out of reach.
  if (now - last_progress_at_ > 180 && driven > 0.3f) Lose("stuck");
}

nlohmann::json Autopilot::Report() const {
  nlohmann::json j;
  j["goal"] = goal_;
  j["stuck_events"] = stuck_events_;
  j["deaths"] = deaths_;
  j["result"] = result_ == Result::Won ? "won" : result_ == Result::Lost ? "lost" : "playing";
  j["reason"] = reason_.empty() ? nlohmann::json() : nlohmann::json(reason_);
  j["won_at"] = won_at_ >= 0 ? nlohmann::json(won_at_) : nlohmann::json();
  j["tamed"] = tamed_;
  j["bred"] = bred_;
  j["herd"] = herd_most_;
  return j;
}
