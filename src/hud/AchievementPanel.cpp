/*
 * Shows and hides the achievements panel and keeps the game's pause in step with it. Opening
 * remembers whether this panel caused the pause, and closing resumes play only in that case.
 */
#include "hud/AchievementPanel.h"

#include "core/MainConroller.h"
#include "platform/core/Time.h"

void AchievementPanel::Describe(wk::TypeBuilder<AchievementPanel>& t) {
  t.Field("panel", &AchievementPanel::panel)
      .Field("openButton", &AchievementPanel::openButton)
      .Field("closeButton", &AchievementPanel::closeButton)
      .Method("Open", &AchievementPanel::Open)
      .Method("Close", &AchievementPanel::Close);
}

void AchievementPanel::Awake() {
  instance_.Set(this);
}

void AchievementPanel::OnEnable() {
  if (wk::Button* b = openButton.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [this] { Open(); });
  }
  if (wk::Button* b = closeButton.Get()) {
    b->RemoveAllListeners();
    b->AddListener(this, [this] { Close(); });
  }
}

bool AchievementPanel::IsOpen() const {
  const wk::Entity* p = panel.Get();
  return p && p->active_self();
}

void AchievementPanel::Open() {
  wk::Entity* p = panel.Get();
  // A repeated Open must stop here: it would find the time scale already 0, clear the flag, and
  // Close would then leave the game paused.
  if (!p || IsOpen()) return;
  paused_here_ = wk::Time::Scale() > 0;
  if (paused_here_)
    if (MainConroller* m = MainConroller::Instance()) m->Pause();
  p->SetActive(true);
}

void AchievementPanel::Close() {
  wk::Entity* p = panel.Get();
  if (!p || !IsOpen()) return;
  p->SetActive(false);
  if (paused_here_)
    if (MainConroller* m = MainConroller::Instance()) m->Play(true);
  // The pause has been given back, so the next Open decides afresh.
  paused_here_ = false;
}
