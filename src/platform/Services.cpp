#include "platform/Services.h"

namespace wk {

void InstallServices(World& world, bool headless) {
  (void)world;
  (void)headless;
}

}  // namespace wk
