#pragma once

namespace wk {
// Registers every component type of the engine layer (physics, animation, audio, ui, cameras...).
// Safe to call more than once.
void RegisterPlatformTypes();
}  // namespace wk
