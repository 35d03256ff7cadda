/*
 * Holds a current and a maximum value per stat, in two maps filled together by the constructors.
 * The methods that write a current value go through Store, which clamps it and refuses a stat the
 * block does not hold. They then raise OnValueChanged with the stored value, not the requested
 * one.
 */
#include "core/PlayerStats.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace {
void MissingStat(StatType type) {
  wk::Log::Error("PlayerStats: stat " + std::to_string(int(type)) + " is not in this block");
}
}  // namespace

PlayerStats::PlayerStats(int max_hp, int max_hunger, int max_energy, int max_damage, int max_armor,
                         int max_regenHp) {
  // The order must follow the numbers of StatType, which index this array.
  const int maxima[] = {max_hp, max_hunger, max_energy, max_damage, max_armor, max_regenHp};
  for (StatType t : kAllStats) {
    max_values[t] = maxima[int(t)];
    current_values[t] = maxima[int(t)];
  }
}

// Only the stats in the map are held; reading another logs a line and gives 0.
PlayerStats::PlayerStats(const std::map<StatType, int>& values) {
  for (const auto& [t, v] : values) {
    current_values[t] = v;
    max_values[t] = v;
  }
}

int PlayerStats::GetCurrentValue(StatType type) const {
  auto it = current_values.find(type);
  if (it == current_values.end()) return MissingStat(type), 0;
  return it->second;
}

int PlayerStats::GetMaxValue(StatType type) const {
  auto it = max_values.find(type);
  if (it == max_values.end()) return MissingStat(type), 0;
  return it->second;
}

void PlayerStats::SetMaxValue(StatType type, int value) {
  if (!max_values.count(type)) return MissingStat(type);
  max_values[type] = value;
}

// With a maximum of 80, 95 is stored as 80 and -5 as 0.
int PlayerStats::Store(StatType type, int value, bool& ok) {
  ok = current_values.count(type) && max_values.count(type);
  if (!ok) return MissingStat(type), 0;
  // Not std::clamp: a maximum set below 0 must not make the range inverted (undefined there).
  const int stored = std::max(0, std::min(value, max_values[type]));
  current_values[type] = stored;
  return stored;
}

void PlayerStats::Item(StatType type, int value) {
  bool ok = false;
  const int stored = Store(type, value, ok);
  if (!ok) return;
  if (type == StatType::health || type == StatType::hunger || type == StatType::energy)
    OnValueChanged.Raise(type, stored);
}

// Unlike Item, reports every held stat, even when the value stays the same.
void PlayerStats::SetCurrentValue(StatType type, int value) {
  bool ok = false;
  const int stored = Store(type, value, ok);
  if (ok) OnValueChanged.Raise(type, stored);
}

void PlayerStats::AddValue(StatType type, int delta) {
  SetCurrentValue(type, GetCurrentValue(type) + delta);
}

void PlayerStats::Incriment(StatType type) {
  AddValue(type, 1);
}
void PlayerStats::Decriment(StatType type) {
  AddValue(type, -1);
}
