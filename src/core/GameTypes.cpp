#include "core/GameTypes.h"

#include "platform/PlatformTypes.h"
#include "platform/scene/Component.h"

// The one list of the game's component types. A type missing here cannot appear in a scene file.
void RegisterGameTypes() {
  wk::RegisterPlatformTypes();
  [[maybe_unused]] wk::TypeRegistry& r = wk::TypeRegistry::Get();
}
