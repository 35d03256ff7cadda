#include "hud/HudTypes.h"

#include "hud/AchievementAttribute.h"
#include "hud/AchievementPanel.h"
#include "hud/CD_Button.h"
#include "hud/DamagePopup.h"
#include "hud/HealthIndicator.h"
#include "hud/InGamePopup.h"
#include "hud/Indicator.h"
#include "hud/InfoWindow.h"
#include "hud/PopupInfo.h"
#include "hud/Radar.h"
#include "hud/Sounder.h"
#include "platform/scene/Component.h"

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
}
