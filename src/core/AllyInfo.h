#pragma once
// How many allies and offspring the player has, and the player levels that open more slots.
#include <array>

class AllyInfo {
 public:
  int ally_count = 0;
  int child_count = 0;
  static constexpr std::array<int, 4> levels_to_ally{5, 15, 25, 35};
  static constexpr std::array<int, 3> levels_to_child{10, 20, 30};

  // Sets both counts without saving (the store's Load uses it).
  void Init(int ally_count, int child_count);

  int AllyCount() const { return ally_count; }
  int ChildCount() const { return child_count; }
  // Writing a count saves the whole progression at once; the platform commits it to disk at its
  // next save (scene load, focus loss, quit).
  void set_AllyCount(int value);
  void set_ChildCount(int value);

  int AllyCapacity() const;
  int ChildCapacity() const;
  bool AllyAllowed() const { return ally_count < AllyCapacity(); }
  bool ChildAllowed() const { return child_count < ChildCapacity(); }
  // The player level that opens the next slot; 0 when every slot is already open.
  int NextAllyLevel() const;
  int NextChildLevel() const;
};
