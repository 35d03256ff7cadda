/*
 * Runs a button's cooldown: the button is switched off, a routine drains the fill image frame by
 * frame, then the button comes back.
 */
#include "hud/CD_Button.h"

#include "platform/core/Time.h"

void CD_Button::Describe(wk::TypeBuilder<CD_Button>& t) {
  t.Field("button", &CD_Button::button)
      .Field("fill", &CD_Button::fill)
      .Field("time", &CD_Button::time)
      .Method("Init", &CD_Button::Init)
      .Method("StartCD", &CD_Button::StartCD);
}

void CD_Button::StartCD() {
  if (wk::Button* b = button.Get()) b->interactable = false;
  if (wk::Image* f = fill.Get()) {
    f->set_enabled(true);
    f->set_fill_amount(1);
  }
  // Restarting replaces a running countdown; otherwise the older one would re-enable the button
  // early.
  StopRoutine("cr_Timer");
  StartRoutine("cr_Timer", cr_Timer());
}

wk::Routine CD_Button::cr_Timer() {
  float t = time;
  while (t > 0) {
    co_await wk::NextFrame();
    t -= wk::Time::Delta();
    // With time 2, after half a second t is 1.5 and the fill 0.75.
    if (wk::Image* f = fill.Get()) f->set_fill_amount(time > 0 ? t / time : 0);
  }
  if (wk::Button* b = button.Get()) b->interactable = true;
  if (wk::Image* f = fill.Get()) f->set_enabled(false);
}
