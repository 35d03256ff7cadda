#pragma once
// The six stats. The numbers are stored in scene data (food stat pairs), so they never change.
enum class StatType { health = 0, hunger = 1, energy = 2, damage = 3, armor = 4, regenHp = 5 };

inline constexpr StatType kAllStats[] = {StatType::health, StatType::hunger, StatType::energy,
                                         StatType::damage, StatType::armor,  StatType::regenHp};
