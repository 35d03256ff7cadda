#pragma once
// The player's stat block: current and maximum value of each stat, and an event on every change.
#include <map>

#include "core/StatType.h"
#include "platform/core/Event.h"

class PlayerStats {
 public:
  PlayerStats(int max_hp, int max_hunger, int max_energy, int max_damage, int max_armor,
              int max_regenHp);
  explicit PlayerStats(const std::map<StatType, int>& values);

  wk::Event<StatType, int> OnValueChanged;
  std::map<StatType, int> current_values;
  std::map<StatType, int> max_values;

  // The indexer: reading gives the current value; writing clamps and reports only the three
  // consumable stats (health, hunger, energy), since the bars only follow those.
  int Item(StatType type) const { return GetCurrentValue(type); }
  void Item(StatType type, int value);

  int GetCurrentValue(StatType type) const;
  int GetMaxValue(StatType type) const;
  // Stores the maximum only: the current value stays above it until the next clamping write.
  void SetMaxValue(StatType type, int value);
  void SetCurrentValue(StatType type, int value);
  void AddValue(StatType type, int delta);
  void Incriment(StatType type);
  void Decriment(StatType type);

 private:
  // Clamps into [0, max], stores and returns the stored value; false `ok` for a stat not held.
  int Store(StatType type, int value, bool& ok);
};
