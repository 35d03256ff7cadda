#include "missions/MissionBox.h"

#include "platform/core/Log.h"

void MissionBox::Describe(wk::TypeBuilder<MissionBox>& t) {
  t.Field("task", &MissionBox::task)
      .Field("progress", &MissionBox::progress)
      .Field("sliderComplete", &MissionBox::sliderComplete);
}

void MissionBox::SetText(std::string text) {
  if (wk::Text* t = task.Get()) t->SetText(std::move(text));
}

void MissionBox::SetProgress(int now, int req) {
  wk::Slider* s = sliderComplete.Get();
  if (s) s->entity().SetActive(true);
  if (wk::Text* t = progress.Get()) t->SetText(std::to_string(now) + "/" + std::to_string(req));
  // 0 of 0 is a mission met as it was installed: a full bar rather than a division by zero.
  if (s) s->SetValueWithoutNotify(req != 0 ? float(now) / float(req) : 1.0f);
}

void MissionBox::HideProgress() {
  if (wk::Text* t = progress.Get()) t->SetText("");
  if (wk::Slider* s = sliderComplete.Get()) s->entity().SetActive(false);
  wk::Log::Info("HIDE PROGH");
}
