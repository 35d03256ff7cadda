#pragma once
// What the HUD's panels need of the player animal, which sits above the HUD in the folder order:
// its stat block and the call that applies a bought upgrade. The game fills these in at start-up;
// tests put stand-ins. Unset, the panels show the stored values and buy without telling anyone.
#include "core/PlayerStats.h"
#include "core/StatType.h"

struct UpgradePlayer {
  static inline PlayerStats* (*Stats)() = nullptr;
  static inline void (*StatIncreased)(StatType type) = nullptr;
};
