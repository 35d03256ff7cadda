/*
 * Runs one mission at a time on a working copy of its list entry. SetTask installs it and sets up
 * the zone; after that, events from the animals and the player reach the counting handlers, which
 * lower the value in the key record and call Progress to refresh the box and raise OnComplete at
 * zero. Reach, Bring and Take are won by entering the zone instead, and Sleep through
 * CompleteMission. The handlers share correct_zone, which the trigger callbacks set and every move
 * of the target place by a grab or drop clears. Two named routines run beside them, one following
 * the target and one counting held minutes.
 */
#include "missions/TaskController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/PopupInfo.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerController.h"

namespace {
bool ListsKey(const NPCBehaviour* npc, const std::string& key) {
  return npc && std::find(npc->task_key.begin(), npc->task_key.end(), key) != npc->task_key.end();
}

// The tolerance is relative: around 100 the values may differ by just under 0.0001. The tiny floor
// lets two zeros pass the strict comparison.
bool ApproxEqual(float a, float b) {
  return std::fabs(a - b) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)),
                                     8 * std::numeric_limits<float>::denorm_min());
}
}  // namespace

void TaskController::Describe(wk::TypeBuilder<TaskController>& t) {
  t.Field("tasks", &TaskController::tasks)
      .Field("task_box", &TaskController::task_box)
      .Field("arrow", &TaskController::arrow)
      .Field("timerText", &TaskController::timerText)
      .Method("Progress", &TaskController::Progress)
      .Method("CompleteMission", &TaskController::CompleteMission)
      .Method("Sleep", &TaskController::Sleep)
      .Method("StopCr", &TaskController::StopCr)
      .Method("TelepotFromMissionTarget", &TaskController::TelepotFromMissionTarget)
      .Method("SetTask", &TaskController::SetTask);
}

void TaskController::Awake() {
  instance = this;
}

wk::SphereCollider* TaskController::Zone() const {
  return GetComponent<wk::SphereCollider>();
}

// The main controller's references come first and the static instances are the fallback. If either
// object is missing, its events are simply not subscribed and the missions counted by them do not
// advance.
void TaskController::Init() {
  MainConroller* mc = MainConroller::Instance();
  BC = mc && mc->spawn_controller ? mc->spawn_controller.Get() : BotController::Instance();
  player_ = mc && mc->player ? mc->player.Get() : PlayerController::Instance();
  if (BotController* bc = BC.Get()) {
    bc->OnDeath.Subscribe(this, [this](NPCBehaviour* npc) { OnAnimalDeath(npc); });
    bc->OnEated.Subscribe(this, [this](NPCBehaviour* npc) { OnAnimalEated(npc); });
  }
  if (PlayerController* p = player_.Get()) {
    p->OnTimeGrap.Subscribe(this, [this](NPCBehaviour* npc) { OnTimeGrap(npc); });
    p->OnGrap.Subscribe(this, [this](NPCBehaviour* npc) { OnGrap(npc); });
    p->OnDrop.Subscribe(this, [this](NPCBehaviour* npc) { OnDrop(npc); });
  }
}

void TaskController::SetTask(int ID) {
  // The routine of the previous mission must not go on moving the zone, even when the new index
  // turns out to be invalid.
  StopRoutine("cr_FollowDestination");
  follow_pending_ = false;
  if (ID < 0 || ID >= int(tasks.size())) {
    wk::Log::Error("TaskController: no mission at index " + std::to_string(ID) + " (the list has " +
                   std::to_string(tasks.size()) + ")");
    return;
  }
  current_task = tasks[size_t(ID)];
  current_index = ID;
  // Kept apart from the key record because the record's value is what gets counted down.
  total_req = current_task.TotalReq();
  MissionBox* box = task_box.Get();
  if (box) box->SetText(current_task.description);
  const TaskAction kind = current_task.action_req;
  // Progress also raises OnComplete on a count of 0, so a mission that passes here needs a count
  // above 0 to stay open. Reach and Bring do not use the count to win.
  if (ID != 0 && kind != TaskAction::Reach && kind != TaskAction::Bring)
    Progress();
  else if (box)
    box->HideProgress();

  if (!current_task.point)
    if (BotController* bc = BC.Get())
      if (NPCBehaviour* npc = bc->Spawn(current_task.Key())) npc->dontDestroy = true;

  // A mission without a zone has no trigger in the world at all.
  if (wk::SphereCollider* z = Zone()) z->set_enabled(current_task.ZoneReq());
  if (current_task.ZoneReq()) {
    if (wk::SphereCollider* z = Zone()) z->radius = current_task.radius;
    MoveZoneTo(current_task.point);
    // The main controller installs the mission while the scene is still being switched on; the
    // routine then starts as soon as this component is.
    if (IsActiveAndEnabled())
      StartRoutine("cr_FollowDestination", cr_FollowDestination());
    else
      follow_pending_ = true;
    if (wk::Entity* a = arrow.Get()) a->SetActive(true);
  }

  MainConroller* mc = MainConroller::Instance();
  if (PopupInfo* popup = mc ? mc->popup.Get() : nullptr) popup->Show(current_task.description);
}

// Callers lower the count first. With total_req 5 and 2 left, the box shows 3 of 5. Only exactly 0
// wins, so a handler must never step past it.
void TaskController::Progress() {
  const int v = current_task.TotalReq();
  if (MissionBox* box = task_box.Get()) box->SetProgress(total_req - v, total_req);
  if (v == 0 && OnComplete.HasSubscribers()) OnComplete.Raise();
}

// The reward is added as experience after the subscribers have run.
void TaskController::CompleteMission() {
  if (!OnComplete.HasSubscribers())
    wk::Log::Error("TaskController: a mission was completed with nobody listening to OnComplete");
  OnComplete.Raise();
  StaticData::AddExp(current_task.reward);
}

// Example with a zone and a count of 2: a kill outside lowers it to 1 without touching the box, a
// second one outside is held back and may bring a replacement, and a kill inside then reaches 0
// and wins.
void TaskController::OnAnimalDeath(NPCBehaviour* npc) {
  if (!npc) return;
  const TaskAction kind = current_task.action_req;
  Task::TaskKeyValuePair* kv = current_task.task_key_value.get();
  if (!kv) return;
  // Without a zone every place counts as inside.
  const bool inside = !current_task.ZoneReq() || correct_zone;
  bool held_back = false;
  auto count_one = [&] {
    if (kv->value <= 0) return;
    // A kill away from the zone counts down, but the last unit waits for a kill inside it: taken
    // away from it, the count would stand at nothing left with the mission never complete.
    if (!inside && kv->value == 1) {
      held_back = true;
      return;
    }
    --kv->value;
    if (inside) {
      npc->dontDestroy = false;
      Progress();
    }
  };
  if (kind == TaskAction::Kill || kind == TaskAction::Save) {
    // An animal listing the key twice counts twice.
    for (const std::string& k : npc->task_key)
      if (k == kv->task_key) count_one();
    // The one still wanted died away from the zone.
    if (held_back) KeepTargetInZone(npc);
  } else if (kind == TaskAction::KillThemAll) {
    // No key is compared here, so the death of any animal counts.
    count_one();
  } else if ((kind == TaskAction::Take || kind == TaskAction::TimeGrap) &&
             ListsKey(npc, kv->task_key)) {
    // These are won by a grab, and a dead animal cannot be grabbed.
    KeepTargetInZone(npc);
  }
}

// The dead animal is passed in so that the search skips it whatever its own state says. Requiring
// a zone also guarantees that the point read below exists.
void TaskController::KeepTargetInZone(const NPCBehaviour* dead) {
  BotController* bc = BC.Get();
  const std::string& key = current_task.Key();
  if (!bc || key.empty() || !current_task.ZoneReq()) return;
  // Where the mission's animals are: the point (a Take zone moves away from it with the grab).
  const wk::Vec3 centre = current_task.point->transform().position();
  for (const NPCBehaviour* other : wk::FindObjectsOfType<NPCBehaviour>())
    if (other != dead && !other->Dead() && ListsKey(other, key) &&
        glm::length(other->transform().position() - centre) <= current_task.radius)
      return;
  NPCBehaviour* npc = bc->Spawn(key);
  if (!npc) return;
  npc->dontDestroy = true;
  npc->transform().set_position(centre);
  // Lifted by the vertical half-size of its bounds, as the point itself marks the position it was
  // just given.
  npc->y(npc->y() + npc->bounds().extents.y);
}

// With a zone, a meal counts if the player is inside, whatever the animal, or if the animal
// carries the mission key, wherever the player is. While units remain, the point passes to another
// animal with the key, and the follow routine takes the zone there on its next pass.
void TaskController::OnAnimalEated(NPCBehaviour* npc) {
  if (current_task.action_req != TaskAction::Eat) return;
  Task::TaskKeyValuePair* kv = current_task.task_key_value.get();
  if (!kv || kv->value < 1) return;
  const bool counts = !current_task.ZoneReq() || correct_zone || ListsKey(npc, kv->task_key);
  if (!counts) return;
  --kv->value;
  if (kv->value >= 1)
    if (BotController* bc = BC.Get())
      if (NPCBehaviour* next = bc->FindWithKey(kv->task_key))
        current_task.point = wk::EntityRef(&next->entity());
  Progress();
}

// Food is not matched against the key, so with a zone only the player's being inside decides.
void TaskController::ItemEated(Food*) {
  if (current_task.action_req != TaskAction::Eat) return;
  Task::TaskKeyValuePair* kv = current_task.task_key_value.get();
  if (!kv || kv->value <= 0) return;
  if (current_task.ZoneReq() && !correct_zone) return;
  --kv->value;
  Progress();
}

void TaskController::OnTimeGrap(NPCBehaviour*) {
  if (current_task.action_req != TaskAction::TimeGrap) return;
  wk::Log::Info("Зашеллллл");
  isTimer = true;
  if (wk::Text* t = timerText.Get()) t->entity().SetActive(true);
  const int count = current_task.TotalReq();
  // A second grab must not leave two countdowns running, each taking a unit every minute. The new
  // one starts from the minutes still required: after 1 of 3 has been counted, it runs for 2.
  StopRoutine("CheckCountTime");
  StartRoutine("CheckCountTime", CheckCountTime(count));
  timer = float(count) * 60.0f;
}

void TaskController::OnGrap(NPCBehaviour* npc) {
  if (current_task.action_req != TaskAction::Take) return;
  const std::string& key = current_task.Key();
  if (key.empty() || !ListsKey(npc, key)) return;
  // Left running, the follow routine would pull the zone back to the animal's point within a
  // second.
  StopRoutine("cr_FollowDestination");
  MoveZoneTo(current_task.takePoint);
  // The player has to enter the zone at its new place.
  correct_zone = false;
}

// Undoes the move made by OnGrap: the zone returns to the point, where entering it does not win
// until the animal is grabbed again.
void TaskController::OnDrop(NPCBehaviour* npc) {
  if (current_task.action_req != TaskAction::Take) return;
  const std::string& key = current_task.Key();
  if (key.empty() || !ListsKey(npc, key)) return;
  MoveZoneTo(current_task.point);
  correct_zone = false;
}

// This routine, not the clock shown by Update, wins the mission: each full 60 seconds takes one
// unit and Progress raises OnComplete at the last.
wk::Routine TaskController::CheckCountTime(int time) {
  while (time > 0) {
    co_await wk::WaitSeconds(60);
    if (Task::TaskKeyValuePair* kv = current_task.task_key_value.get()) --kv->value;
    Progress();
    --time;
  }
}

void TaskController::OnEnable() {
  if (!follow_pending_) return;
  // Cleared before starting, so that enabling the component again later does not start the routine
  // twice.
  follow_pending_ = false;
  StartRoutine("cr_FollowDestination", cr_FollowDestination());
}

// Stopping drops the unfinished minute, while full minutes already taken off the count stay
// counted.
void TaskController::StopCr() {
  isTimer = false;
  if (wk::Text* t = timerText.Get()) t->entity().SetActive(false);
  StopRoutine("CheckCountTime");
  wk::Log::Info("Stooop");
}

void TaskController::Sleep() {
  if (current_task.action_req == TaskAction::Sleep) CompleteMission();
}

void TaskController::OnTriggerEnter(wk::Collider& other) {
  if (other.entity().tag() != "Player") return;
  wk::Log::Info("ENTER PLAYER");
  correct_zone = true;
  const TaskAction kind = current_task.action_req;
  const bool done = kind == TaskAction::Reach || kind == TaskAction::Bring ||
                    (kind == TaskAction::Take && TaskPointMathes());
  // Left and entered again before the win screen stops the game, the zone would win the mission
  // once more (the achievements would count two won missions).
  if (done && !completed && OnComplete.HasSubscribers()) OnComplete.Raise();
}

void TaskController::OnTriggerExit(wk::Collider& other) {
  if (other.entity().tag() != "Player") return;
  correct_zone = false;
  wk::Log::Info(TaskActionName(current_task.action_req));
}

// Tells whether the zone currently sits on the take point, which is how OnTriggerEnter knows that
// the animal has been grabbed and brought along.
bool TaskController::TaskPointMathes() const {
  wk::Entity* tp = current_task.takePoint.Get();
  if (!tp) return false;
  const wk::Vec3 a = transform().position();
  const wk::Vec3 b = tp->transform().position();
  return ApproxEqual(a.x, b.x) && ApproxEqual(a.y, b.y) && ApproxEqual(a.z, b.z);
}

// Runs until it is stopped by name, following a moving target once a second. With nothing left to
// count, the zone stays where it is.
wk::Routine TaskController::cr_FollowDestination() {
  co_await wk::NextFrame();
  for (;;) {
    const Task::TaskKeyValuePair* kv = current_task.task_key_value.get();
    if (kv && kv->value != 0) MoveZoneTo(current_task.point);
    if (wk::Entity* a = arrow.Get()) a->SetActive(current_task.ZoneReq() && !correct_zone);
    co_await wk::WaitSeconds(1);
  }
}

// A target that is empty or gone leaves the zone in place.
void TaskController::MoveZoneTo(wk::EntityRef target) {
  if (wk::Entity* e = target.Get()) transform().set_position(e->transform().position());
}

void TaskController::Update() {
  // The last step may take the timer slightly below zero, which ends the ticking; FormatTime shows
  // that as 00:00.
  if (isTimer && timer >= 0) {
    timer -= wk::Time::Delta();
    if (wk::Text* t = timerText.Get()) t->SetText(FormatTime(timer));
  }
  wk::Entity* a = arrow.Get();
  if (!a) return;
  if (!current_task.ZoneReq()) {
    a->SetActive(false);
    return;
  }
  wk::Vec3 centre = transform().position();
  // The sphere may be offset from its entity, so its own centre is preferred.
  if (wk::SphereCollider* z = Zone()) centre = z->bounds().center;
  a->transform().LookAt(centre);
  wk::Vec3 e = a->transform().euler_angles();
  e.x += 90.0f;
  a->transform().set_euler_angles(e);
  a->SetActive(!correct_zone);
}

// 125.9 seconds give 02:05, and so do 3725, because the minutes wrap at 60.
std::string TaskController::FormatTime(float seconds) {
  // Whole seconds, truncated like the clock of a duration; a clock a frame past zero shows 00:00.
  const long total = seconds > 0 ? long(seconds) : 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld", (total / 60) % 60, total % 60);
  return buf;
}

void TaskController::TelepotFromMissionTarget() {
  wk::Entity* target = current_task.point.Get();
  PlayerController* p = player_.Get() ? player_.Get() : PlayerController::Instance();
  if (!target || !p) return;
  float height = 0;
  if (wk::CapsuleCollider* c = p->GetComponent<wk::CapsuleCollider>()) height = c->height;
  // Twice the radius plus the capsule's height puts the player outside the zone: radius 10 and
  // height 2 give 22 units along z.
  const wk::Vec3 at =
      target->transform().position() + wk::Vec3(0, 0, 2 * current_task.radius + height);
  if (wk::Rigidbody* rb = p->GetComponent<wk::Rigidbody>())
    rb->MovePosition(at);
  else
    p->transform().set_position(at);
  // Set directly as well, because LookAt turns the player from the transform's position.
  p->transform().set_position(at);
  p->transform().LookAt(target->transform().position());
}
