#include "missions/QuestTypes.h"

#include "missions/AchievementController.h"
#include "missions/AchievementQuestFind.h"
#include "platform/app/Report.h"
#include "platform/scene/Component.h"

void RegisterQuestTypes(wk::TypeRegistry& r) {
  r.Add<AchievementController>("AchievementController");
  r.Add<AchievementQuestFind>("AchievementQuestFind");
}

void InstallQuests() {
  wk::Report::Add("achievements", []() -> nlohmann::json {
    nlohmann::json out = nlohmann::json::object();
    AchievementController* c = AchievementController::Instance();
    if (!c) return out;
    for (const AchievementController::AchievementTask& a : c->achievement)
      out[a.name] = {{"value", a.task_keys_values.value},
                     {"max", c->StoredMax(a)},
                     {"achieved", a.isActive},
                     {"collected", a.isGetReward}};
    return out;
  });
}
