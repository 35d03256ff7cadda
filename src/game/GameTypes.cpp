#include "game/GameTypes.h"

#include "allies/AlliesTypes.h"
#include "ambience/AmbienceTypes.h"
#include "animals/AnimalsTypes.h"
#include "core/CoreTypes.h"
#include "core/MainConroller.h"
#include "hud/HudTypes.h"
#include "missions/MissionsTypes.h"
#include "missions/QuestTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/scene/Component.h"
#include "player/PlayerTypes.h"
#include "services/ServicesTypes.h"

// The one list of the game's component types, folder by folder from the bottom up. A type missing
// here cannot appear in a scene file.
void RegisterGameTypes() {
  wk::RegisterPlatformTypes();
  wk::TypeRegistry& r = wk::TypeRegistry::Get();
  RegisterCoreTypes(r);
  RegisterServicesTypes(r);
  RegisterHudTypes(r);
  RegisterPlayerTypes(r);
  RegisterAnimalsTypes(r);
  RegisterAlliesTypes(r);
  RegisterMissionsTypes(r);
  RegisterQuestTypes(r);
  RegisterAmbienceTypes(r);
  // Last: its fields refer to the controllers of every folder.
  r.Add<MainConroller>("MainConroller");
}
