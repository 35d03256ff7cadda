/*
 * Development shortcuts that change the live progression, refill the player's stats or bring up
 * the win screen. They work directly on the shared progression store and then ask the main
 * controller or the player to refresh what is shown. The panel's entity switches itself off in
 * builds not marked as development.
 */
#include "hud/DebugPanel.h"

#include <string>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/PausePanel.h"
#include "hud/UpgradePlayer.h"
#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

void DebugPanel::Describe(wk::TypeBuilder<DebugPanel>& t) {
  t.Field("panel", &DebugPanel::panel)
      .Method("Toggle", &DebugPanel::Toggle)
      .Method("LevelUp", &DebugPanel::LevelUp)
      .Method("AddGold", &DebugPanel::AddGold)
      .Method("ShowWin", &DebugPanel::ShowWin)
      .Method("ResetProgress", &DebugPanel::ResetProgress)
      .Method("RefillStats", &DebugPanel::RefillStats);
}

void DebugPanel::Awake() {
  if (!wk::App::IsDevelopmentBuild()) entity().SetActive(false);
}

void DebugPanel::Toggle() {
  wk::Entity* p = panel.Get();
  if (!p) return;
  p->SetActive(!p->active_self());
  // Read again after the switch, so the open-screens list follows the panel's new state.
  if (p->active_self())
    OpenScreens::Opened(*p);
  else
    OpenScreens::Closed(*p);
}

void DebugPanel::LevelUp() {
  if (StaticData::PlayerLevel >= StaticData::kMaxPlayerLevel) return;
  StaticData::PlayerLevel += 1;
  StaticData::Save();
  StaticData::OnGain.Raise();  // the player grows and shows its level
}

void DebugPanel::AddGold() {
  StaticData::AddGold(kGold);
  if (MainConroller* main = MainConroller::Instance()) main->ShowGold();
}

void DebugPanel::ShowWin() {
  // Goes straight to the win screen, skipping TaskCompleted, which is what unlocks the next
  // mission.
  if (MainConroller* main = MainConroller::Instance()) main->InvokeWinShow();
}

void DebugPanel::ResetProgress() {
  // Everything the game stored goes; the settings of the build itself (identity, ad key, this
  // flag) and the player's sound choice are put back.
  struct Kept {
    const char* key;
    bool text;
    bool had = false;
    int number = 0;
    std::string value;
  };
  Kept kept[] = {{"app.identifier", true, false, 0, {}},
                 {"app.development_build", false, false, 0, {}},
                 {"ads.sdk_key", true, false, 0, {}},
                 {PausePanel::kSoundKey, false, false, 0, {}}};
  // Must run before DeleteAll, since afterwards there is nothing left to read.
  for (Kept& k : kept) {
    k.had = wk::Prefs::HasKey(k.key);
    if (k.text)
      k.value = wk::Prefs::GetString(k.key);
    else
      k.number = wk::Prefs::GetInt(k.key);
  }
  wk::Prefs::DeleteAll();
  for (const Kept& k : kept) {
    // A key that was absent stays absent; writing it back would store a default and make HasKey
    // true.
    if (!k.had) continue;
    if (k.text)
      wk::Prefs::SetString(k.key, k.value);
    else
      wk::Prefs::SetInt(k.key, k.number);
  }
  StaticData::ally_info.Init(0, 0);
  // The mission level lives only in memory, so wiping the settings does not reset it.
  StaticData::MissionLevel = 1;
  StaticData::LoadDefault();  // the new game's values, saved
  wk::Prefs::Save();
  wk::Log::Info("Progress reset");
  // Last, so the menu scene loads with the reset values in place.
  if (MainConroller* main = MainConroller::Instance()) main->Menu();
}

void DebugPanel::RefillStats() {
  // Null both when the hook is unset and when there is no player; either way there is nothing to
  // refill.
  PlayerStats* stats = UpgradePlayer::Stats ? UpgradePlayer::Stats() : nullptr;
  if (!stats) return;
  for (StatType t : kAllStats) stats->Item(t, stats->GetMaxValue(t));
}
