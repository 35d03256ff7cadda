#pragma once
// Aids for testing the game by hand, shown only in development builds (App::IsDevelopmentBuild):
// one more player level, 1000 gold, the win screen, a fresh progression (back to the menu), and
// the stats filled up. In other builds the panel switches itself off when the scene loads.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class DebugPanel : public wk::Component {
 public:
  // The list of aids, folded away under the panel's own button.
  wk::EntityRef panel;

  static constexpr int kGold = 1000;

  static void Describe(wk::TypeBuilder<DebugPanel>& t);
  void Awake() override;

  void Toggle();
  void LevelUp();
  void AddGold();
  void ShowWin();
  void ResetProgress();
  void RefillStats();
};
