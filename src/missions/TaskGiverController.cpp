/*
 * Turns a quest index into a running quest and keeps its count. SetQuest builds a zone and a panel
 * line from two templates and lists the zone in ActiveQuestsList; OnDeath and OnEated walk that
 * list, lower the key counts and call Progress on the zone. A completion comes back through the
 * zone's OnComplete to QuestComplete, which tells the subscribers and sweeps the list unless a
 * walk is under way. Init has to run before deaths and meals are counted; Update aims the arrow
 * from CurrentQuest.
 */
#include "missions/TaskGiverController.h"

#include <algorithm>

#include "animals/BotController.h"
#include "animals/NPCBehaviour.h"
#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/PopupInfo.h"
#include "missions/QuestControll.h"
#include "missions/QuestGiverUi.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

void TaskGiverController::Describe(wk::TypeBuilder<TaskGiverController>& t) {
  t.Field("QuestsList", &TaskGiverController::QuestsList)
      .Field("CurrentQuest", &TaskGiverController::CurrentQuest)
      .Field("QuestsGui", &TaskGiverController::QuestsGui)
      .Field("arrow", &TaskGiverController::arrow)
      .Field("PrfQuest", &TaskGiverController::PrfQuest)
      .Field("PrfQuestGui", &TaskGiverController::PrfQuestGui)
      .Field("botController", &TaskGiverController::botController)
      .Method("Init", &TaskGiverController::Init)
      .Method("SetQuest", &TaskGiverController::SetQuest)
      .Method("SET", &TaskGiverController::RandomQuestCommand);
}

void TaskGiverController::Awake() {
  instance_.Set(this);
}

void TaskGiverController::Init() {
  // Init runs once per scene; a second call must not count every death twice.
  connections().Clear();
  MainConroller* main = MainConroller::Instance();
  // The main controller's spawn controller wins over the global instance; with neither, nothing is
  // subscribed and no counting starts.
  botController =
      main && main->spawn_controller ? main->spawn_controller.Get() : BotController::Instance();
  if (BotController* spawn = botController.Get()) {
    spawn->OnDeath.Subscribe(this, [this](NPCBehaviour* npc) { OnDeath(npc); });
    spawn->OnEated.Subscribe(this, [this](NPCBehaviour* npc) { OnEated(npc); });
  }
}

int TaskGiverController::RandomQuest() {
  return wk::Random::Range(0, int(QuestsList.size()));
}

void TaskGiverController::ShowInfo(const std::string& text) {
  MainConroller* main = MainConroller::Instance();
  if (PopupInfo* p = main ? main->popup.Get() : nullptr) p->Show(text);
}

void TaskGiverController::SetQuest(int ID) {
  if (ID < 0 || ID >= int(QuestsList.size())) {
    wk::Log::Error("TaskGiverController \"" + entity().Path() + "\": no quest " +
                   std::to_string(ID) + " in a list of " + std::to_string(QuestsList.size()));
    return;
  }
  wk::World& world = wk::World::Current();
  wk::Entity* zone_entity = world.Instantiate(PrfQuest, &entity());
  QuestControll* q = zone_entity ? zone_entity->GetComponent<QuestControll>() : nullptr;
  wk::Entity* line_entity = world.Instantiate(PrfQuestGui, QuestsGui.Get());
  QuestGiverUi* line = line_entity ? line_entity->GetComponent<QuestGiverUi>() : nullptr;
  if (!q || !line) {
    wk::Log::Error("TaskGiverController \"" + entity().Path() +
                   "\": PrfQuest needs a QuestControll and PrfQuestGui a QuestGiverUi");
    // Either half may exist without the other, so each is removed by itself. Nothing is listed or
    // subscribed yet, so a failed call leaves the accepted quests as they were.
    if (zone_entity) wk::Destroy(zone_entity);
    if (line_entity) wk::Destroy(line_entity);
    return;
  }
  // Every accepted quest counts on a key record of its own, taken from the list's: a quest done
  // before in this scene starts over at its full count, and two copies of one quest accepted at
  // once do not run each other's count down.
  q->CurrentQuest = QuestsList[size_t(ID)];
  // Copying the Quest copies only the pointer to its key record; without this step the countdown
  // would write into QuestsList.
  if (q->CurrentQuest.quest_key_value)
    q->CurrentQuest.quest_key_value =
        std::make_shared<Quest::QuestKeyValuePair>(*q->CurrentQuest.quest_key_value);

  line_entity->transform().set_local_scale({1, 1, 1});
  line_entity->transform().set_local_position({0, 0, 0});
  line->OnActivate.Subscribe(this, [this](QuestControll* activated) { ActivateQuest(activated); });
  line->Init(q);

  q->Init(line);

  ActiveQuestsList.push_back(q);
  q->OnComplete.Subscribe(this, [this](QuestControll* done) { QuestComplete(done); });

  CurrentQuest = QuestsList[size_t(ID)];
  ActivateQuest(q);
  ShowInfo(QuestsList[size_t(ID)].description);
}

void TaskGiverController::ActivateQuest(QuestControll* q) {
  if (!q) return;
  CurrentQuest = q->CurrentQuest;
  ShowInfo(CurrentQuest.description);
}

void TaskGiverController::QuestComplete(QuestControll* q) {
  if (!OnCompleteQuest.HasSubscribers()) return;
  ++completed_count_;
  OnCompleteQuest.Raise(q);
  CurrentQuest = Quest();
  wk::Log::Info("QuestControll " + (q ? q->CurrentQuest.description : std::string()));
  // Erasing during a walk would shift entries under its index: with the walk at 1, removing entry
  // 0 moves entry 2 to 1, and the next step to 2 misses it. The walk's destructor sweeps instead.
  if (walking_ == 0) RemoveCompleted();
}

void TaskGiverController::RemoveCompleted() {
  // The index moves on only past a kept entry, since an erase brings the next one to the same
  // place. Entries whose zone is already gone are dropped too: done, open, gone becomes just open.
  for (size_t i = 0; i < ActiveQuestsList.size();) {
    QuestControll* q = ActiveQuestsList[i].Get();
    if (q && !q->isComleted) {
      ++i;
      continue;
    }
    if (q) {
      // The line goes first because it is reached through the zone's quest.
      if (QuestGiverUi* line = q->CurrentQuest.QuestGiverUi.Get()) wk::Destroy(&line->entity());
      wk::Destroy(&q->entity());
    }
    ActiveQuestsList.erase(ActiveQuestsList.begin() + long(i));
  }
}

void TaskGiverController::OnDeath(NPCBehaviour* npc) {
  if (!npc) return;
  // By index, with the completion handler's removal runs held back until the walk is over: the
  // list keeps its order under the walk, and a kill allocates nothing.
  const Walk walk(*this);
  // The count is taken before the walk, so a quest accepted by a handler during it does not count
  // this same death.
  const size_t count = ActiveQuestsList.size();
  for (size_t i = 0; i < count && i < ActiveQuestsList.size(); ++i) {
    QuestControll* q = ActiveQuestsList[i].Get();
    if (!q || q->isComleted) continue;
    Quest& quest = q->CurrentQuest;
    if (quest.action_req != TaskAction::Kill && quest.action_req != TaskAction::Save &&
        quest.action_req != TaskAction::KillThemAll)
      continue;
    if (!quest.quest_key_value) continue;
    const bool inside = !quest.ZoneReq() || q->Correct_zone;
    for (const std::string& key : npc->task_key) {
      if (key != quest.quest_key_value->quest_key || quest.quest_key_value->value <= 0) continue;
      // Away from the zone the last unit is not taken: it waits for a kill inside, which is the
      // only one that can complete the quest.
      if (!inside && quest.quest_key_value->value == 1) continue;
      // With a zone and a count of 3, two kills outside bring it to 1 without a Progress call, and
      // further ones change nothing; one kill inside then makes it 0 and reports.
      quest.quest_key_value->value -= 1;
      if (inside) {
        npc->dontDestroy = false;
        q->Progress();
      }
    }
  }
}

void TaskGiverController::OnEated(NPCBehaviour* npc) {
  if (!npc) return;
  const Walk walk(*this);
  const size_t count = ActiveQuestsList.size();
  for (size_t i = 0; i < count && i < ActiveQuestsList.size(); ++i) {
    QuestControll* q = ActiveQuestsList[i].Get();
    if (!q || q->isComleted) continue;
    Quest& quest = q->CurrentQuest;
    if (quest.action_req != TaskAction::Eat || quest.TotalReq() <= 0) continue;
    const bool listed =
        std::find(npc->task_key.begin(), npc->task_key.end(), quest.Key()) != npc->task_key.end();
    // A meal is passed over only when the quest asks for a zone, the zone is not marked as entered
    // and the animal lacks the key; if one of these fails, it counts.
    if (quest.ZoneReq() && !q->Correct_zone && !listed) continue;
    quest.quest_key_value->value -= 1;
    // While units remain, the quest's point moves to another animal with the key: 2 to 1 looks for
    // one, 1 to 0 does not. If none is found, the old point stays.
    if (quest.quest_key_value->value >= 1) {
      BotController* spawn = botController.Get();
      if (NPCBehaviour* next = spawn ? spawn->FindWithKey(quest.Key()) : nullptr)
        quest.point = &next->entity();
    }
    q->Progress();
  }
}

void TaskGiverController::Update() {
  if (StaticData::MissionLevel != 0) return;
  wk::Entity* a = arrow.Get();
  if (!a) return;
  if (ActiveQuestsList.empty() || !CurrentQuest.ZoneReq()) {
    a->SetActive(false);
    return;
  }
  wk::Transform& t = a->transform();
  // LookAt sets the rotation afresh each frame, so the added pitch does not pile up: an x angle of
  // 10 becomes 70, and 70 again on the next frame.
  t.LookAt(CurrentQuest.point->transform().position());
  wk::Vec3 e = t.euler_angles();
  e.x += kArrowPitch;
  t.set_euler_angles(e);
  a->SetActive(!CurrentQuest.correct_zone);
}
