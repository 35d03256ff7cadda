#include "platform/PlatformTypes.h"

#include "platform/scene/Component.h"

namespace wk {

// The one list of engine component types, in the order scene tools show them.
void RegisterPlatformTypes() {
  [[maybe_unused]] TypeRegistry& r = TypeRegistry::Get();
}

}  // namespace wk
