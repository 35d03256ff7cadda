#pragma once
// One side quest as a level designer writes it into the quest list: the objective (a mission
// kind, an animal key and a count), an optional zone where it happens and the gold it pays.
//
// A copy shares the key record of what it was copied from, as a Task does; the quest controller
// gives every accepted quest a key record of its own, so one quest's count never runs down
// another's (see TaskGiverController::SetQuest). A QuestList copied as a whole (a template copied
// into a scene) gets key records of its own.
#include <memory>
#include <string>
#include <vector>

#include "missions/Task.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Reflect.h"

class QuestGiverUi;

struct Quest {
  struct QuestKeyValuePair {
    std::string quest_key;
    int value = 0;

    QuestKeyValuePair() = default;
    QuestKeyValuePair(std::string key, int value) : quest_key(std::move(key)), value(value) {}
    QuestKeyValuePair(const QuestKeyValuePair&) = default;
    QuestKeyValuePair& operator=(const QuestKeyValuePair&) = default;

    static void Describe(wk::RecordBuilder<QuestKeyValuePair>& r) {
      r.Field("quest_key", &QuestKeyValuePair::quest_key).Field("value", &QuestKeyValuePair::value);
    }
  };
  // Null when the scene gives none ("quest_key_value": null).
  using KeyRecord = std::shared_ptr<QuestKeyValuePair>;

  // The panel line showing this quest; set when it becomes active, never copied.
  wk::Ref<::QuestGiverUi> QuestGiverUi;
  std::string description;
  TaskAction action_req = TaskAction::Eat;
  KeyRecord quest_key_value;
  // The target of the quest zone and of the arrow.
  wk::EntityRef point;
  // Carried along; nothing reads it.
  wk::EntityRef takePoint;
  // 0: no zone.
  float radius = 0;
  int reward = 0;
  // Read by the arrow; nothing sets it.
  bool correct_zone = false;

  // Kind Eat, a new empty key record, no point, radius 0, reward 0, no text.
  Quest();
  // Shares the key record; the line and correct_zone are not copied.
  Quest(const Quest& other);
  Quest& operator=(const Quest& other);
  Quest(Quest&&) = default;
  Quest& operator=(Quest&&) = default;
  Quest(std::string description, TaskAction action, KeyRecord key_value, wk::EntityRef point,
        float radius);

  // A quest zone exists: a point and a radius above 0.
  bool ZoneReq() const { return point.Get() != nullptr && radius > 0; }
  // The count still required, 0 without a key record.
  int TotalReq() const { return quest_key_value ? quest_key_value->value : 0; }
  const std::string& Key() const;

  static void Describe(wk::RecordBuilder<Quest>& r);
};

// The quest list as a scene holds it: copying the whole list gives every copy a key record of its
// own; copying single quests out of it shares them.
class QuestList : public std::vector<Quest> {
 public:
  using std::vector<Quest>::vector;
  QuestList() = default;
  QuestList(const QuestList& other);
  QuestList& operator=(const QuestList& other);
  QuestList(QuestList&&) = default;
  QuestList& operator=(QuestList&&) = default;
};

namespace wk {

template <>
struct Codec<Quest::KeyRecord> {
  static constexpr FieldKind kKind = FieldKind::Record;
  static void Read(Quest::KeyRecord& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    v = std::make_shared<Quest::QuestKeyValuePair>();
    Codec<Quest::QuestKeyValuePair>::Read(*v, j, ctx);
  }
  static Json Write(const Quest::KeyRecord& v, SaveContext& ctx) {
    return v ? Codec<Quest::QuestKeyValuePair>::Write(*v, ctx) : Json(nullptr);
  }
  static void Remap(Quest::KeyRecord&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return Codec<Quest::QuestKeyValuePair>::Sample(seed, variant);
  }
};

template <>
struct Codec<QuestList> {
  static constexpr FieldKind kKind = FieldKind::List;
  static void Read(QuestList& v, const Json& j, LoadContext& ctx) {
    Codec<std::vector<Quest>>::Read(v, j, ctx);
  }
  static Json Write(const QuestList& v, SaveContext& ctx) {
    return Codec<std::vector<Quest>>::Write(v, ctx);
  }
  static void Remap(QuestList& v, const Remapper& r) { Codec<std::vector<Quest>>::Remap(v, r); }
  static Json Sample(int seed, int variant) {
    return Codec<std::vector<Quest>>::Sample(seed, variant);
  }
};

}  // namespace wk
