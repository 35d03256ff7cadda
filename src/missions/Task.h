#pragma once
// The records a level designer fills for every mission (and every side quest): what kind of
// objective it is, which animals it is about and how many, where it happens and what it pays.
//
// The trap: a Task copied from the scene's list shares its key record with the list element, so
// counting down the installed mission counts down its list entry too, for the rest of the scene
// load. A TaskList copied as a whole (a template copied into a scene) gets key records of its own,
// so a scene loaded again starts from the counts its file holds.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Reflect.h"

// Objective kinds, stored by number.
enum class TaskAction {
  Eat = 0,
  Kill = 1,
  Reach = 2,
  Bring = 3,
  Save = 4,
  Take = 5,
  KillThemAll = 6,
  TimeGrap = 7,
  Sleep = 8,
  Grap = 9,
};
constexpr wk::EnumRange EnumRangeOf(TaskAction) {
  return {0, 9};
}
// "Eat", "Kill", ... as the game writes the kind in its log lines and level-set names.
const char* TaskActionName(TaskAction a);

struct Task {
  // The animals' key (the one they are pooled and spawned by) and the units still required; for
  // TimeGrap the minutes of holding.
  struct TaskKeyValuePair {
    std::string task_key;
    int value = 0;

    TaskKeyValuePair() = default;
    TaskKeyValuePair(std::string key, int value) : task_key(std::move(key)), value(value) {}
    TaskKeyValuePair(const TaskKeyValuePair&) = default;
    TaskKeyValuePair& operator=(const TaskKeyValuePair&) = default;

    static void Describe(wk::RecordBuilder<TaskKeyValuePair>& r) {
      r.Field("task_key", &TaskKeyValuePair::task_key).Field("value", &TaskKeyValuePair::value);
    }
  };
  // The shared key record; null when the scene gives none ("task_key_value": null).
  using KeyRecord = std::shared_ptr<TaskKeyValuePair>;

  std::string description;
  TaskAction action_req = TaskAction::Eat;
  KeyRecord task_key_value;
  wk::EntityRef point;
  wk::EntityRef takePoint;
  float radius = 0;
  int reward = 0;

  // Kind Eat, a new empty key record, no point, radius 0, reward 0.
  Task();
  // Shares the key record of `other` (see the note at the top).
  Task(const Task& other) = default;
  Task& operator=(const Task& other) = default;
  Task(Task&&) = default;
  Task& operator=(Task&&) = default;
  Task(std::string description, TaskAction action, KeyRecord key_value, wk::EntityRef point,
       float radius);

  // A mission zone exists: a point and a radius above 0.
  bool ZoneReq() const { return point.Get() != nullptr && radius > 0; }
  // The count of the key record, 0 without one.
  int TotalReq() const { return task_key_value ? task_key_value->value : 0; }
  // The key, "" without a key record.
  const std::string& Key() const;

  static void Describe(wk::RecordBuilder<Task>& r) {
    r.Field("description", &Task::description)
        .Field("action_req", &Task::action_req)
        .Field("task_key_value", &Task::task_key_value)
        .Field("point", &Task::point)
        .Field("takePoint", &Task::takePoint)
        .Field("radius", &Task::radius)
        .NonNegative()
        .Field("reward", &Task::reward);
  }
};

// A list of tasks as a scene holds it. Copying the whole list gives every copy a key record of its
// own; copying single tasks out of it shares them.
class TaskList : public std::vector<Task> {
 public:
  using std::vector<Task>::vector;
  TaskList() = default;
  TaskList(const TaskList& other);
  TaskList& operator=(const TaskList& other);
  TaskList(TaskList&&) = default;
  TaskList& operator=(TaskList&&) = default;
};

namespace wk {

// The key record is written as a record, or null when there is none.
template <>
struct Codec<Task::KeyRecord> {
  static constexpr FieldKind kKind = FieldKind::Record;
  static void Read(Task::KeyRecord& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    v = std::make_shared<Task::TaskKeyValuePair>();
    Codec<Task::TaskKeyValuePair>::Read(*v, j, ctx);
  }
  static Json Write(const Task::KeyRecord& v, SaveContext& ctx) {
    return v ? Codec<Task::TaskKeyValuePair>::Write(*v, ctx) : Json(nullptr);
  }
  static void Remap(Task::KeyRecord&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return Codec<Task::TaskKeyValuePair>::Sample(seed, variant);
  }
};

template <>
struct Codec<TaskList> {
  static constexpr FieldKind kKind = FieldKind::List;
  static void Read(TaskList& v, const Json& j, LoadContext& ctx) {
    Codec<std::vector<Task>>::Read(v, j, ctx);
  }
  static Json Write(const TaskList& v, SaveContext& ctx) {
    return Codec<std::vector<Task>>::Write(v, ctx);
  }
  static void Remap(TaskList& v, const Remapper& r) { Codec<std::vector<Task>>::Remap(v, r); }
  static Json Sample(int seed, int variant) {
    return Codec<std::vector<Task>>::Sample(seed, variant);
  }
};

}  // namespace wk
