#pragma once
// The game's fixed list of achievements: each counts one kind of deed (kills, meals, grabs, long
// grabs, won missions, deaths, player levels, places found) and, when its count runs out, becomes
// achieved: its row goes to the top of the panel, its reward button lights up and a popup names
// it. Progress, achieved and collected states live in the stored settings under keys built from
// the achievement's name (name + "value", "valueMAX", "bool", "boolActive"); "Achivka" says the
// keys exist. One per game scene; the main controller calls Init once at creation and
// CheckUpLevel after every level-up.
//
// The names are keys: renaming an achievement in the scene starts it over, and two achievements
// of the same name share their stored state.
#include <string>
#include <vector>

#include "missions/AchievementType.h"
#include "platform/scene/World.h"

class AchievementAttribute;
class NPCBehaviour;
class PopupInfo;

class AchievementController : public wk::Component {
 public:
  struct TaskKeyValuePair {
    // An animal key, or "all" for any animal.
    std::string task_key;
    // The scene's target; at run time the count still to go.
    int value = 0;

    static void Describe(wk::RecordBuilder<TaskKeyValuePair>& r) {
      r.Field("task_key", &TaskKeyValuePair::task_key).Field("value", &TaskKeyValuePair::value);
    }
  };

  struct AchievementTask {
    std::string name;
    std::string AchievementText;
    AchievementType achievementType = AchievementType::Kill;
    TaskKeyValuePair task_keys_values;
    wk::Ref<AchievementAttribute> achievementAttribute;
    // Find: the finder entity that counts.
    wk::EntityRef point;
    int reward = 0;
    bool isActive = false;
    bool isGetReward = false;
    // Its "value" and "valueMAX" keys, made by Init: a deed counted in play builds no string.
    std::string value_key, max_key;

    static void Describe(wk::RecordBuilder<AchievementTask>& r);
  };

  static constexpr const char* kStoredKey = "Achivka";
  static constexpr const char* kAnyAnimal = "all";

  std::vector<AchievementTask> achievement;
  wk::Ref<PopupInfo> newAchievementsPanel;

  static AchievementController* Instance() { return instance_.Get(); }
  static void Describe(wk::TypeBuilder<AchievementController>& t);
  void Awake() override;

  void Init();
  void CheckUpLevel();
  void CheckFindObject(wk::Entity* entity);
  void CheckCountDead();
  void ViewAchievement(std::string nameAchika);
  // Authoring command "Clear": the next Init writes every achievement's keys afresh.
  void Clear();

  void CheckKill(NPCBehaviour* animal);
  void CheckEat(NPCBehaviour* animal);
  void CheckGrap(NPCBehaviour* animal);
  void CheckTimeGrap(NPCBehaviour* animal);
  // The level's mission was won.
  void CheckCountQuest();

  // The stored key of `a` with `suffix` ("value", "valueMAX", "bool", "boolActive").
  static std::string Key(const AchievementTask& a, const char* suffix) { return a.name + suffix; }
  int StoredMax(const AchievementTask& a) const;

 private:
  // Kill, Eat and Grap share one rule.
  void CountAnimal(AchievementType type, NPCBehaviour* animal);
  // The first key of the animal, or null (with one logged error) when it lists none.
  static const std::string* FirstKey(NPCBehaviour* animal);
  static bool KeyMatches(const AchievementTask& a, const std::string& key);
  // One deed off the count: progress shown, achieved at 0, stored.
  void CountDown(AchievementTask& a);
  void BecomeAchieved(AchievementTask& a);
  void ShowProgress(AchievementTask& a, int done);
  void HideProgressOf(AchievementTask& a);
  wk::Routine CheckCountTime(int time);

  static inline wk::StaticInstance<AchievementController> instance_;
};
