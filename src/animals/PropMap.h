#pragma once
// Where the props stand, seen from above: the landscape in 1 m cells, marked where a rock, a tree
// or a landmark stands too tall to step over. An animal carried along the ground by code has no
// body to stop it; it asks this map instead, so it stops at a rock as a walking body would rather
// than walk through it.
#include <cstdint>
#include <vector>

#include "platform/physics/Bounds.h"

class PropMap {
 public:
  static constexpr float kCell = 1.0f;  // metres

  // An empty map of the area between (min_x, min_z) and (max_x, max_z).
  void Reset(float min_x, float min_z, float max_x, float max_z);
  // Marks every cell the box covers, seen from above (cells outside the area are left out).
  void Add(const wk::Bounds& box);
  // Whether (x, z) lies in a marked cell; outside the area nothing is.
  bool Blocked(float x, float z) const;
  bool empty() const { return bits_.empty(); }
  int marked() const { return marked_; }

 private:
  bool Cell(float x, float z, int& col, int& row) const;
  float x0_ = 0, z0_ = 0;
  int cols_ = 0, rows_ = 0;
  int marked_ = 0;
  std::vector<uint64_t> bits_;
};
