/*
 * Registers the death screen as an open end screen while it is enabled, and passes its button and
 * revive action on to hooks set from outside. A hook that is still null is skipped.
 */
#include "hud/DeadScreen.h"

#include "hud/PausePanel.h"

void DeadScreen::Describe(wk::TypeBuilder<DeadScreen>& t) {
  t.Field("replatButton", &DeadScreen::replatButton)
      .Method("ButtonHandler", &DeadScreen::ButtonHandler)
      .Method("GiveReward", &DeadScreen::GiveReward);
}

void DeadScreen::OnEnable() {
  OpenScreens::Opened(entity());
  OpenScreens::MarkEndScreen(entity());
  if (wk::Button* b = replatButton.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [this] { ButtonHandler(); });
  }
}

void DeadScreen::OnDisable() {
  OpenScreens::Closed(entity());
}

void DeadScreen::ButtonHandler() {
  if (ShowInterstitial) ShowInterstitial();
}

void DeadScreen::GiveReward() {
  if (Revival) Revival();
}
