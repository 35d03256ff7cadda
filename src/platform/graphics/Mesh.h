#pragma once
// Triangle meshes the renderer uploads once: the unit primitives of Shape and the terrain. Every
// mesh is flat-shaded (each triangle has its own three vertices and one normal), which gives the
// faceted low-poly look and lets the terrain colour each triangle by its own slope.
//
// Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the surface, along the
// vertex normal. Plain data, no GL: tests check it without a display.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace wk {

struct Heightfield;

struct MeshVertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  uint32_t color = 0xffffffffu;  // RGBA8, red in the lowest byte
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  size_t triangle_count() const { return indices.size() / 3; }
  Vec3 bounds_min{0};
  Vec3 bounds_max{0};
};

uint32_t PackColor(const Color& c);
Color UnpackColor(uint32_t rgba);

namespace mesh {

// Unit cube from -0.5 to 0.5: 24 vertices, 36 indices.
MeshData Box();
// Sphere of radius 0.5: `segments` around Y, `rings` from pole to pole.
MeshData Sphere(int segments = 14, int rings = 10);
// Capsule along Y of radius 0.5 and total height `height` (at least 1: two half-spheres and the
// cylinder between them). Renderers keep a few heights so non-uniform sizes keep round caps.
MeshData Capsule(float height = 2.0f, int segments = 14, int cap_rings = 4);
// Cylinder along Y, radius 0.5, height 1, capped.
MeshData Cylinder(int segments = 14);
// Cone along Y, base of radius 0.5 at y = -0.5, tip at y = 0.5.
MeshData Cone(int segments = 14);
// Quad in the XY plane facing -Z (toward a camera looking along +Z), from -0.5 to 0.5.
MeshData Quad();
// Flat disc in the XZ plane facing +Y, radius 0.5.
MeshData Disc(int segments = 20);
// The mesh of a Shape primitive number (0 box .. 4 cone); anything else gives a box. Detail 0 is
// the near mesh; 1 and 2 have about a third and a tenth of its triangles, for far shapes.
MeshData Primitive(int primitive, int detail = 0);
// Capsule of the given detail (see Primitive).
MeshData CapsuleOfDetail(float height, int detail);

// Capsule heights the renderer keeps meshes for; a shape uses the nearest to its aspect ratio.
float CapsuleHeightBucket(float aspect);

}  // namespace mesh

// Terrain colours by region, height and slope (one colour per triangle, with a little variation).
struct TerrainPalette {
  // Ground colour of each region id (Heightfield::regions); grass for ids without one, and
  // everywhere when the field has no regions.
  std::vector<Color> region_colors;
  Color grass{0.37f, 0.6f, 0.26f, 1};
  Color grass_dry{0.55f, 0.62f, 0.3f, 1};
  Color dirt{0.56f, 0.44f, 0.3f, 1};
  Color rock{0.5f, 0.49f, 0.5f, 1};
  Color sand{0.86f, 0.79f, 0.56f, 1};
  Color snow{0.93f, 0.95f, 0.97f, 1};
  // Slopes (1 - normal.y) where dirt and then rock begin.
  float dirt_slope = 0.12f;
  float rock_slope = 0.3f;
  // Sand within this height above the water level.
  float sand_band = 0.8f;
  // Snow above this height over the heightfield's lowest point; <= 0 for none.
  float snow_height = 0;
  float variation = 0.06f;
};

// The colour of one terrain triangle from its unit normal and mean height, over `ground` (the
// colour of its region; the palette's grass when null).
Color TerrainColor(const TerrainPalette& p, const Vec3& normal, float height, float water_level,
                   float min_height, uint32_t cell_hash, const Color* ground = nullptr);

// The terrain mesh of a heightfield: two triangles per cell of the sampled grid. When the grid
// has more than `max_cells` cells along a side, every n-th sample is used so it fits.
// `water_level` selects the sand band (Environment::kNoWater for none).
MeshData TerrainMesh(const Heightfield& field, const TerrainPalette& palette, float water_level,
                     int max_cells = 256);
// The same triangles as TerrainMesh, cut into square chunks of `chunk_cells` sampled cells (the
// last row and column of chunks may be narrower), row by row, so the renderer can cull them by
// the view one by one. Each chunk carries its own bounds. `detail_step` > 1 keeps only every
// n-th sample inside each chunk (far chunks; the chunk edges stay where they are), and `skirt` > 0
// hangs a curtain that deep from every chunk edge to hide slits between levels.
std::vector<MeshData> TerrainChunks(const Heightfield& field, const TerrainPalette& palette,
                                    float water_level, int chunk_cells, int max_cells = 256,
                                    int detail_step = 1, float skirt = 0);
// How many chunks TerrainChunks cuts the field into, and chunk `index` of them alone (the same
// mesh as TerrainChunks(...)[index]; empty for an index out of range).
int TerrainChunkCount(const Heightfield& field, int chunk_cells, int max_cells = 256);
MeshData TerrainChunk(const Heightfield& field, const TerrainPalette& palette, float water_level,
                      int chunk_cells, int max_cells, int detail_step, float skirt, int index);
// How chunk `index` of TerrainChunks lays out its triangles: `columns` × `rows` cells, two
// triangles a cell, row by row from its lowest z (a row runs along x), then its skirt. Row k spans
// z from row_z0 + k × row_depth, the last one ending at row_z1. All zero for an index out of range.
struct TerrainChunkLayout {
  int columns = 0, rows = 0;
  float row_z0 = 0, row_depth = 0, row_z1 = 0;
  int row_triangles() const { return 2 * columns; }
};
TerrainChunkLayout TerrainChunkLayoutOf(const Heightfield& field, int chunk_cells, int max_cells,
                                        int detail_step, int index);
// The sample step TerrainMesh uses for a grid of that many samples.
int TerrainStride(int columns, int rows, int max_cells);

}  // namespace wk
