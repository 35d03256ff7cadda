#pragma once
#include "platform/scene/World.h"

namespace wk {
// Adds the engine services to a world in their frame order (input, physics, animation, audio...).
void InstallServices(World& world);
}  // namespace wk
