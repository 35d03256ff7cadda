#include "missions/QuestControll.h"

#include "missions/QuestGiverUi.h"
#include "missions/QuestPlayerBody.h"
#include "platform/physics/Collider.h"

void QuestControll::Describe(wk::TypeBuilder<QuestControll>& t) {
  t.Field("CurrentQuest", &QuestControll::CurrentQuest)
      .Field("Correct_zone", &QuestControll::Correct_zone)
      .Field("isComleted", &QuestControll::isComleted)
      .Field("total_req", &QuestControll::total_req)
      .Method("Progress", &QuestControll::Progress);
}

namespace {
bool CompletesInZone(TaskAction a) {
  return a == TaskAction::Reach || a == TaskAction::Bring;
}
}  // namespace

void QuestControll::Init(QuestGiverUi* box) {
  CurrentQuest.QuestGiverUi = box;
  total_req = CurrentQuest.TotalReq();
  if (CompletesInZone(CurrentQuest.action_req)) {
    if (box) box->HideProgress();
  } else {
    Progress();
  }
  if (box) box->SetText(CurrentQuest.description);
  wk::SphereCollider* zone = GetComponent<wk::SphereCollider>();
  if (CurrentQuest.ZoneReq()) {
    if (zone) zone->radius = CurrentQuest.radius;
    // The zone stays where the point was: it does not follow a point that moves.
    transform().set_position(CurrentQuest.point->transform().position());
  } else {
    // No zone: nothing of it stands in the world to be walked into or seen.
    if (zone) zone->set_enabled(false);
    for (const auto& child : entity().children()) child->SetActive(false);
  }
}

void QuestControll::Complete() {
  if (OnComplete.HasSubscribers()) {
    OnComplete.Raise(this);
    isComleted = true;
  }
}

void QuestControll::Progress() {
  const int v = CurrentQuest.TotalReq();
  if (QuestGiverUi* line = CurrentQuest.QuestGiverUi.Get())
    line->SetProgress(total_req - v, total_req);
  if (v == 0) Complete();
}

void QuestControll::OnTriggerEnter(wk::Collider& other) {
  if (!IsQuestPlayerBody(other)) return;
  Correct_zone = true;
  // Once is enough: a completed quest waiting for its removal pays nothing more when the player
  // steps out of its zone and in again.
  if (CompletesInZone(CurrentQuest.action_req) && !isComleted) Complete();
}

void QuestControll::OnTriggerExit(wk::Collider& other) {
  if (IsQuestPlayerBody(other)) Correct_zone = false;
}
