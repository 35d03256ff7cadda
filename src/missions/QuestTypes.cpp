/*
 * Registers the quest and achievement components and adds two report fields. Both callbacks fetch
 * their controller at the time of the report and only read from it. When it is absent they return
 * an empty result of the same kind instead of null, so a reader needs no special case.
 */
#include "missions/QuestTypes.h"

#include "missions/AchievementController.h"
#include "missions/AchievementQuestFind.h"
#include "missions/QuestControll.h"
#include "missions/QuestGiverUi.h"
#include "missions/QuestItem.h"
#include "missions/TaskGiver.h"
#include "missions/TaskGiverController.h"
#include "missions/TaskGiverWindows.h"
#include "platform/app/Report.h"
#include "platform/scene/Component.h"
#include "platform/storage/SettingsStore.h"

void RegisterQuestTypes(wk::TypeRegistry& r) {
  r.Add<AchievementController>("AchievementController");
  r.Add<AchievementQuestFind>("AchievementQuestFind");
  r.Add<TaskGiverController>("TaskGiverController");
  r.Add<TaskGiverWindows>("TaskGiverWindows");
  r.Add<TaskGiver>("TaskGiver");
  r.Add<QuestControll>("QuestControll");
  r.Add<QuestGiverUi>("QuestGiverUi");
  r.Add<QuestItem>("QuestItem");
}

void InstallQuests() {
  // The return type is spelled out because the lambda returns braced lists, from which none can be
  // deduced; as json, a list of pairs that start with a string becomes an object.
  wk::Report::Add("quests", []() -> nlohmann::json {
    nlohmann::json active = nlohmann::json::array();
    TaskGiverController* c = TaskGiverController::Instance();
    // Same shape as the full answer: an empty list and a count of 0.
    if (!c) return {{"active", active}, {"completed", 0}};
    // References that no longer resolve are skipped, so the reported list can be shorter than
    // ActiveQuestsList. A completed quest still in the list is reported, with "completed" true.
    for (const wk::Ref<QuestControll>& ref : c->ActiveQuestsList)
      if (const QuestControll* q = ref.Get())
        active.push_back({{"description", q->CurrentQuest.description},
                          {"key", q->CurrentQuest.Key()},
                          {"remaining", q->CurrentQuest.TotalReq()},
                          {"total", q->total_req},
                          {"completed", q->isComleted}});
    return {{"active", active}, {"completed", c->completed_count()}};
  });
  // The result is an object keyed by achievement name, so names must differ: a second entry of the
  // same name would replace the first.
  wk::Report::Add("achievements", []() -> nlohmann::json {
    nlohmann::json out = nlohmann::json::object();
    AchievementController* c = AchievementController::Instance();
    if (!c) return out;
    for (const AchievementController::AchievementTask& a : c->achievement)
      out[a.name] = {{"value", a.task_keys_values.value},
                     {"max", c->StoredMax(a)},
                     {"achieved", a.isActive},
                     // The row's button stores the collection; the record learns it at the
                     // next initialisation.
                     {"collected", a.isGetReward || wk::Prefs::GetInt(AchievementController::Key(
                                                        a, "bool")) == 1}};
    return out;
  });
}
