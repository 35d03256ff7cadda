#include <algorithm>
#include <cmath>

#include "platform/graphics/Mesh.h"
#include "platform/physics/Heightfield.h"

namespace wk {
namespace {

std::vector<int> SampleIndices(int count, int stride) {
  std::vector<int> out;
  for (int i = 0; i < count - 1; i += stride) out.push_back(i);
  out.push_back(count - 1);  // the far edge always, even when the step does not land on it
  return out;
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace

int TerrainStride(int columns, int rows, int max_cells) {
  const int cells = std::max(columns, rows) - 1;
  if (max_cells <= 0 || cells <= max_cells) return 1;
  return (cells + max_cells - 1) / max_cells;
}

namespace {

// Triangles of the sample cells [i0, i1) × [j0, j1) of the sampled grid `cs` × `rs`.
MeshData BuildCells(const Heightfield& f, const TerrainPalette& palette, float water_level,
                    float min_height, const std::vector<int>& cs_all,
                    const std::vector<int>& rs_all, size_t i0, size_t i1, size_t j0, size_t j1,
                    size_t step = 1, float skirt = 0) {
  MeshData m;
  // Which edges lie on the grid's own border (no chunk beyond them).
  const bool border_left = i0 == 0, border_right = i1 + 1 == cs_all.size();
  const bool border_front = j0 == 0, border_back = j1 + 1 == rs_all.size();
  // Coarser levels keep every step-th sample of the chunk, and always its last one, so chunks
  // of any level meet on the same edges.
  auto thin = [&](const std::vector<int>& all, size_t a, size_t b) {
    std::vector<int> out;
    for (size_t k = a; k < b; k += step) out.push_back(all[k]);
    out.push_back(all[b]);
    return out;
  };
  const std::vector<int> cs = thin(cs_all, i0, i1), rs = thin(rs_all, j0, j1);
  const uint32_t hash_i = uint32_t(i0), hash_j = uint32_t(j0);
  i1 = cs.size() - 1;
  j1 = rs.size() - 1;
  i0 = j0 = 0;
  auto point = [&](int c, int r) {
    return Vec3(f.origin.x + float(c) * f.cell_size, f.origin.y + f.Height(c, r),
                f.origin.z + float(r) * f.cell_size);
  };
  const size_t tris = (i1 - i0) * (j1 - j0) * 2;
  m.vertices.reserve(tris * 3);
  m.indices.reserve(tris * 3);
  const bool regions = !palette.region_colors.empty() && f.regions.size() == f.heights.size();
  auto region_color = [&](int c, int r) {
    const size_t id = f.regions[size_t(r) * size_t(f.columns) + size_t(c)];
    return id < palette.region_colors.size() ? palette.region_colors[id] : palette.grass;
  };
  // A triangle takes the mean colour of its corners' regions, so borders blend over one cell.
  Color ground{1};
  auto add = [&](Vec3 a, Vec3 b, Vec3 c, uint32_t hash) {
    Vec3 n = glm::cross(b - a, c - a);
    if (n.y < 0) {
      std::swap(b, c);
      n = -n;
    }
    const float len = glm::length(n);
    n = len > 0 ? n / len : Vec3(0, 1, 0);
    const float h = (a.y + b.y + c.y) / 3.0f;
    const uint32_t colour = PackColor(
        TerrainColor(palette, n, h, water_level, min_height, hash, regions ? &ground : nullptr));
    const uint32_t base = uint32_t(m.vertices.size());
    m.vertices.push_back({a, n, colour});
    m.vertices.push_back({b, n, colour});
    m.vertices.push_back({c, n, colour});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  };
  for (size_t j = j0; j < j1; ++j) {
    for (size_t i = i0; i < i1; ++i) {
      const Vec3 p00 = point(cs[i], rs[j]), p10 = point(cs[i + 1], rs[j]);
      const Vec3 p01 = point(cs[i], rs[j + 1]), p11 = point(cs[i + 1], rs[j + 1]);
      // Split along the (c + 1, r) - (c, r + 1) diagonal.
      if (regions) {
        const Color c10 = region_color(cs[i + 1], rs[j]), c01 = region_color(cs[i], rs[j + 1]);
        ground = (region_color(cs[i], rs[j]) + c10 + c01) / 3.0f;
      }
      const uint32_t hi = hash_i + uint32_t(i * step), hj = hash_j + uint32_t(j * step);
      add(p00, p10, p01, Hash(hi, hj, 0));
      if (regions)
        ground = (region_color(cs[i + 1], rs[j]) + region_color(cs[i + 1], rs[j + 1]) +
                  region_color(cs[i], rs[j + 1])) /
                 3.0f;
      add(p10, p11, p01, Hash(hi, hj, 1));
    }
  }
  // A curtain hanging from each edge hides the slits where a coarser neighbour's edge runs
  // straight across the bumps of this one. Where this edge is the higher one, the slit is seen
  // from the neighbour's side, so the curtain faces out of the chunk; where the neighbour's edge
  // is higher, the neighbour's own curtain covers it. On the grid's border, with no neighbour,
  // it faces both ways.
  if (skirt > 0 && !m.vertices.empty()) {
    const uint32_t colour = m.vertices.front().color;
    // `sides`: 1 the face toward -n, 2 the face toward +n, n = cross(b - a, up).
    auto curtain = [&](Vec3 a, Vec3 b, int sides) {
      const Vec3 a2 = a - Vec3(0, skirt, 0), b2 = b - Vec3(0, skirt, 0);
      const Vec3 n = glm::normalize(glm::cross(b - a, Vec3(0, 1, 0)));
      for (int side = 0; side < 2; ++side) {
        if (!(sides & (1 << side))) continue;
        const uint32_t base = uint32_t(m.vertices.size());
        const Vec3 nn = side ? -n : n;
        for (const Vec3& v : {a, b, b2, a2})
          m.vertices.push_back({v, Vec3(0, 1, 0) * 0.6f + nn * 0.4f, colour});
        if (side)
          m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        else
          m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
    };
    // Along +x the front edge's n is +z (into the chunk), the back edge's too (out of it);
    // along +z the left edge's n is -x (out of it), the right edge's too (into it).
    for (size_t i = 0; i + 1 < cs.size(); ++i) {
      curtain(point(cs[i], rs.front()), point(cs[i + 1], rs.front()), border_front ? 3 : 1);
      curtain(point(cs[i], rs.back()), point(cs[i + 1], rs.back()), border_back ? 3 : 2);
    }
    for (size_t j = 0; j + 1 < rs.size(); ++j) {
      curtain(point(cs.front(), rs[j]), point(cs.front(), rs[j + 1]), border_left ? 3 : 2);
      curtain(point(cs.back(), rs[j]), point(cs.back(), rs[j + 1]), border_right ? 3 : 1);
    }
  }
  if (!m.vertices.empty()) {
    m.bounds_min = m.bounds_max = m.vertices.front().position;
    for (const MeshVertex& v : m.vertices) {
      m.bounds_min = glm::min(m.bounds_min, v.position);
      m.bounds_max = glm::max(m.bounds_max, v.position);
    }
  }
  return m;
}

float LowestPoint(const Heightfield& f) {
  return f.origin.y + *std::min_element(f.heights.begin(), f.heights.end());
}

// The samples a terrain of at most max_cells keeps, and chunk number `index`'s window of them:
// columns i..i1 and rows j..j1 of cs / rs. Empty (ok false) past the last chunk.
struct ChunkWindow {
  int stride = 1;
  std::vector<int> cs, rs;
  size_t i = 0, i1 = 0, j = 0, j1 = 0;
  bool ok = false;
};

ChunkWindow ChunkWindowOf(const Heightfield& f, int chunk_cells, int max_cells, int index) {
  ChunkWindow w;
  if (f.empty() || index < 0) return w;
  w.stride = TerrainStride(f.columns, f.rows, max_cells);
  w.cs = SampleIndices(f.columns, w.stride);
  w.rs = SampleIndices(f.rows, w.stride);
  const size_t step = size_t(std::max(chunk_cells, 1));
  const size_t across = (w.cs.size() - 1 + step - 1) / step;
  w.i = size_t(index) % across * step;
  w.j = size_t(index) / across * step;
  if (w.j + 1 >= w.rs.size()) return w;
  w.i1 = std::min(w.i + step, w.cs.size() - 1);
  w.j1 = std::min(w.j + step, w.rs.size() - 1);
  w.ok = true;
  return w;
}

}  // namespace

MeshData TerrainMesh(const Heightfield& f, const TerrainPalette& palette, float water_level,
                     int max_cells) {
  if (f.empty()) return {};
  const int stride = TerrainStride(f.columns, f.rows, max_cells);
  const std::vector<int> cs = SampleIndices(f.columns, stride);
  const std::vector<int> rs = SampleIndices(f.rows, stride);
  return BuildCells(f, palette, water_level, LowestPoint(f), cs, rs, 0, cs.size() - 1, 0,
                    rs.size() - 1);
}

int TerrainChunkCount(const Heightfield& f, int chunk_cells, int max_cells) {
  if (f.empty()) return 0;
  const int stride = TerrainStride(f.columns, f.rows, max_cells);
  const int step = std::max(chunk_cells, 1);
  const int across = (int(SampleIndices(f.columns, stride).size()) - 1 + step - 1) / step;
  const int down = (int(SampleIndices(f.rows, stride).size()) - 1 + step - 1) / step;
  return across * down;
}

MeshData TerrainChunk(const Heightfield& f, const TerrainPalette& palette, float water_level,
                      int chunk_cells, int max_cells, int detail_step, float skirt, int index) {
  const ChunkWindow w = ChunkWindowOf(f, chunk_cells, max_cells, index);
  if (!w.ok) return {};
  return BuildCells(f, palette, water_level, LowestPoint(f), w.cs, w.rs, w.i, w.i1, w.j, w.j1,
                    size_t(std::max(detail_step, 1)), skirt);
}

TerrainChunkLayout TerrainChunkLayoutOf(const Heightfield& f, int chunk_cells, int max_cells,
                                        int detail_step, int index) {
  TerrainChunkLayout out;
  const ChunkWindow w = ChunkWindowOf(f, chunk_cells, max_cells, index);
  if (!w.ok) return out;
  // As BuildCells thins them: every detail_step-th sample, and always the chunk's last one.
  const size_t thin = size_t(std::max(detail_step, 1));
  out.columns = int((w.i1 - w.i + thin - 1) / thin);
  out.rows = int((w.j1 - w.j + thin - 1) / thin);
  out.row_z0 = f.origin.z + float(w.rs[w.j]) * f.cell_size;
  out.row_depth = float(thin) * float(w.stride) * f.cell_size;
  out.row_z1 = f.origin.z + float(w.rs[w.j1]) * f.cell_size;
  return out;
}

std::vector<MeshData> TerrainChunks(const Heightfield& f, const TerrainPalette& palette,
                                    float water_level, int chunk_cells, int max_cells,
                                    int detail_step, float skirt) {
  std::vector<MeshData> out;
  const int n = TerrainChunkCount(f, chunk_cells, max_cells);
  for (int k = 0; k < n; ++k)
    out.push_back(
        TerrainChunk(f, palette, water_level, chunk_cells, max_cells, detail_step, skirt, k));
  return out;
}

}  // namespace wk
