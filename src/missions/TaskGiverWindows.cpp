/*
 * Runs the offer from opening to answer: OnEnable pauses the game, wires the buttons, draws a
 * quest index and fills in the texts. Accept hands that same index to the quest controller's
 * SetQuest, while CloseWindows drops it. Both hide the window and let the game play on.
 */
#include "missions/TaskGiverWindows.h"

#include "core/MainConroller.h"
#include "missions/TaskGiverController.h"
#include "platform/core/Log.h"

void TaskGiverWindows::Describe(wk::TypeBuilder<TaskGiverWindows>& t) {
  t.Field("AcceptQuest", &TaskGiverWindows::AcceptQuest)
      .Field("Cancels", &TaskGiverWindows::Cancels)
      .Field("Description", &TaskGiverWindows::Description)
      .Field("Reward", &TaskGiverWindows::Reward)
      .Field("_idQuest", &TaskGiverWindows::_idQuest)
      .Method("Accept", &TaskGiverWindows::Accept)
      .Method("CloseWindows", &TaskGiverWindows::CloseWindows);
}

namespace {
TaskGiverController* Quests() {
  MainConroller* main = MainConroller::Instance();
  if (TaskGiverController* q = main ? main->quest_controller.Get() : nullptr) return q;
  return TaskGiverController::Instance();
}
}  // namespace

void TaskGiverWindows::OnEnable() {
  MainConroller* main = MainConroller::Instance();
  if (main) main->Pause();
  if (wk::Button* b = AcceptQuest.Get()) {
    // OnEnable runs at every opening, so old listeners go first; otherwise a second opening would
    // make one tap accept the quest twice.
    b->RemoveAllListeners();
    b->AddListener(this, [this] { Accept(); });
  }
  for (const wk::Ref<wk::Button>& ref : Cancels)
    if (wk::Button* b = ref.Get()) {
      b->RemoveAllListeners();
      b->AddListener(this, [this] { CloseWindows(); });
    }
  TaskGiverController* quests = Quests();
  if (!quests || quests->QuestsList.empty()) {
    // Nothing to offer: the window would show a quest that is not there.
    wk::Log::Error("TaskGiverWindows: the quest list is empty; the window closes");
    // The game is already paused here, and CloseWindows is what resumes it.
    CloseWindows();
    return;
  }
  // Kept in the field so that Accept takes the quest shown, not a new draw. The emptiness check
  // above makes the index valid.
  _idQuest = quests->RandomQuest();
  const Quest& offered = quests->QuestsList[size_t(_idQuest)];
  if (wk::Text* d = Description.Get()) d->SetText(offered.description);
  if (wk::Text* r = Reward.Get()) r->SetText("Reward: " + std::to_string(offered.reward));
}

void TaskGiverWindows::Accept() {
  if (TaskGiverController* quests = Quests()) quests->SetQuest(_idQuest);
  entity().SetActive(false);
  if (MainConroller* main = MainConroller::Instance()) main->Play(true);
}

void TaskGiverWindows::CloseWindows() {
  if (MainConroller* main = MainConroller::Instance()) main->Play(true);
  entity().SetActive(false);
}
