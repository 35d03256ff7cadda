#pragma once
// A regular grid of heights: the ground of the open landscape. The terrain collider owns one and
// the renderer draws from the same data, so what the player sees is what the animals stand on.
//
// Point (c, r) of the grid, c in [0, columns), r in [0, rows), lies at
//   x = origin.x + c * cell_size,  z = origin.z + r * cell_size,  y = origin.y + heights[r *
//   columns + c].
// HeightAt interpolates bilinearly inside a cell. The physics ground is made of two triangles per
// cell, so on a cell whose four corners are not in one plane the two differ by a fraction of that
// cell's twist (a few millimetres on the generated terrain).
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace wk {

struct Heightfield {
  int columns = 0, rows = 0;
  float cell_size = 1;
  Vec3 origin{0};
  std::vector<float> heights;  // row-major, rows × columns
  // Region id per grid point, row-major like heights; empty = one region. Ids of the landscape:
  // 0 Savanna, 1 Forest, 2 Rocky hills, 3 Swamp, 4 Riverbank.
  std::vector<uint8_t> regions;

  // World height of the ground at (x, z); points outside the grid take the nearest edge's height.
  float HeightAt(float x, float z) const;
  // Unit normal of the interpolated surface at (x, z), pointing up; clamped like HeightAt.
  Vec3 NormalAt(float x, float z) const;
  // Region id of the grid point nearest (x, z), clamped like HeightAt; 0 without regions.
  int RegionAt(float x, float z) const;
  float width() const { return columns > 1 ? float(columns - 1) * cell_size : 0.0f; }
  float depth() const { return rows > 1 ? float(rows - 1) * cell_size : 0.0f; }
  bool empty() const { return columns < 2 || rows < 2 || heights.size() != size_t(columns) * rows; }
  float Height(int c, int r) const { return heights[size_t(r) * size_t(columns) + size_t(c)]; }
};

// Settings of a generated landscape: smooth hills of about ±amplitude, with a flat disc of
// flat_radius around the centre of the grid where the player starts.
struct TerrainNoise {
  int seed = 0;
  float amplitude = 6;
  float frequency = 0.01f;  // hills per world unit
  float flat_radius = 20;
};

// Our own gradient noise (hashed lattice, no tables, no std::rand): the same seed gives the same
// hills on every machine and library version. Returns about -1..1.
float TerrainNoiseAt(float x, float z, int seed);

// Heights (row-major, relative to the grid's origin.y) of a columns × rows grid of cell_size,
// centred on its middle point.
std::vector<float> GenerateTerrainHeights(int columns, int rows, float cell_size,
                                          const TerrainNoise& noise);

}  // namespace wk
