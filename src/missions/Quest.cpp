/*
 * Defines what copying a quest means. A single Quest copy points at the same key record as its
 * source, so a count changed through one shows in the other, while a QuestList copy ends with
 * separate records. State tied to an active quest, its panel line and zone flag, starts afresh in
 * a copy.
 */
#include "missions/Quest.h"

#include "missions/QuestGiverUi.h"

Quest::Quest() : quest_key_value(std::make_shared<QuestKeyValuePair>()) {}

Quest::Quest(const Quest& other)
    : description(other.description),
      action_req(other.action_req),
      quest_key_value(other.quest_key_value),
      point(other.point),
      takePoint(other.takePoint),
      radius(other.radius),
      reward(other.reward) {}

// The self-assignment check matters: without it, assigning a quest to itself would drop its panel
// line and clear correct_zone.
Quest& Quest::operator=(const Quest& other) {
  if (this == &other) return *this;
  QuestGiverUi = nullptr;
  description = other.description;
  action_req = other.action_req;
  quest_key_value = other.quest_key_value;
  point = other.point;
  takePoint = other.takePoint;
  radius = other.radius;
  reward = other.reward;
  correct_zone = false;
  return *this;
}

// A null key_value is kept as null, unlike in the default constructor; Key() then gives an empty
// text and TotalReq() 0. The reward stays 0 until set.
Quest::Quest(std::string description, TaskAction action, KeyRecord key_value, wk::EntityRef point,
             float radius)
    : description(std::move(description)),
      action_req(action),
      quest_key_value(std::move(key_value)),
      point(point),
      radius(radius) {}

const std::string& Quest::Key() const {
  // Static because Key() returns a reference, which must outlive the call when there is no record.
  static const std::string kNone;
  return quest_key_value ? quest_key_value->quest_key : kNone;
}

void Quest::Describe(wk::RecordBuilder<Quest>& r) {
  r.Field("QuestGiverUi", &Quest::QuestGiverUi)
      .Field("description", &Quest::description)
      .Field("action_req", &Quest::action_req)
      .Field("quest_key_value", &Quest::quest_key_value)
      .Field("point", &Quest::point)
      .Field("takePoint", &Quest::takePoint)
      .Field("radius", &Quest::radius)
      .NonNegative()
      .Field("reward", &Quest::reward)
      .Field("correct_zone", &Quest::correct_zone);
}

// Starts from an empty vector and leaves the work to the assignment, so the separation of key
// records is written once.
QuestList::QuestList(const QuestList& other) : std::vector<Quest>() {
  *this = other;
}

QuestList& QuestList::operator=(const QuestList& other) {
  if (this == &other) return *this;
  // This step still shares the records; the loop below replaces each with its own. A count of 3
  // run down to 0 in the copy then stays 3 in the source. Null records stay null.
  std::vector<Quest>::operator=(other);
  for (Quest& q : *this)
    if (q.quest_key_value)
      q.quest_key_value = std::make_shared<Quest::QuestKeyValuePair>(*q.quest_key_value);
  return *this;
}
