#pragma once
// The screen shown when the player animal dies: the player's death switches it on (and pauses the
// game), its replay button asks for an interstitial on top of what the scene binds to it (the
// main controller's restart), and the player's revival switches it off.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class DeadScreen : public wk::Component {
 public:
  wk::Ref<wk::Button> replatButton;

  // The player sits above the HUD: the game sets what revives it (PlayerController::Revival).
  static inline void (*Revival)() = nullptr;
  // Asks the ads manager for an interstitial with no completion action; set by the game.
  static inline void (*ShowInterstitial)() = nullptr;

  static void Describe(wk::TypeBuilder<DeadScreen>& t);
  void OnEnable() override;
  void OnDisable() override;

  void ButtonHandler();
  // Revives the player; bound to no control by default (a revive offer may use it).
  void GiveReward();
};
