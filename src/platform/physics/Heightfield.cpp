/*
 * Answers height, slope and region at a world position from a row-major grid, and generates such
 * grids from layered gradient noise. Lookups of height and normal go through Locate, which turns a
 * position into a cell and a place inside it, then blend the cell's four corner heights.
 * Generation runs the other way: each grid point becomes a centred position, is fed to the noise
 * and flattened near the middle. No state is kept between calls, so the result depends on the
 * arguments alone.
 */
#include "platform/physics/Heightfield.h"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

struct Cell {
  int c = 0, r = 0;
  float fx = 0, fz = 0;  // position inside the cell, 0..1
  bool clamped_x = false, clamped_z = false;
};

// Finds the cell under (x, z), clamping to the grid; a one-point-wide grid has no cells.
Cell Locate(const Heightfield& h, float x, float z) {
  // Callers rule out an empty grid first: with fewer than two columns or rows the indices below
  // would go negative.
  Cell cell;
  const float u = (x - h.origin.x) / h.cell_size;
  const float v = (z - h.origin.z) / h.cell_size;
  const float max_u = float(h.columns - 1), max_v = float(h.rows - 1);
  // Infinity and NaN become 0 here, since converting them to int is undefined.
  const float cu = std::clamp(std::isfinite(u) ? u : 0.0f, 0.0f, max_u);
  const float cv = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, max_v);
  // Written as a negation so that NaN counts as clamped, as does a point exactly on the edge.
  cell.clamped_x = !(u > 0.0f && u < max_u);
  cell.clamped_z = !(v > 0.0f && v < max_v);
  // The last grid line belongs to the cell before it: with 5 columns, u = 4 gives c = 3 and fx =
  // 1, so c + 1 stays in the grid.
  cell.c = std::min(int(cu), h.columns - 2);
  cell.r = std::min(int(cv), h.rows - 2);
  cell.fx = cu - float(cell.c);
  cell.fz = cv - float(cell.r);
  return cell;
}

// Unsigned arithmetic wraps by definition, so negative lattice coordinates are fine.
uint32_t Hash(int x, int z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= uint32_t(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= uint32_t(z) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Eight unit gradients; a table instead of sin/cos keeps the noise bit-identical everywhere.
constexpr float kDiag = 0.70710678f;
constexpr float kGradients[8][2] = {{1, 0},          {-1, 0},         {0, 1},
                                    {0, -1},         {kDiag, kDiag},  {-kDiag, kDiag},
                                    {kDiag, -kDiag}, {-kDiag, -kDiag}};

float Corner(int ix, int iz, float dx, float dz, uint32_t seed) {
  const float* g = kGradients[Hash(ix, iz, seed) & 7u];
  return g[0] * dx + g[1] * dz;
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring noise
// cells join without a crease.
float Fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Gradient(float x, float z, uint32_t seed) {
  // Floor, not truncation: x = -0.25 belongs to cell -1 with dx = 0.75.
  const float fx0 = std::floor(x), fz0 = std::floor(z);
  const int ix = int(fx0), iz = int(fz0);
  const float dx = x - fx0, dz = z - fz0;
  const float n00 = Corner(ix, iz, dx, dz, seed);
  const float n10 = Corner(ix + 1, iz, dx - 1, dz, seed);
  const float n01 = Corner(ix, iz + 1, dx, dz - 1, seed);
  const float n11 = Corner(ix + 1, iz + 1, dx - 1, dz - 1, seed);
  const float u = Fade(dx), v = Fade(dz);
  const float a = n00 + (n10 - n00) * u;
  const float b = n01 + (n11 - n01) * u;
  return a + (b - a) * v;
}

float SmoothStep(float e0, float e1, float x) {
  // An empty or reversed range becomes a hard step, avoiding a division by zero.
  if (e1 <= e0) return x < e0 ? 0.0f : 1.0f;
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

float Heightfield::HeightAt(float x, float z) const {
  if (empty()) return origin.y;
  const Cell k = Locate(*this, x, z);
  const float h00 = Height(k.c, k.r), h10 = Height(k.c + 1, k.r);
  const float h01 = Height(k.c, k.r + 1), h11 = Height(k.c + 1, k.r + 1);
  const float a = h00 + (h10 - h00) * k.fx;
  const float b = h01 + (h11 - h01) * k.fx;
  return origin.y + a + (b - a) * k.fz;
}

Vec3 Heightfield::NormalAt(float x, float z) const {
  if (empty() || cell_size <= 0) return kUp;
  const Cell k = Locate(*this, x, z);
  const float h00 = Height(k.c, k.r), h10 = Height(k.c + 1, k.r);
  const float h01 = Height(k.c, k.r + 1), h11 = Height(k.c + 1, k.r + 1);
  // Slopes of the bilinear patch; beyond an edge the height is constant across it.
  float dhdx = ((1 - k.fz) * (h10 - h00) + k.fz * (h11 - h01)) / cell_size;
  float dhdz = ((1 - k.fx) * (h01 - h00) + k.fx * (h11 - h10)) / cell_size;
  if (k.clamped_x) dhdx = 0;
  if (k.clamped_z) dhdz = 0;
  // The y of 1 keeps the length above zero; a slope of 1 along x gives about (-0.71, 0.71, 0).
  return glm::normalize(Vec3(-dhdx, 1.0f, -dhdz));
}

int Heightfield::RegionAt(float x, float z) const {
  if (empty() || regions.size() != heights.size() || !(cell_size > 0)) return 0;
  const float u = (x - origin.x) / cell_size, v = (z - origin.z) / cell_size;
  const auto nearest = [](float t, int count) {
    // Clamped while still a float, because an out-of-range conversion to int is undefined.
    return std::isfinite(t) ? int(std::clamp(std::round(t), 0.0f, float(count - 1))) : 0;
  };
  return regions[size_t(nearest(v, rows)) * size_t(columns) + size_t(nearest(u, columns))];
}

float TerrainNoiseAt(float x, float z, int seed) {
  // Four octaves; the sum of their weights (1.875) and the gradient noise's reach (about 0.7)
  // bring the result to about -1..1.
  float sum = 0, weight = 1, freq = 1;
  for (int octave = 0; octave < 4; ++octave) {
    // Each octave gets its own seed, so the layers do not repeat one another's gradients.
    sum += weight * Gradient(x * freq, z * freq, uint32_t(seed) + uint32_t(octave) * 7919u);
    weight *= 0.5f;
    freq *= 2.0f;
  }
  return sum / (1.875f * 0.7f);
}

std::vector<float> GenerateTerrainHeights(int columns, int rows, float cell_size,
                                          const TerrainNoise& noise) {
  std::vector<float> out;
  if (columns < 1 || rows < 1) return out;
  out.resize(size_t(columns) * size_t(rows));
  const float half_w = float(columns - 1) * cell_size * 0.5f;
  const float half_d = float(rows - 1) * cell_size * 0.5f;
  // The flat start area blends into the hills over half its radius (at least four cells).
  const float blend = std::max(noise.flat_radius * 0.5f, cell_size * 4.0f);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const float x = float(c) * cell_size - half_w;
      const float z = float(r) * cell_size - half_d;
      float h =
          noise.amplitude * TerrainNoiseAt(x * noise.frequency, z * noise.frequency, noise.seed);
      if (noise.flat_radius > 0) {
        const float d = std::sqrt(x * x + z * z);
        // With flat_radius 20 and cell_size 1 the blend is 10: the factor is 0 up to d = 20, 0.5
        // at 25 and 1 from 30.
        h *= SmoothStep(noise.flat_radius, noise.flat_radius + blend, d);
      }
      out[size_t(r) * size_t(columns) + size_t(c)] = h;
    }
  }
  return out;
}

}  // namespace wk
