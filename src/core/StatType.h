#pragma once
// The six stats. The numbers are stored in scene data (food stat pairs), so they never change.
#include "platform/core/EnumRange.h"

enum class StatType { health = 0, hunger = 1, energy = 2, damage = 3, armor = 4, regenHp = 5 };
constexpr wk::EnumRange EnumRangeOf(StatType) {
  return {0, 5};
}

inline constexpr StatType kAllStats[] = {StatType::health, StatType::hunger, StatType::energy,
                                         StatType::damage, StatType::armor,  StatType::regenHp};
