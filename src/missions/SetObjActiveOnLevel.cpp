/*
 * Keeps one child set per level and, at Awake, leaves only the current level's set active. The
 * position in setActiveObj is the level number, and also the index of the mission in the mission
 * controller's list; every method here relies on that match. The authoring commands build it:
 * InstatuateSetActiveObj makes empty numbered sets, SetReach fills those of Reach missions with
 * figures, and InitSetActiveObj rebuilds the list from children numbered in their names.
 */
#include "missions/SetObjActiveOnLevel.h"

#include <cctype>
#include <map>

#include "animals/NPCBehaviour.h"
#include "animals/NPCDance.h"
#include "core/MainConroller.h"
#include "core/MonoPull.h"
#include "core/StaticData.h"
#include "missions/TaskController.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/World.h"

namespace {
// snprintf cuts the text off at the buffer's size, so huge coordinates shorten the log line and
// cannot overrun it.
std::string Vec3Text(const wk::Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

// The mission list the authoring commands work from: the main controller's mission controller,
// else any mission controller of the scene (switched on or not: the tool never switches a scene
// on).
TaskController* FindTaskController() {
  wk::World& w = wk::World::Current();
  for (MainConroller* mc : w.FindObjectsOfType<MainConroller>(true))
    if (TaskController* tc = mc->task_controller.Get()) return tc;
  auto all = w.FindObjectsOfType<TaskController>(true);
  return all.empty() ? nullptr : all.front();
}

// Same order of search as for the mission controller: the pool wired to a main controller first,
// then any pool in the scene, else null.
MonoPull* FindPool() {
  wk::World& w = wk::World::Current();
  for (MainConroller* mc : w.FindObjectsOfType<MainConroller>(true))
    if (MonoPull* p = mc->pull.Get()) return p;
  auto all = w.FindObjectsOfType<MonoPull>(true);
  return all.empty() ? nullptr : all.front();
}
}  // namespace

void SetObjActiveOnLevel::Describe(wk::TypeBuilder<SetObjActiveOnLevel>& t) {
  t.Field("setActiveObj", &SetObjActiveOnLevel::setActiveObj)
      .Method("Init", &SetObjActiveOnLevel::Init)
      .Method("Sort", &SetObjActiveOnLevel::Sort)
      .Method("InitSetActiveObj", &SetObjActiveOnLevel::InitSetActiveObj)
      .Method("InstatuateSetActiveObj", &SetObjActiveOnLevel::InstatuateSetActiveObj)
      .Method("SetReach", &SetObjActiveOnLevel::SetReach)
      .Method("DestroyOldMission", &SetObjActiveOnLevel::DestroyOldMission);
}

void SetObjActiveOnLevel::Awake() {
  Init();
}

// Switches every set off before it looks at the level, so a level outside the list leaves none
// active. A missing set is logged and the others are still handled.
void SetObjActiveOnLevel::Init() {
  for (size_t i = 0; i < setActiveObj.size(); ++i) {
    if (wk::Entity* e = setActiveObj[i].Get())
      e->SetActive(false);
    else
      wk::Log::Error("SetObjActiveOnLevel: the level set " + std::to_string(i) + " of \"" +
                     entity().name() + "\" is missing");
  }
  const int level = StaticData::MissionLevel;
  if (level < 0 || size_t(level) >= setActiveObj.size()) {
    wk::Log::Error("SetObjActiveOnLevel: no level set for level " + std::to_string(level) + " (\"" +
                   entity().name() + "\" has " + std::to_string(setActiveObj.size()) + ")");
    return;
  }
  if (wk::Entity* e = setActiveObj[size_t(level)].Get()) e->SetActive(true);
}

// Derives the radius from the last active dancer of the level's set: speed 3 and rotation_speed
// 1.5 give 3 / 1.5 * 2 = 4. With fewer than two active dancers, or a rotation_speed of 0 that
// would divide by zero, it is 5.
float SetObjActiveOnLevel::GetRadius() const {
  const int level = StaticData::MissionLevel;
  wk::Entity* set = level >= 0 && size_t(level) < setActiveObj.size()
                        ? setActiveObj[size_t(level)].Get()
                        : nullptr;
  std::vector<NPCDance*> dancers;
  if (set)
    for (NPCDance* d : set->GetComponentsInChildren<NPCDance>())
      if (d->IsActiveAndEnabled()) dancers.push_back(d);
  if (dancers.size() < 2) return 5;
  const NPCDance* last = dancers.back();
  return last->rotation_speed != 0 ? last->speed / last->rotation_speed * 2 : 5;
}

// Returns the first unbroken run of digits as text, leading zeros included: "Camp 07 b2" gives
// "07". A name without digits gives an empty text.
std::string SetObjActiveOnLevel::FirstNumberText(const std::string& name) {
  // isdigit is undefined for negative values, which a plain char can hold in a non-ASCII name;
  // hence the cast.
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  size_t j = i;
  while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
  return name.substr(i, j - i);
}

std::optional<int> SetObjActiveOnLevel::FirstNumber(const std::string& name) {
  const std::string digits = FirstNumberText(name);
  // Nine digits are at most 999999999, which fits a 32-bit int; with ten, stoi could throw.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  return std::stoi(digits);
}

// Works in two passes: the first reads all numbers and stops on a nameless or double one before
// any child has moved, the second reorders.
void SetObjActiveOnLevel::Sort() {
  std::map<int, wk::Entity*> by_number;
  for (int i = 0; i < entity().child_count(); ++i) {
    wk::Entity* c = entity().child(i);
    const std::optional<int> n = FirstNumber(c->name());
    if (!n) {
      wk::Log::Error("Sort: \"" + c->name() + "\" has no number in its name");
      return;
    }
    // A failed emplace leaves the first entry in place, so the message can name both children.
    if (!by_number.emplace(*n, c).second) {
      wk::Log::Error("Sort: two level sets are numbered " + std::to_string(*n) + " (\"" +
                     by_number[*n]->name() + "\" and \"" + c->name() + "\")");
      return;
    }
  }
  // Runs from the highest number down, moving each set to the front: with three children, 2, then
  // 1, then 0 go to index 0, which leaves 0, 1, 2. A gap is noticed only when its number comes up,
  // after the higher ones have moved.
  for (int n = entity().child_count() - 1; n >= 0; --n) {
    auto it = by_number.find(n);
    if (it == by_number.end()) {
      wk::Log::Error("Sort: no level set is numbered " + std::to_string(n) +
                     "; the numbers must run from 0 without gaps");
      return;
    }
    it->second->set_sibling_index(0);
  }
}

void SetObjActiveOnLevel::InitSetActiveObj() {
  // Must come first: the list below takes the children in sibling order, and that order becomes
  // the level number.
  Sort();
  setActiveObj.clear();
  for (int i = 0; i < entity().child_count(); ++i) setActiveObj.emplace_back(entity().child(i));
}

// The removal has to be immediate: the loop ends only because child_count shrinks with each call.
void SetObjActiveOnLevel::DestroyOldMission() {
  while (entity().child_count() > 0) wk::World::Current().DestroyImmediate(entity().child(0));
}

// Replaces all children with one empty set per mission. The old ones are gone even if no mission
// controller is found, and the list is then emptied so that it holds no references to them.
void SetObjActiveOnLevel::InstatuateSetActiveObj() {
  DestroyOldMission();
  TaskController* tc = FindTaskController();
  if (!tc) {
    wk::Log::Error("InstatuateSetActiveObj: the scene has no mission controller");
    setActiveObj.clear();
    return;
  }
  setActiveObj.assign(tc->tasks.size(), wk::EntityRef());
  for (size_t i = 0; i < tc->tasks.size(); ++i) {
    // The index in the name, as in " (12)", is what Sort later reads back as 12.
    wk::Entity* set = wk::World::Current().CreateEntity(" (" + std::to_string(i) + ")", &entity());
    setActiveObj[i] = set;
  }
}

// Refills the set of every Reach mission with still copies of the animal its key names. Missions
// of other kinds are left untouched, and one without a set is logged and skipped, so the sets must
// exist beforehand.
void SetObjActiveOnLevel::SetReach() {
  MonoPull* pool = FindPool();
  TaskController* tc = FindTaskController();
  if (!pool || !tc) {
    wk::Log::Error("SetReach: the scene needs an object pool and a mission controller");
    return;
  }
  pool->InitForEditor();
  wk::World& w = wk::World::Current();
  for (size_t i = 0; i < tc->tasks.size(); ++i) {
    const Task& task = tc->tasks[i];
    if (task.action_req != TaskAction::Reach) continue;
    if (i >= setActiveObj.size() || !setActiveObj[i]) {
      wk::Log::Error("SetReach: no level set for mission " + std::to_string(i));
      continue;
    }
    wk::Entity* set = setActiveObj[i].Get();
    set->SetActive(true);
    // The index stays ahead of the kind's name, so it remains the first number Sort finds.
    set->set_name(" (" + std::to_string(i) + ") " + TaskActionName(task.action_req));
    // The previous children are noted before any copy is added and destroyed at the end, so that
    // run replaces the figures instead of piling them up. A mission with an empty key just loses
    // its old ones.
    std::vector<wk::Entity*> old;
    for (int c = 0; c < set->child_count(); ++c) old.push_back(set->child(c));

    const std::string& key = task.Key();
    if (!key.empty()) {
      // A mission without a point starts its row at the world's origin.
      wk::Vec3 at = task.point ? task.point->transform().position() : wk::Vec3(0);
      const int count = task.TotalReq();
      for (int b = 0; b < count; ++b) {
        wk::Entity* tmpl = pool->Get(key);
        // Without a template for the key no further copy can succeed, so this mission's loop ends;
        // the next mission goes on.
        if (!tmpl) break;
        wk::Entity* copy = w.Instantiate(*tmpl, set, true);
        copy->SetActive(true);
        copy->set_name(key + " (" + std::to_string(b + 1) + ") M:(" + std::to_string(i) + ")");
        // Each figure lands within 3 units of a centre 3 further along x than the figure before.
        // From x 0, z 0 the first centre is x 3; a random (0.5, -0.5) puts the figure at x 4.5, z
        // -1.5, and the next centre is x 7.5, z -1.5.
        at.x += 3;
        wk::Log::Info("[" + copy->name() + "] = " + Vec3Text(at));
        const wk::Vec2 u = wk::Random::InsideUnitCircle();
        copy->transform().set_position(at + wk::Vec3(3 * u.x, 0, 3 * u.y));
        // Alternate figures face opposite sides: copies 0, 2, 4 draw from the range 270 to 359,
        // copies 1, 3, 5 from 90 to 180.
        const int angle = (b % 2 == 1) ? wk::Random::Range(90, 180) : wk::Random::Range(270, 359);
        wk::Log::Info(std::to_string(angle));
        copy->transform().set_euler_angles(wk::Vec3(0, float(angle), 0));
        // A still figure: no behaviour, nothing to interact with, no health bar.
        if (NPCBehaviour* npc = copy->GetComponent<NPCBehaviour>()) w.DestroyImmediate(npc);
        // Only direct children are looked at, and from the last to the first, since destroying one
        // shifts the indices of those behind it.
        for (const char* part : {"InteractableTrigger", "Health", "SpawnLock"})
          for (int c = copy->child_count() - 1; c >= 0; --c)
            if (copy->child(c)->name() == part) w.DestroyImmediate(copy->child(c));
        at = copy->transform().position();
      }
    }
    for (wk::Entity* e : old) w.DestroyImmediate(e);
  }
}
