/*
 * Supplies the kind names, the constructors and the list copying for tasks. A list copy takes the
 * elements first, whose key records are still shared at that point, then swaps each existing
 * record for a duplicate, so a countdown in one list cannot reach the other.
 */
#include "missions/Task.h"

const char* TaskActionName(TaskAction a) {
  switch (a) {
    case TaskAction::Eat:
      return "Eat";
    case TaskAction::Kill:
      return "Kill";
    case TaskAction::Reach:
      return "Reach";
    case TaskAction::Bring:
      return "Bring";
    case TaskAction::Save:
      return "Save";
    case TaskAction::Take:
      return "Take";
    case TaskAction::KillThemAll:
      return "KillThemAll";
    case TaskAction::TimeGrap:
      return "TimeGrap";
    case TaskAction::Sleep:
      return "Sleep";
    case TaskAction::Grap:
      return "Grap";
  }
  // Reached only by a number outside the enum.
  return "?";
}

Task::Task() : task_key_value(std::make_shared<TaskKeyValuePair>()) {}

Task::Task(std::string description, TaskAction action, KeyRecord key_value, wk::EntityRef point,
           float radius)
    : description(std::move(description)),
      action_req(action),
      task_key_value(std::move(key_value)),
      point(point),
      radius(radius) {}

// The static string gives the reference something that outlives the call when there is no key
// record.
const std::string& Task::Key() const {
  static const std::string kNone;
  return task_key_value ? task_key_value->task_key : kNone;
}

TaskList::TaskList(const TaskList& other) : std::vector<Task>() {
  *this = other;
}

TaskList& TaskList::operator=(const TaskList& other) {
  if (this == &other) return *this;
  std::vector<Task>::operator=(other);
  for (Task& t : *this)
    if (t.task_key_value)
      t.task_key_value = std::make_shared<Task::TaskKeyValuePair>(*t.task_key_value);
  return *this;
}
