/*
 * Turns the trigger's enter and exit events into showing or hiding the sleep button, which is
 * looked up anew on each event and left alone when the controller or the button is missing.
 */
#include "player/Sleep.h"

#include "core/MainConroller.h"
#include "platform/physics/Collider.h"

namespace {
void ShowSleepButton(const wk::Collider& other, bool show) {
  if (other.entity().tag() != "Player") return;
  MainConroller* main = MainConroller::Instance();
  if (wk::Button* b = main ? main->sleepButton.Get() : nullptr) b->entity().SetActive(show);
}
}  // namespace

void Sleep::OnTriggerEnter(wk::Collider& other) {
  ShowSleepButton(other, true);
}

void Sleep::OnTriggerExit(wk::Collider& other) {
  ShowSleepButton(other, false);
}
