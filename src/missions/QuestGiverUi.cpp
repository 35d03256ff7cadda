/*
 * Shows one quest's text and count, and passes a tap on to whoever subscribed to OnActivate,
 * handing over the quest given to Init. Each widget reference may be unset; the part that needs it
 * is then skipped.
 */
#include "missions/QuestGiverUi.h"

#include "missions/QuestControll.h"

void QuestGiverUi::Describe(wk::TypeBuilder<QuestGiverUi>& t) {
  t.Field("SetActiveQuest", &QuestGiverUi::SetActiveQuest)
      .Field("questControll", &QuestGiverUi::questControll)
      .Field("task", &QuestGiverUi::task)
      .Field("progress", &QuestGiverUi::progress)
      .Field("sliderComplete", &QuestGiverUi::sliderComplete)
      .Method("SetText", &QuestGiverUi::SetText)
      .Method("HideProgress", &QuestGiverUi::HideProgress);
}

void QuestGiverUi::OnEnable() {
  wk::Button* b = SetActiveQuest.Get();
  if (!b) return;
  // OnEnable can run more than once; clearing first keeps a single listener, so one tap raises
  // OnActivate once. This also removes listeners others have put on the button.
  b->RemoveAllListeners();
  b->AddListener(this, [this] {
    // The quest is read at the tap, not at enabling, so Init may come after OnEnable.
    if (OnActivate.HasSubscribers()) OnActivate.Raise(questControll.Get());
  });
}

void QuestGiverUi::SetText(std::string text) {
  if (wk::Text* t = task.Get()) t->SetText(std::move(text));
}

// For 2 of 3 the text is "2/3" and the bar stands at about 0.67; dividing as integers would leave
// it at 0 until the end.
void QuestGiverUi::SetProgress(int now, int req) {
  if (wk::Text* t = progress.Get()) t->SetText(std::to_string(now) + "/" + std::to_string(req));
  // A quest of no count (0/0) shows an empty bar rather than a bar of no number.
  if (wk::Slider* s = sliderComplete.Get()) s->set_value(req != 0 ? float(now) / float(req) : 0.0f);
}

void QuestGiverUi::HideProgress() {
  if (wk::Text* t = progress.Get()) t->SetText("");
  if (wk::Slider* s = sliderComplete.Get()) s->entity().SetActive(false);
}

void QuestGiverUi::Init(QuestControll* quest) {
  questControll = quest;
}
