#pragma once
// A player made of code: each frame it looks at what a player sees (the mission box's kind and
// key, the mission zone the arrow points at, the bars, the animals and food around) and answers
// with what a thumb can do: the stick's two axes and a tap of an action key (attack J, eat E,
// grab/drop G, sleep Z, tame/breed F), fed to the input layer exactly as a keyboard would. It
// never moves the player, never touches a stat and calls nothing a button does not call.
//
// Installed only for runs asked to play themselves (--autopilot); a game without it never pays
// for it.
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "autopilot/FightOdds.h"
#include "autopilot/NavGrid.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"
#include "platform/scene/World.h"

class Ally;
class Food;
class FollwingAnimals;
class NPCBehaviour;
class PlayerController;
class Sleep;
class TaskController;
class Timer;

class Autopilot : public wk::Service {
 public:
  Autopilot();
  ~Autopilot() override;
  static Autopilot* Get();

  void BeginFrame() override;
  void SceneLoaded(wk::Scene&) override;
  void SceneUnloading(wk::Scene&) override;

  // Won, or lost for good (dead, stuck): a headless run can stop here.
  bool finished() const { return result_ != Result::Playing; }
  bool won() const { return result_ == Result::Won; }
  const std::string& goal() const { return goal_; }
  int stuck_events() const { return stuck_events_; }
  nlohmann::json Report() const;
  // Writes every change of the stick and every key tap to `path` as lines of a script ("t axis
  // Vertical 1", "t key J", times from the run's first frame), so a scripted run with the same
  // start plays the very same game without the autopilot. Logs an error when the file cannot be
  // written.
  void Record(const std::string& path);

 private:
  enum class Result { Playing, Won, Lost };
  struct Seen {
    NPCBehaviour* npc = nullptr;
    wk::Vec3 pos;
    float dist = 0;
    std::string key;
  };

  void Think();
  void Look();
  // The goals; each leaves a stick and maybe a key for this frame.
  bool Survive();
  // Taming and breeding where the mission wants a herd (and in free play): the herd button when
  // it is up, else a walk to the ally it would tame or breed with.
  bool Herd();
  bool HerdMission() const;
  // What the tamed allies near `at` strike per second between them: they join every fight.
  float HerdDps(const wk::Vec3& at) const;
  // The tamed allies, young ones included, and how far behind they are on average.
  int HerdSize() const;
  float HerdLag() const;
  void PlayMission();
  void FreePlay();
  void WalkTo(const wk::Vec3& target, float arrive, float speed = 1);
  void Hunt(const Seen& prey, bool eat);
  void GrabAnimal(const Seen& prey);
  void Flee(const wk::Vec3& from, float bend = 0);
  float CarryBend(const NPCBehaviour& chaser) const;
  void Tap(const char* key);
  void Stand() { stick_ = {}; }
  void Wander(const wk::Vec3& centre, float radius);

  // `caution` weighs the bites it would take: above 1 for a fight not begun yet that cannot be
  // left once begun.
  bool CanBeat(const NPCBehaviour& npc, float caution = 1) const;
  void Sides(const NPCBehaviour& npc, autopilot::PlayerSide& me, autopilot::FoeSide& foe) const;
  // Seconds between the player's bites.
  double BiteEvery() const;
  // The animal a grab would reach now: the last one that came into the player's reach; with
  // `bite`, the one a bite would reach: the last living one.
  NPCBehaviour* InJaws(bool bite) const;
  // Something to eat is in reach and the eat button is up.
  bool EatInReach() const;
  void TapEat();
  // An animal the mission needs alive (the ones to save, the one to carry).
  bool Protected(const NPCBehaviour* npc) const;
  // Backs off a few steps, so the animal wanted comes into reach last.
  void Reposition();
  bool PlayerInZone() const;
  wk::Vec3 ZoneCentre() const;
  const Seen* Nearest(const std::string& key, bool any_key, const wk::Vec3* around, float within,
                      bool must_beat) const;
  const Seen* Threat(bool unprotected = false) const;
  bool Guarded(const Seen& prey) const;
  bool WouldFight(const Seen& s) const;
  bool Fighting(const Seen& prey);
  void CheckStuck();
  void Lose(std::string reason);

  autopilot::NavGrid* Grid();

  Result result_ = Result::Playing;
  std::string reason_;
  std::string goal_ = "waiting";
  std::string logged_goal_;
  int stuck_events_ = 0;
  int deaths_ = 0;
  int kills_seen_ = 0;
  double won_at_ = -1;
  double started_at_ = -1;

  // Output of this frame.
  autopilot::Stick stick_;
  const char* key_ = nullptr;
  std::unique_ptr<std::ofstream> record_;
  double record_start_ = -1;
  autopilot::Stick recorded_;
  std::vector<std::string> keys_down_;
  double next_tap_ = 0;

  // Perception.
  std::vector<Seen> seen_;
  // What the scene holds, looked for every couple of seconds: a walk over every entity is far
  // too dear for every frame.
  void Census();
  std::vector<wk::Ref<NPCBehaviour>> animals_;
  std::vector<wk::Ref<Timer>> timers_;
  std::vector<wk::Ref<Sleep>> dens_;
  std::vector<wk::Ref<Food>> foods_;
  std::vector<wk::Ref<FollwingAnimals>> young_;
  std::vector<wk::Ref<Ally>> allies_;
  double next_census_ = 0;
  // Animals it cannot beat, with how near it may come: an aggressive one starts a fight at its
  // own distance, any other only when bumped into or bitten.
  struct Danger {
    wk::Vec3 pos;
    float radius = 0;
    const NPCBehaviour* npc = nullptr;
  };
  std::vector<Danger> dangers_;
  // An animal about as fast as the player that it runs from: it keeps running until the animal is
  // well past its calm-down distance, for a turn back to fight costs the bites that kill.
  const NPCBehaviour* flight_from_ = nullptr;
  // The one it fights now (compared only, never dereferenced).
  const NPCBehaviour* fighting_ = nullptr;
  double next_look_ = 0;
  wk::Vec3 pos_{0, 0, 0};
  wk::Vec3 fwd_{0, 0, 1};
  float health_ = 1, hunger_ = 1, energy_ = 1;  // shares of the bars
  int health_now_ = 0;
  bool was_dead_ = false;

  // Walking.
  std::unique_ptr<autopilot::NavGrid> grid_;
  std::vector<wk::Vec3> route_;
  size_t route_at_ = 0;
  wk::Vec3 route_goal_{1e9f, 0, 1e9f};
  double replan_at_ = 0;
  double stuck_check_at_ = 0;
  wk::Vec3 stuck_from_{0, 0, 0};
  float drive_sum_ = 0;
  int drive_frames_ = 0;
  double backing_until_ = -1;
  float backing_turn_ = 1;
  int stuck_here_ = 0;
  double last_progress_at_ = 0;
  float best_dist_ = 1e9f;
  wk::Vec3 best_goal_{1e9f, 0, 1e9f};

  // Missions.
  double sleep_pressed_at_ = -100;
  double eat_ignored_until_ = -1;
  int eat_taps_ = 0;
  int eat_food_seen_ = -1;
  int eat_hunger_seen_ = -1;
  double wander_switch_at_ = 0;
  int wander_step_ = 0;
  std::string last_cause_;

  // The herd.
  int ally_count_at_start_ = -1;
  int child_count_at_start_ = -1;
  int tamed_ = 0;
  int bred_ = 0;
  int herd_most_ = 0;
  double next_herd_tap_ = 0;
  int herd_taps_ = 0;
  double herd_ignored_until_ = -1;
};
