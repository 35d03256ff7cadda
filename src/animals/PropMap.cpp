/*
 * Keeps one bit per cell, row after row, packed into 64-bit words. Reset sizes the grid, Add sets
 * the bits under a box and Blocked reads one back. Until Reset has been given a real area, Add
 * does nothing and Blocked answers false.
 */
#include "animals/PropMap.h"

#include <algorithm>
#include <cmath>

void PropMap::Reset(float min_x, float min_z, float max_x, float max_z) {
  bits_.clear();
  marked_ = 0;
  cols_ = rows_ = 0;
  if (!(max_x > min_x) || !(max_z > min_z)) return;
  x0_ = min_x;
  z0_ = min_z;
  cols_ = int(std::ceil((max_x - min_x) / kCell));
  rows_ = int(std::ceil((max_z - min_z) / kCell));
  // Rounds up to whole words: 100 cells take (100 + 63) / 64 = 2.
  bits_.assign((size_t(cols_) * size_t(rows_) + 63) / 64, 0);
}

bool PropMap::Cell(float x, float z, int& col, int& row) const {
  const float fx = (x - x0_) / kCell, fz = (z - z0_) / kCell;
  // NaN fails both tests too.
  if (!(fx >= 0 && fx < float(cols_)) || !(fz >= 0 && fz < float(rows_))) return false;
  col = int(fx);
  row = int(fz);
  return true;
}

void PropMap::Add(const wk::Bounds& box) {
  if (bits_.empty()) return;
  const wk::Vec3 lo = box.min(), hi = box.max();
  if (!(hi.x >= lo.x) || !(hi.z >= lo.z)) return;
  // A box outside the grid leaves an empty range: with 10 columns, one over columns 12 to 14 gives
  // c0 = 12, c1 = 9.
  const int c0 = std::max(int(std::floor((lo.x - x0_) / kCell)), 0);
  const int c1 = std::min(int(std::floor((hi.x - x0_) / kCell)), cols_ - 1);
  const int r0 = std::max(int(std::floor((lo.z - z0_) / kCell)), 0);
  const int r1 = std::min(int(std::floor((hi.z - z0_) / kCell)), rows_ - 1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const size_t i = size_t(r) * size_t(cols_) + size_t(c);
      const uint64_t bit = uint64_t(1) << (i % 64);
      if (bits_[i / 64] & bit) continue;
      bits_[i / 64] |= bit;
      ++marked_;
    }
}

bool PropMap::Blocked(float x, float z) const {
  int c = 0, r = 0;
  if (bits_.empty() || !Cell(x, z, c, r)) return false;
  const size_t i = size_t(r) * size_t(cols_) + size_t(c);
  return (bits_[i / 64] >> (i % 64)) & 1u;
}
