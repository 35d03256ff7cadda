/*
 * Runs the pause panel with its sub-screens and keeps the shared list of open screens. Open pauses
 * the game through MainConroller, shows the panel and records it; Resume undoes this, sub-screens
 * first. OpenScreens is static, so other screens add themselves to the same list, and its
 * end-screen flag keeps the pause panel from opening. The sound choice lives in the stored
 * setting, with a copy in sound_on_ that Update enforces.
 */
#include "hud/PausePanel.h"

#include <algorithm>

#include "core/MainConroller.h"
#include "hud/AchievementPanel.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/storage/SettingsStore.h"

void OpenScreens::Prune() {
  // Catches screens that went away without calling Closed: destroyed, or switched off themselves
  // or through a parent.
  std::erase_if(open_, [](const Entry& e) {
    const wk::Entity* s = e.entity.Get();
    return !s || !s->ActiveInHierarchy();
  });
}

void OpenScreens::Opened(wk::Entity& screen, std::string name) {
  // Removing an earlier entry first keeps a screen from being listed twice and moves a reopened
  // one to the newest place. It also discards the end-screen mark, so MarkEndScreen has to come
  // after Opened.
  Closed(screen);
  if (open_.capacity() == 0) open_.reserve(8);
  open_.push_back({wk::EntityRef(&screen), false, std::move(name)});
}

void OpenScreens::MarkEndScreen(wk::Entity& screen) {
  for (Entry& e : open_)
    if (e.entity.Get() == &screen) e.end_screen = true;
}

void OpenScreens::Closed(wk::Entity& screen) {
  std::erase_if(open_, [&screen](const Entry& e) { return e.entity.Get() == &screen; });
}

std::string OpenScreens::Current() {
  Prune();
  if (open_.empty()) return {};
  const Entry& e = open_.back();
  // Prune has just removed entries whose entity is gone, so Get() is not null here.
  return e.name.empty() ? e.entity.Get()->name() : e.name;
}

bool OpenScreens::EndScreenUp() {
  Prune();
  return std::any_of(open_.begin(), open_.end(), [](const Entry& e) { return e.end_screen; });
}

void PausePanel::Describe(wk::TypeBuilder<PausePanel>& t) {
  t.Field("panel", &PausePanel::panel)
      .Field("upgrades", &PausePanel::upgrades)
      .Field("upgradeBox", &PausePanel::upgradeBox)
      .Field("statisticBox", &PausePanel::statisticBox)
      .Field("soundLabel", &PausePanel::soundLabel)
      .Field("achievementsButton", &PausePanel::achievementsButton)
      .Method("Open", &PausePanel::Open)
      .Method("Resume", &PausePanel::Resume)
      .Method("ToggleSound", &PausePanel::ToggleSound)
      .Method("OpenUpgrades", &PausePanel::OpenUpgrades)
      .Method("CloseUpgrades", &PausePanel::CloseUpgrades)
      .Method("OpenAchievements", &PausePanel::OpenAchievements);
}

bool PausePanel::SoundOn() {
  // With nothing stored yet, the sound counts as on.
  return wk::Prefs::GetInt(kSoundKey, 1) != 0;
}

void PausePanel::Awake() {
  sound_on_ = SoundOn();
  wk::AudioListener::set_volume(sound_on_ ? 1.0f : 0.0f);
  ShowSound();
}

void PausePanel::Update() {
  // The ads manager turns the volume back to 1 when an advertisement closes; a player who
  // switched the sound off keeps it off.
  if (!sound_on_ && wk::AudioListener::volume() != 0.0f) wk::AudioListener::set_volume(0);
}

bool PausePanel::IsOpen() const {
  const wk::Entity* p = panel.Get();
  // Tests the panel's own flag, so a switched-off parent does not make it count as closed.
  return p && p->active_self();
}

void PausePanel::Open() {
  if (IsOpen() || OpenScreens::EndScreenUp() || wk::Time::Scale() == 0) return;
  wk::Entity* p = panel.Get();
  if (!p) return;
  if (MainConroller* main = MainConroller::Instance()) main->Pause();
  if (wk::Entity* b = achievementsButton.Get())
    b->SetActive(AchievementPanel::Instance() != nullptr);
  // Switched on before it is recorded, since Prune drops entries that are not active.
  p->SetActive(true);
  OpenScreens::Opened(*p);
  ShowSound();
}

void PausePanel::Hide(const wk::EntityRef& ref) {
  if (wk::Entity* e = ref.Get()) {
    e->SetActive(false);
    OpenScreens::Closed(*e);
  }
}

void PausePanel::Resume() {
  // Without this check, a Resume while the panel is closed would still call Play on the
  // controller.
  if (!IsOpen()) return;
  Hide(upgrades);
  if (AchievementPanel* a = AchievementPanel::Instance())
    if (a->IsOpen()) a->Close();
  Hide(panel);
  if (MainConroller* main = MainConroller::Instance()) main->Play(true);
}

void PausePanel::ToggleSound() {
  const bool on = !SoundOn();
  // Update mutes the listener whenever this copy is false, so leaving it stale would silence the
  // sound again right after it is switched on.
  sound_on_ = on;
  wk::Prefs::SetInt(kSoundKey, on ? 1 : 0);
  wk::Prefs::Save();
  wk::AudioListener::set_volume(on ? 1.0f : 0.0f);
  ShowSound();
}

void PausePanel::ShowSound() {
  if (wk::Text* t = soundLabel.Get()) t->SetText(SoundOn() ? "Sound: On" : "Sound: Off");
}

void PausePanel::OpenUpgrades() {
  wk::Entity* u = upgrades.Get();
  if (!IsOpen() || !u) return;
  u->SetActive(true);
  OpenScreens::Opened(*u);
  if (UpgradeBox* b = upgradeBox.Get()) b->Show();
  if (StatisticBox* s = statisticBox.Get()) s->Show();
}

void PausePanel::CloseUpgrades() {
  Hide(upgrades);
}

void PausePanel::OpenAchievements() {
  AchievementPanel* a = AchievementPanel::Instance();
  if (!IsOpen() || !a) return;
  a->Open();
  // Recorded under a fixed name, so Current() does not report the name of the inner panel entity.
  if (wk::Entity* p = a->panel.Get()) OpenScreens::Opened(*p, "AchievementPanel");
}
