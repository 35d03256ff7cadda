/*
 * Turns game events into achievement progress and keeps that progress in the stored settings. Init
 * loads or creates the stored state, fills the rows and subscribes to deaths, meals, grabs and
 * finished tasks; the remaining checks are called directly. Kills, meals, grabs and deaths count
 * down to 0, a level target is worked out from the player's level, and the other types are met in
 * one step. Each path ends in BecomeAchieved, and isActive then keeps the achievement out of later
 * checks.
 */
#include "missions/AchievementController.h"

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/AchievementAttribute.h"
#include "hud/PopupInfo.h"
#include "missions/TaskController.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"
#include "player/PlayerController.h"

void AchievementController::AchievementTask::Describe(wk::RecordBuilder<AchievementTask>& r) {
  // The two cached key strings are not registered, since Init derives them from the name.
  r.Field("name", &AchievementTask::name)
      .Field("AchievementText", &AchievementTask::AchievementText)
      .Field("achievementType", &AchievementTask::achievementType)
      .Field("task_keys_values", &AchievementTask::task_keys_values)
      .Field("achievementAttribute", &AchievementTask::achievementAttribute)
      .Field("point", &AchievementTask::point)
      .Field("reward", &AchievementTask::reward)
      .Field("isActive", &AchievementTask::isActive)
      .Field("isGetReward", &AchievementTask::isGetReward);
}

void AchievementController::Describe(wk::TypeBuilder<AchievementController>& t) {
  t.Field("achievement", &AchievementController::achievement)
      .Field("newAchievementsPanel", &AchievementController::newAchievementsPanel)
      .Method("Init", &AchievementController::Init)
      .Method("CheckUpLevel", &AchievementController::CheckUpLevel)
      .Method("CheckCountDead", &AchievementController::CheckCountDead)
      .Method("CheckCountQuest", &AchievementController::CheckCountQuest)
      .Method("ViewAchievement", &AchievementController::ViewAchievement)
      .Method("Clear", &AchievementController::Clear);
}

void AchievementController::Awake() {
  instance_.Set(this);
}

int AchievementController::StoredMax(const AchievementTask& a) const {
  // Before Init has cached the key it is built on the spot. A target never stored reads as 0.
  return a.max_key.empty() ? wk::Prefs::GetInt(Key(a, "valueMAX"), 0)
                           : wk::Prefs::GetInt(a.max_key, 0);
}

// The target comes from the settings and not from task_keys_values, whose value shrinks during
// play. So "valueMAX" must be stored before this is called.
void AchievementController::ShowProgress(AchievementTask& a, int done) {
  AchievementAttribute* row = a.achievementAttribute.Get();
  if (wk::Text* p = row ? row->Progress.Get() : nullptr)
    p->SetText(std::to_string(done) + "/" + std::to_string(StoredMax(a)));
}

void AchievementController::HideProgressOf(AchievementTask& a) {
  // These types have no running count to show: the value of PassQuest is a level number, that of
  // TimeGrap a number of minutes, and Find depends on a place alone.
  if (a.achievementType != AchievementType::PassQuest &&
      a.achievementType != AchievementType::Find && a.achievementType != AchievementType::TimeGrap)
    return;
  AchievementAttribute* row = a.achievementAttribute.Get();
  if (wk::Text* p = row ? row->Progress.Get() : nullptr) p->entity().SetActive(false);
}

namespace {
void FillRow(AchievementAttribute* row, const AchievementController::AchievementTask& a) {
  if (!row) return;
  row->CountMoney = a.reward;
  if (wk::Text* t = row->NameAchievement.Get()) t->SetText(a.name);
  if (wk::Text* t = row->TextAchievement.Get()) t->SetText(a.AchievementText);
}
}  // namespace

void AchievementController::Init() {
  for (AchievementTask& a : achievement) {
    a.value_key = Key(a, "value");
    a.max_key = Key(a, "valueMAX");
  }
  // One key decides for the whole list: without it the scene's values are written out as the
  // starting state, with it the stored values replace the scene's.
  if (!wk::Prefs::HasKey(kStoredKey)) {
    for (AchievementTask& a : achievement) {
      wk::Log::Info("False");
      const int count = a.task_keys_values.value;
      wk::Prefs::SetInt(Key(a, "value"), count);
      // Both keys start at the target; "value" then falls with each deed while "valueMAX" stays as
      // the total for the display.
      wk::Prefs::SetInt(Key(a, "valueMAX"), count);
      wk::Prefs::SetInt(Key(a, "bool"), a.isGetReward ? 1 : 0);
      wk::Prefs::SetInt(Key(a, "boolActive"), a.isActive ? 1 : 0);
      wk::Prefs::SetInt(kStoredKey, 1);
      wk::Prefs::Save();
      AchievementAttribute* row = a.achievementAttribute.Get();
      FillRow(row, a);
      if (wk::Text* p = row ? row->Progress.Get() : nullptr)
        p->SetText("0/" + std::to_string(count));
      if (row) {
        row->Init();
        row->NoActive();
      }
      if (a.achievementType == AchievementType::UpLevel) {
        ShowProgress(a, StaticData::PlayerLevel);
        // Done after storing, so the settings keep the full target. With a target of 5 at level 1
        // the row reads 1/5 and 4 remain in memory.
        a.task_keys_values.value -= StaticData::PlayerLevel;
      }
      HideProgressOf(a);
    }
  } else {
    wk::Log::Info("True");
    for (AchievementTask& a : achievement) {
      // From here on value is what is left, no longer the scene's target.
      a.task_keys_values.value = wk::Prefs::GetInt(Key(a, "value"), 0);
      const int collected = wk::Prefs::GetInt(Key(a, "bool"), 0);
      a.isGetReward = collected == 1;
      wk::Log::Info(std::to_string(collected) + a.name);
      a.isActive = wk::Prefs::GetInt(Key(a, "boolActive"), 0) == 1;
      AchievementAttribute* row = a.achievementAttribute.Get();
      FillRow(row, a);
      if (a.achievementType == AchievementType::UpLevel && !a.isActive) {
        // As at the first initialisation: the level reached so far, whatever was stored at the
        // last level-up (nothing is stored before the first one).
        a.task_keys_values.value = StoredMax(a) - StaticData::PlayerLevel;
        ShowProgress(a, StaticData::PlayerLevel);
      } else {
        // Done is the target less the rest: 10 with 3 to go reads 7/10. An achieved level goal
        // comes here too, so its row stays at the target and does not follow the player's later
        // levels.
        ShowProgress(a, StoredMax(a) - a.task_keys_values.value);
      }
      if (row) {
        row->Init();
        // The collected mark counts only together with the achieved one; by itself it leaves the
        // row inactive.
        if (a.isActive && a.isGetReward)
          row->GetReward();
        else if (a.isActive)
          row->Active();
        else
          row->NoActive();
      }
      HideProgressOf(a);
    }
  }

  // Init runs once per scene; a second call must not count every deed twice.
  connections().Clear();
  MainConroller* main = MainConroller::Instance();
  // The main controller's own reference wins and the global instance is the fallback. When neither
  // exists, the subscriptions are skipped and that source's deeds go uncounted.
  BotController* spawn =
      main && main->spawn_controller ? main->spawn_controller.Get() : BotController::Instance();
  if (spawn) {
    spawn->OnDeath.Subscribe(this, [this](NPCBehaviour* npc) { CheckKill(npc); });
    spawn->OnEated.Subscribe(this, [this](NPCBehaviour* npc) { CheckEat(npc); });
  }
  PlayerController* player =
      main && main->player ? main->player.Get() : PlayerController::Instance();
  if (player) {
    player->OnGrap.Subscribe(this, [this](NPCBehaviour* npc) { CheckGrap(npc); });
    player->OnTimeGrap.Subscribe(this, [this](NPCBehaviour* npc) { CheckTimeGrap(npc); });
  }
  TaskController* tasks =
      main && main->task_controller ? main->task_controller.Get() : TaskController::Instance();
  if (tasks) tasks->OnComplete.Subscribe(this, [this] { CheckCountQuest(); });
}

void AchievementController::ViewAchievement(std::string nameAchika) {
  if (PopupInfo* p = newAchievementsPanel.Get()) p->Show(std::move(nameAchika));
}

void AchievementController::Clear() {
  // Only the marker goes. The other keys and the progress in memory stay as they are until Init
  // runs again.
  wk::Prefs::DeleteKey(kStoredKey);
}

// Marks, stores, then shows. It does not test isActive itself, so callers must do that or the
// popup would appear again.
void AchievementController::BecomeAchieved(AchievementTask& a) {
  a.isActive = true;
  wk::Prefs::SetInt(Key(a, "boolActive"), 1);
  wk::Prefs::Save();
  if (AchievementAttribute* row = a.achievementAttribute.Get()) row->Active();
  ViewAchievement(a.name);
}

void AchievementController::CountDown(AchievementTask& a) {
  a.task_keys_values.value -= 1;
  // Uses the count after this deed: a target of 3 going from 3 to 2 left shows 1/3.
  ShowProgress(a, StoredMax(a) - a.task_keys_values.value);
  if (a.task_keys_values.value <= 0) BecomeAchieved(a);
  // Init has normally cached the key; the other branch serves a call made before it.
  if (a.value_key.empty())
    wk::Prefs::SetInt(Key(a, "value"), a.task_keys_values.value);
  else
    wk::Prefs::SetInt(a.value_key, a.task_keys_values.value);
  wk::Prefs::Save();
}

const std::string* AchievementController::FirstKey(NPCBehaviour* animal) {
  if (animal->task_key.empty()) {
    // A level-data fault: the animal counts for nothing rather than stopping the game.
    wk::Log::Error("Achievements: animal \"" + animal->entity().name() + "\" has no task_key");
    return nullptr;
  }
  // Points into the animal's own list, so it is valid only while the animal and that list stay
  // unchanged.
  return &animal->task_key[0];
}

bool AchievementController::KeyMatches(const AchievementTask& a, const std::string& key) {
  return a.task_keys_values.task_key == key || a.task_keys_values.task_key == kAnyAnimal;
}

// One animal can advance several achievements, for example one for its own key and one for "all".
void AchievementController::CountAnimal(AchievementType type, NPCBehaviour* animal) {
  if (!animal) return;
  const std::string* key = nullptr;
  for (AchievementTask& a : achievement) {
    if (a.achievementType != type || a.isActive) continue;
    // The key is looked up at the first open achievement of this type, so an animal without keys
    // logs nothing when no achievement is waiting for it, and at most once per call otherwise.
    if (!key && !(key = FirstKey(animal))) return;
    if (KeyMatches(a, *key)) CountDown(a);
  }
}

void AchievementController::CheckKill(NPCBehaviour* animal) {
  CountAnimal(AchievementType::Kill, animal);
}

void AchievementController::CheckEat(NPCBehaviour* animal) {
  CountAnimal(AchievementType::Eat, animal);
}

void AchievementController::CheckGrap(NPCBehaviour* animal) {
  CountAnimal(AchievementType::Grap, animal);
}

void AchievementController::CheckTimeGrap(NPCBehaviour* animal) {
  if (!animal) return;
  const std::string* key = nullptr;
  for (AchievementTask& a : achievement) {
    if (a.achievementType != AchievementType::TimeGrap || a.isActive) continue;
    if (!key && !(key = FirstKey(animal))) return;
    // The stored target is passed as minutes to wait, not as a number of grabs.
    if (KeyMatches(a, *key)) StartRoutine("CheckCountTime", CheckCountTime(StoredMax(a)));
  }
}

// Letting the animal go does not stop the wait: the grab counts once it started.
wk::Routine AchievementController::CheckCountTime(int time) {
  // A target of 2 waits 120 seconds.
  co_await wk::WaitSeconds(float(time) * 60.0f);
  // isActive is tested again here, because the state may have changed during the wait.
  for (AchievementTask& a : achievement)
    if (a.achievementType == AchievementType::TimeGrap && !a.isActive) BecomeAchieved(a);
}

// Here value names the mission level to win and is never counted down, so it is compared for
// equality.
void AchievementController::CheckCountQuest() {
  for (AchievementTask& a : achievement)
    if (a.achievementType == AchievementType::PassQuest && !a.isActive &&
        a.task_keys_values.value == StaticData::MissionLevel)
      BecomeAchieved(a);
}

// No animal key is looked at: each open achievement of this type loses one per call.
void AchievementController::CheckCountDead() {
  for (AchievementTask& a : achievement)
    if (a.achievementType == AchievementType::Dead && !a.isActive) CountDown(a);
}

void AchievementController::CheckUpLevel() {
  for (AchievementTask& a : achievement) {
    if (a.achievementType != AchievementType::UpLevel || a.isActive) continue;
    // Worked out afresh from the level and not counted down, so a repeated call at the same level
    // changes nothing. Target 10 at level 7 leaves 3 and shows 7/10.
    a.task_keys_values.value = StoredMax(a) - StaticData::PlayerLevel;
    ShowProgress(a, StaticData::PlayerLevel);
    if (a.task_keys_values.value == 0) BecomeAchieved(a);
    wk::Prefs::SetInt(Key(a, "value"), a.task_keys_values.value);
    wk::Prefs::Save();
  }
}

// Compares identity, not names: only the very entity set as point counts. The null test above also
// keeps a missing entity from matching an achievement whose point is unset.
void AchievementController::CheckFindObject(wk::Entity* entity) {
  if (!entity) return;
  for (AchievementTask& a : achievement)
    if (a.achievementType == AchievementType::Find && !a.isActive && a.point.Get() == entity)
      BecomeAchieved(a);
}
