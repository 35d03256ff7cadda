/*
 * Connects the HUD to the platform at two points. RegisterHudTypes enters the HUD's component
 * classes in the type registry, each under a text name. InstallHud adds a "screen" field to the
 * report, whose value comes from the record that OpenScreens keeps.
 */
#include "hud/HudTypes.h"

#include "hud/AchievementAttribute.h"
#include "hud/AchievementPanel.h"
#include "hud/CD_Button.h"
#include "hud/DamagePopup.h"
#include "hud/DeadScreen.h"
#include "hud/DebugPanel.h"
#include "hud/HealthIndicator.h"
#include "hud/InGamePopup.h"
#include "hud/Indicator.h"
#include "hud/InfoWindow.h"
#include "hud/LooseScrin.h"
#include "hud/PauseButtons.h"
#include "hud/PausePanel.h"
#include "hud/PopupInfo.h"
#include "hud/Radar.h"
#include "hud/Sounder.h"
#include "hud/StatisticBox.h"
#include "hud/UpgradeBox.h"
#include "hud/UpgradeItem.h"
#include "hud/WinScreen.h"
#include "platform/app/Report.h"
#include "platform/scene/Component.h"

// Each string repeats the spelling of its class, LooseScrin included. Classes without behaviour of
// their own, such as InfoWindow, are registered as well.
void RegisterHudTypes(wk::TypeRegistry& r) {
  r.Add<PopupInfo>("PopupInfo");
  r.Add<InGamePopup>("InGamePopup");
  r.Add<DamagePopup>("DamagePopup");
  r.Add<InfoWindow>("InfoWindow");
  r.Add<Sounder>("Sounder");
  r.Add<CD_Button>("CD_Button");
  r.Add<Indicator>("Indicator");
  r.Add<HealthIndicator>("HealthIndicator");
  r.Add<Radar>("Radar");
  r.Add<AchievementAttribute>("AchievementAttribute");
  r.Add<AchievementPanel>("AchievementPanel");
  r.Add<WinScreen>("WinScreen");
  r.Add<DeadScreen>("DeadScreen");
  r.Add<LooseScrin>("LooseScrin");
  r.Add<UpgradeItem>("UpgradeItem");
  r.Add<StatisticBox>("StatisticBox");
  r.Add<UpgradeBox>("UpgradeBox");
  r.Add<PauseButtons>("PauseButtons");
  r.Add<PausePanel>("PausePanel");
  r.Add<DebugPanel>("DebugPanel");
}

void InstallHud() {
  // The name of the newest screen still up (win, death, pause, upgrades, ...), or null.
  wk::Report::Add("screen", []() -> nlohmann::json {
    // Current() drops screens that are gone or inactive before it answers, so this names one that
    // is still up.
    const std::string s = OpenScreens::Current();
    // A default-built json value is null, which keeps "no screen" apart from an empty name.
    return s.empty() ? nlohmann::json() : nlohmann::json(s);
  });
}
