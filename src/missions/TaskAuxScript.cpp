/*
 * Moves one sphere trigger between numbered places and tracks whether the player is inside it.
 * SetMission checks and stores the index, then either switches the trigger off or lets Place size
 * and move it. From there the trigger callbacks keep correct_zone up to date and Update turns the
 * arrow towards the trigger. The lists run in parallel, so one index picks the entries of a place
 * from all of them.
 */
#include "missions/TaskAuxScript.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"

void TaskAuxScript::Describe(wk::TypeBuilder<TaskAuxScript>& t) {
  t.Field("arrow", &TaskAuxScript::arrow)
      .Field("positions", &TaskAuxScript::positions)
      .Field("radiuses", &TaskAuxScript::radiuses)
      .Field("special_names", &TaskAuxScript::special_names)
      .Field("ID", &TaskAuxScript::ID)
      .Method("SetMission", &TaskAuxScript::SetMission)
      .Method("DebugActivateTask", &TaskAuxScript::DebugActivateTask);
}

wk::SphereCollider* TaskAuxScript::Volume() const {
  return GetComponent<wk::SphereCollider>();
}

// Place indexes both lists unchecked, so both must hold the index: with 3 positions and 2
// radiuses, index 2 is refused.
bool TaskAuxScript::Valid(int id, const char* what) const {
  if (id >= 0 && size_t(id) < radiuses.size() && size_t(id) < positions.size()) return true;
  wk::Log::Error(std::string("TaskAuxScript.") + what + ": no place " + std::to_string(id) +
                 " (positions " + std::to_string(positions.size()) + ", radiuses " +
                 std::to_string(radiuses.size()) + ")");
  return false;
}

void TaskAuxScript::Place(int id) {
  wk::SphereCollider* v = Volume();
  if (v) {
    v->set_enabled(true);
    v->radius = radiuses[size_t(id)];
  }
  if (wk::Entity* p = positions[size_t(id)].Get())
    transform().set_position(p->transform().position());
  // Having stood in the previous place must not count for the new one.
  correct_zone = false;
}

void TaskAuxScript::SetMission(int id) {
  if (!Valid(id, "SetMission")) return;
  ID = id;
  // Radius 0 means no place to walk to: the zone counts as reached at once, without raising
  // OnZoneReached.
  if (radiuses[size_t(id)] == 0) {
    if (wk::SphereCollider* v = Volume()) v->set_enabled(false);
    correct_zone = true;
    if (wk::Entity* a = arrow.Get()) a->SetActive(false);
    return;
  }
  Place(id);
}

void TaskAuxScript::DebugActivateTask(int id) {
  if (!Valid(id, "DebugActivateTask")) return;
  const float r = radiuses[size_t(id)];
  std::string where = "-", radius = "-";
  if (r != 0) {
    char buf[96];
    const wk::Entity* p = positions[size_t(id)].Get();
    const wk::Vec3 v = p ? p->transform().position() : wk::Vec3(0);
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    where = buf;
    std::snprintf(buf, sizeof buf, "%g", r);
    radius = buf;
  }
  const std::string special =
      size_t(id) < special_names.size() ? special_names[size_t(id)] : std::string();
  wk::Log::Info("ID: " + std::to_string(id) + ", Position: " + where + ", Radius: " + radius +
                ", Special: " + special);
  Place(id);
}

void TaskAuxScript::OnTriggerEnter(wk::Collider& other) {
  if (other.entity().tag() != "Player") return;
  correct_zone = true;
  if (OnZoneReached.HasSubscribers()) OnZoneReached.Raise();
}

void TaskAuxScript::OnTriggerExit(wk::Collider& other) {
  if (other.entity().tag() == "Player") correct_zone = false;
}

void TaskAuxScript::Update() {
  // Also covers the default ID 0 while the lists are empty.
  if (ID < 0 || size_t(ID) >= radiuses.size() || radiuses[size_t(ID)] == 0) return;
  wk::Entity* a = arrow.Get();
  if (!a) return;
  a->transform().LookAt(transform().position());
  wk::Vec3 e = a->transform().euler_angles();
  e.x = 60.0f;
  a->transform().set_euler_angles(e);
}
