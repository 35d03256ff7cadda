/*
 * Shows a message, holds it and fades it out, then switches its entity off. Show and ShowText
 * differ only in how they write the label; both stop the running routine first, so an old fade
 * cannot hide the new message.
 */
#include "hud/PopupInfo.h"

#include "platform/core/Time.h"

void PopupInfo::Describe(wk::TypeBuilder<PopupInfo>& t) {
  t.Field("label", &PopupInfo::label)
      .Field("show_time", &PopupInfo::show_time)
      .Field("flash_time", &PopupInfo::flash_time)
      .Method("Show", &PopupInfo::Show);
}

void PopupInfo::Show(std::string text) {
  entity().SetActive(true);
  StopAllRoutines();
  if (wk::Text* l = label.Get()) l->SetText(std::move(text));
  StartRoutine("cr_Show", cr_Show());
}

void PopupInfo::ShowText(std::string_view text) {
  entity().SetActive(true);
  StopAllRoutines();
  if (wk::Text* l = label.Get()) l->text.assign(text);
  StartRoutine("cr_Show", cr_Show());
}

wk::Routine PopupInfo::cr_Show() {
  if (wk::Text* l = label.Get()) l->color = wk::Color(1, 1, 1, 1);
  // With show_time 2 and flash_time 1 the text stays opaque for 3 seconds, fades during the fourth
  // and is then hidden.
  float t = show_time;
  co_await wk::WaitSeconds(show_time);
  if (!(t > 0)) {
    entity().SetActive(false);
    co_return;
  }
  // Fades over another show_time, partly transparent only once t drops below flash_time.
  while (t > 0) {
    co_await wk::NextFrame();
    t -= wk::Time::Delta();
    if (wk::Text* l = label.Get())
      l->color.a = flash_time > 0 ? std::min(1.0f, std::max(0.0f, t / flash_time)) : 0.0f;
  }
  entity().SetActive(false);
}
