#pragma once
// Opens and closes the achievements panel: from its HUD button in play, and from the pause panel
// (call Open, or bind a button to "AchievementPanel.Open"). Opened in play it pauses the game and
// resumes it on closing; opened while the game is already paused it leaves the pause alone, so the
// pause panel behind it stays paused.
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

class AchievementPanel : public wk::Component {
 public:
  wk::EntityRef panel;
  wk::Ref<wk::Button> openButton;
  wk::Ref<wk::Button> closeButton;

  static AchievementPanel* Instance() { return instance_.Get(); }
  static void Describe(wk::TypeBuilder<AchievementPanel>& t);
  void Awake() override;
  void OnEnable() override;

  void Open();
  void Close();
  bool IsOpen() const;

 private:
  bool paused_here_ = false;
  static inline wk::StaticInstance<AchievementPanel> instance_;
};
