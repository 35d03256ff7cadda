#include "core/GameTypes.h"

#include "animals/AnimalsTypes.h"
#include "core/Loading.h"
#include "core/LvlButton.h"
#include "core/MainConroller.h"
#include "core/MenuController.h"
#include "core/MonoPull.h"
#include "hud/CD_Button.h"
#include "hud/DamagePopup.h"
#include "hud/InGamePopup.h"
#include "hud/InfoWindow.h"
#include "hud/PopupInfo.h"
#include "hud/Radar.h"
#include "hud/Sounder.h"
#include "platform/PlatformTypes.h"
#include "platform/scene/Component.h"
#include "player/PlayerTypes.h"

// The one list of the game's component types. A type missing here cannot appear in a scene file.
void RegisterGameTypes() {
  wk::RegisterPlatformTypes();
  wk::TypeRegistry& r = wk::TypeRegistry::Get();
  // Core.
  r.Add<MonoPull>("MonoPull");
  r.Add<Loading>("Loading");
  r.Add<LvlButton>("LvlButton");
  r.Add<MenuController>("MenuController");
  // HUD (before the main controller, whose fields refer to them).
  r.Add<PopupInfo>("PopupInfo");
  r.Add<InGamePopup>("InGamePopup");
  r.Add<DamagePopup>("DamagePopup");
  r.Add<InfoWindow>("InfoWindow");
  r.Add<Sounder>("Sounder");
  r.Add<CD_Button>("CD_Button");
  r.Add<Radar>("Radar");
  r.Add<MainConroller>("MainConroller");
  // Player and its HUD (src/player/PlayerTypes.cpp).
  RegisterPlayerTypes();
  // Animals and the animation state hooks their controllers name (after the player: an animal is
  // a Food).
  RegisterAnimalsTypes(r);
}
