/*
 * Derives open ally and child slots from the current player level and keeps the two counts.
 * Capacity is recomputed on each call, so a level change shows at once.
 */
#include "core/AllyInfo.h"

#include "core/StaticData.h"

namespace {
// Walks from the front and stops at the first level the player has not reached yet.
template <size_t N>
int Capacity(const std::array<int, N>& levels) {
  int n = 0;
  for (int l : levels) {
    // Needs ascending levels. With {5, 15, 25, 35}, level 15 gives 2, since an equal level counts
    // as reached.
    if (l > StaticData::PlayerLevel) break;
    ++n;
  }
  return n;
}
}  // namespace

void AllyInfo::Init(int allies, int children) {
  ally_count = allies;
  child_count = children;
}

void AllyInfo::set_AllyCount(int value) {
  ally_count = value;
  StaticData::Save();
}

void AllyInfo::set_ChildCount(int value) {
  child_count = value;
  StaticData::Save();
}

int AllyInfo::AllyCapacity() const {
  return Capacity(levels_to_ally);
}
int AllyInfo::ChildCapacity() const {
  return Capacity(levels_to_child);
}

int AllyInfo::NextAllyLevel() const {
  const int c = AllyCapacity();
  // The capacity doubles as the index of the first unreached level: 2 open slots give 25.
  return c < int(levels_to_ally.size()) ? levels_to_ally[size_t(c)] : 0;
}

int AllyInfo::NextChildLevel() const {
  const int c = ChildCapacity();
  return c < int(levels_to_child.size()) ? levels_to_child[size_t(c)] : 0;
}
