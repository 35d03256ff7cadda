/*
 * Reports this entity to the achievements whenever the player's body enters its trigger, through
 * the controller wired in the scene or else the shared instance; with neither, the entry goes
 * unreported.
 */
#include "missions/AchievementQuestFind.h"

#include "missions/AchievementController.h"
#include "missions/QuestPlayerBody.h"

void AchievementQuestFind::Describe(wk::TypeBuilder<AchievementQuestFind>& t) {
  t.Field("achievementController", &AchievementQuestFind::achievementController);
}

void AchievementQuestFind::OnTriggerEnter(wk::Collider& other) {
  if (!IsQuestPlayerBody(other)) return;
  AchievementController* c = achievementController.Get();
  if (!c) c = AchievementController::Instance();
  if (c) c->CheckFindObject(&entity());
}
