/*
 * When a body accepted by IsQuestPlayerBody enters the trigger, requests an interstitial ad and
 * then opens the quest windows, skipping whichever of the two is missing.
 */
#include "missions/TaskGiver.h"

#include "core/MainConroller.h"
#include "missions/QuestPlayerBody.h"
#include "missions/TaskGiverWindows.h"
#include "services/VHAdsManager.h"

void TaskGiver::OnTriggerEnter(wk::Collider& other) {
  if (!IsQuestPlayerBody(other)) return;
  if (VHAdsManager* ads = VHAdsManager::Instance()) ads->ShowInterstitial();
  MainConroller* main = MainConroller::Instance();
  if (TaskGiverWindows* w = main ? main->task_giver_windows.Get() : nullptr)
    w->entity().SetActive(true);
}
