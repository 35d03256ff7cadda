/*
 * Passes button calls on to the MainConroller. Main() looks the instance up at every call, so no
 * pointer is kept here that could outlive it. When there is none, it logs an error and returns
 * null, and the called method then does nothing.
 */
#include "hud/PauseButtons.h"

#include "core/MainConroller.h"
#include "platform/core/Log.h"

namespace {
MainConroller* Main() {
  MainConroller* m = MainConroller::Instance();
  if (!m) wk::Log::Error("PauseButtons: no MainConroller in the scene");
  return m;
}
}  // namespace

void PauseButtons::Describe(wk::TypeBuilder<PauseButtons>& t) {
  // Buttons reach these methods by their text names, so renaming one here breaks the bindings that
  // use it.
  t.Method("Pause", &PauseButtons::Pause)
      .Method("Play", &PauseButtons::Play)
      .Method("Restart", &PauseButtons::Restart)
      .Method("Menu", &PauseButtons::Menu)
      .Method("NextLevel", &PauseButtons::NextLevel)
      .Method("Rate", &PauseButtons::Rate);
}

void PauseButtons::Pause() {
  if (MainConroller* m = Main()) m->Pause();
}
void PauseButtons::Play(bool showStick) {
  if (MainConroller* m = Main()) m->Play(showStick);
}
void PauseButtons::Restart() {
  if (MainConroller* m = Main()) m->Restart();
}
void PauseButtons::Menu() {
  if (MainConroller* m = Main()) m->Menu();
}
void PauseButtons::NextLevel() {
  if (MainConroller* m = Main()) m->NextLevel();
}
void PauseButtons::Rate() {
  if (MainConroller* m = Main()) m->Rate();
}
