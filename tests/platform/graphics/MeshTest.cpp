/*
 * Checks the meshes generated for primitive shapes and for terrain by looking at their triangles,
 * not by comparing with stored data. Primitives are tested for winding, normals, bounds and
 * triangle counts at several levels of detail. Terrain starts from a small wavy height field that
 * is meshed whole and in chunks; the two results must agree, and the layout computed for a chunk
 * must describe the triangles really built for it. Chunks are numbered along x first and then
 * along z, and the count and layout functions must be given the same chunk and sampling limits as
 * the mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/graphics/Environment.h"
#include "platform/graphics/Mesh.h"
#include "platform/physics/Heightfield.h"

namespace {

struct PrimitiveCase {
  const char* name;
  wk::MeshData (*make)();
  float half_height;  // bounds along Y
  friend void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }
};

// The case table holds plain function pointers, and those carry no default arguments; these small
// wrappers supply them and fix the capsule heights.
wk::MeshData MakeBox() {
  return wk::mesh::Box();
}
wk::MeshData MakeSphere() {
  return wk::mesh::Sphere();
}
wk::MeshData MakeCapsule() {
  return wk::mesh::Capsule(2.5f);
}
// Height 1 equals the width, the lowest a capsule with round caps can be, so its half height is
// the same 0.5 as the sphere's.
wk::MeshData MakeShortCapsule() {
  return wk::mesh::Capsule(1.0f);
}
wk::MeshData MakeCylinder() {
  return wk::mesh::Cylinder();
}
wk::MeshData MakeCone() {
  return wk::mesh::Cone();
}

class PrimitiveMesh : public testing::TestWithParam<PrimitiveCase> {};

// Every primitive is closed, convex around the origin and wound so that back faces can be culled:
// each triangle's winding agrees with its unit normal, and the normal points away from the centre.
TEST_P(PrimitiveMesh, IsWellFormed) {
  const wk::MeshData m = GetParam().make();
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  // Checked with ASSERT before the loop below, which uses the indices to look up vertices.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const wk::MeshVertex& a = m.vertices[m.indices[t]];
    const wk::MeshVertex& b = m.vertices[m.indices[t + 1]];
    const wk::MeshVertex& c = m.vertices[m.indices[t + 2]];
    // Points to the side from which a, b, c run counter-clockwise. A triangle squeezed to no area
    // gives a zero vector, so it fails the test against the normals too.
    const wk::Vec3 winding = glm::cross(b.position - a.position, c.position - a.position);
    for (const wk::MeshVertex* v : {&a, &b, &c}) {
      EXPECT_NEAR(glm::length(v->normal), 1.0f, 1e-4f);
      EXPECT_GT(glm::dot(winding, v->normal), 0.0f) << "triangle " << t / 3;
    }
    // With the origin inside a convex shape, the direction from it to a face's middle always leans
    // outward, so a positive dot product means the normal does as well.
    const wk::Vec3 centre = (a.position + b.position + c.position) / 3.0f;
    EXPECT_GT(glm::dot(a.normal, centre), 0.0f) << "triangle " << t / 3 << " faces inward";
  }
  const float h = GetParam().half_height;
  EXPECT_NEAR(m.bounds_min.y, -h, 1e-4f);
  EXPECT_NEAR(m.bounds_max.y, h, 1e-4f);
  EXPECT_NEAR(m.bounds_max.x, 0.5f, 1e-3f);
  // Only a limit on this side, since a round with an odd number of sides has no corner opposite
  // the one at +0.5. With 7 sides the lowest x would be -0.5 × cos(180° / 7), about -0.45.
  EXPECT_GE(m.bounds_min.x, -0.5f - 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveMesh,
                         testing::Values(PrimitiveCase{"box", MakeBox, 0.5f},
                                         PrimitiveCase{"sphere", MakeSphere, 0.5f},
                                         PrimitiveCase{"capsule", MakeCapsule, 1.25f},
                                         PrimitiveCase{"short_capsule", MakeShortCapsule, 0.5f},
                                         PrimitiveCase{"cylinder", MakeCylinder, 0.5f},
                                         PrimitiveCase{"cone", MakeCone, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshCounts, BoxHasFourCornersPerFaceAndTwoTrianglesEach) {
  const wk::MeshData box = wk::mesh::Box();
  EXPECT_EQ(box.vertices.size(), 24u);
  EXPECT_EQ(box.indices.size(), 36u);
}

TEST(MeshCounts, SphereHasFanCapsAndQuadBands) {
  const int segments = 10, rings = 6;
  const wk::MeshData s = wk::mesh::Sphere(segments, rings);
  // Two caps of triangles, rings - 2 bands of quads.
  EXPECT_EQ(s.triangle_count(), size_t(2 * segments + 2 * segments * (rings - 2)));
  // For 10 segments and 6 rings, 20 cap triangles with 3 corners and 40 quads with 4 make 60 + 160
  // = 220 vertices: neighbouring faces share none.
  EXPECT_EQ(s.vertices.size(), size_t(2 * segments * 3 + segments * (rings - 2) * 4));
}

// Far shapes take coarser meshes: each level has fewer triangles than the one before (a box has
// no fewer to give), and every level faces outward and keeps the same size.
TEST(MeshCounts, EachLevelOfDetailIsCoarserAndStaysWellFormed) {
  for (int prim = 1; prim <= 4; ++prim) {
    // The largest possible value lets detail 0 pass; after that each level is held against the one
    // before it.
    size_t before = SIZE_MAX;
    for (int detail = 0; detail <= 3; ++detail) {
      const wk::MeshData m = wk::mesh::Primitive(prim, detail);
      EXPECT_LT(m.triangle_count(), before) << "primitive " << prim << " detail " << detail;
      before = m.triangle_count();
      for (size_t t = 0; t < m.indices.size(); t += 3) {
        const wk::MeshVertex& a = m.vertices[m.indices[t]];
        const wk::MeshVertex& b = m.vertices[m.indices[t + 1]];
        const wk::MeshVertex& c = m.vertices[m.indices[t + 2]];
        const wk::Vec3 winding = glm::cross(b.position - a.position, c.position - a.position);
        EXPECT_GT(glm::dot(winding, a.normal), 0.0f);
        EXPECT_GT(glm::dot(a.normal, (a.position + b.position + c.position) / 3.0f), 0.0f);
      }
      // Primitive 2 reaches 1 above its centre, the other three 0.5, and coarser levels must not
      // shrink that.
      EXPECT_NEAR(m.bounds_max.y, prim == 2 ? 1.0f : 0.5f, 1e-4f);
    }
  }
}

TEST(MeshCounts, UnknownPrimitiveIsABox) {
  EXPECT_EQ(wk::mesh::Primitive(42).vertices.size(), wk::mesh::Box().vertices.size());
}

// Heights snap to a limited set between 1 and 8. Near 2 the steps are quarters: 2.1 goes down to 2
// and 2.15 up to 2.25. Higher up they are wider, as 6.4 goes to 6 where quarters would give 6.5.
// NaN must land on 1 and not slip through the comparisons. The results are exact binary fractions,
// so comparing with EXPECT_EQ is fine.
TEST(CapsuleBuckets, KeepRoundCapsForEveryAspect) {
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(0.3f), 1.0f);
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(2.1f), 2.0f);
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(2.15f), 2.25f);
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(6.4f), 6.0f);
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(50.0f), 8.0f);
  EXPECT_EQ(wk::mesh::CapsuleHeightBucket(std::nanf("")), 1.0f);
}

TEST(Colors, PackAndUnpackRoundTrip) {
  const wk::Color c{0.2f, 0.4f, 0.6f, 1.0f};
  const wk::Color back = wk::UnpackColor(wk::PackColor(c));
  // A channel keeps 8 bits, so a value may come back off by up to one step of 1/255.
  EXPECT_NEAR(back.r, c.r, 1.0f / 255);
  EXPECT_NEAR(back.g, c.g, 1.0f / 255);
  EXPECT_NEAR(back.b, c.b, 1.0f / 255);
  // Red 2 is held to ff and green -1 to 00, so red and alpha fill the two outer bytes.
  EXPECT_EQ(wk::PackColor({2, -1, 0, 1}), 0xff0000ffu);  // clamped
}

// Heights are stored row by row with x running fastest. Columns and rows count samples, so there
// is one cell fewer each way. The origin lies off zero on each axis, which shows up code that
// leaves it out.
wk::Heightfield Hills(int columns, int rows, float cell) {
  wk::Heightfield f;
  f.columns = columns;
  f.rows = rows;
  f.cell_size = cell;
  f.origin = {-10, 2, 5};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      f.heights.push_back(1.5f * std::sin(float(c) * 0.7f) + 0.8f * std::cos(float(r) * 0.45f));
  return f;
}

TEST(TerrainMesh, VerticesLieOnTheHeightfield) {
  const wk::Heightfield f = Hills(9, 7, 2.0f);
  const wk::MeshData m = wk::TerrainMesh(f, wk::TerrainPalette{}, wk::Environment::kNoWater);
  // 9 × 7 samples make 8 × 6 cells of two triangles.
  EXPECT_EQ(m.triangle_count(), size_t(2 * 8 * 6));
  for (const wk::MeshVertex& v : m.vertices) {
    // Every vertex is a grid point, so the interpolated height there is the sample itself.
    EXPECT_NEAR(v.position.y, f.HeightAt(v.position.x, v.position.z), 1e-4f);
    EXPECT_GT(v.normal.y, 0.0f);
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  }
  EXPECT_NEAR(m.bounds_min.x, f.origin.x, 1e-4f);
  EXPECT_NEAR(m.bounds_max.z, f.origin.z + f.depth(), 1e-4f);
}

TEST(TerrainMesh, LargeGridsAreSampledAndStillReachTheFarEdges) {
  const wk::Heightfield f = Hills(301, 151, 1.0f);
  // 300 cells need a stride of 3 to stay within 128: 2 would leave 150, 3 leaves 100. The 150
  // cells of the other side become 50.
  EXPECT_EQ(wk::TerrainStride(301, 151, 128), 3);
  const wk::MeshData m = wk::TerrainMesh(f, wk::TerrainPalette{}, wk::Environment::kNoWater, 128);
  // 100 × 50 cells make 10000 triangles; the limit of 10302 leaves room for one more row and
  // column.
  EXPECT_LE(m.triangle_count(), size_t(2 * 101 * 51));
  EXPECT_NEAR(m.bounds_max.x, f.origin.x + f.width(), 1e-4f);
  EXPECT_NEAR(m.bounds_max.z, f.origin.z + f.depth(), 1e-4f);
  // Skipping samples must not average them: the vertices that remain are still grid points with
  // their own heights.
  for (const wk::MeshVertex& v : m.vertices)
    EXPECT_NEAR(v.position.y, f.HeightAt(v.position.x, v.position.z), 1e-4f);
}

// Chunks hold exactly the whole mesh's triangles (same corners, same colours), each inside its
// own bounds, whether the grid divides evenly into chunks or leaves a narrow last row.
class TerrainChunking : public testing::TestWithParam<int> {};

TEST_P(TerrainChunking, ChunksTogetherAreTheWholeMesh) {
  const wk::Heightfield f = Hills(41, 23, 1.5f);
  const wk::MeshData whole = wk::TerrainMesh(f, wk::TerrainPalette{}, 1.0f);
  const std::vector<wk::MeshData> chunks =
      wk::TerrainChunks(f, wk::TerrainPalette{}, 1.0f, GetParam());
  // Division rounded up, so a remainder gets a chunk of its own. Of the 40 × 22 cells, chunks of 8
  // make 5 × 3, chunks of 11 make 4 × 2 and chunks of 64 a single one.
  const size_t per_side_x = (40 + size_t(GetParam()) - 1) / size_t(GetParam());
  const size_t per_side_z = (22 + size_t(GetParam()) - 1) / size_t(GetParam());
  EXPECT_EQ(chunks.size(), per_side_x * per_side_z);
  EXPECT_EQ(size_t(wk::TerrainChunkCount(f, GetParam())), chunks.size());
  // Chunk numbers run from 0 to the count minus 1, so the count itself is already past the end and
  // must give an empty mesh.
  EXPECT_TRUE(
      wk::TerrainChunk(f, wk::TerrainPalette{}, 1.0f, GetParam(), 256, 1, 0, int(chunks.size()))
          .vertices.empty());
  // Positions are rounded to hundredths so that tiny float differences between the two ways of
  // building don't tell equal corners apart. The colour is compared exactly, so a vertex must not
  // change colour with the chunk it is in.
  auto key = [](const wk::MeshVertex& v) {
    return std::tuple(std::lround(v.position.x * 100), std::lround(v.position.y * 100),
                      std::lround(v.position.z * 100), v.color);
  };
  // Multisets keep repeats, so a triangle that is missing from the chunks or built twice changes
  // the result even though its corners also occur elsewhere.
  std::multiset<std::tuple<long, long, long, uint32_t>> expected, got;
  for (const wk::MeshVertex& v : whole.vertices) expected.insert(key(v));
  for (const wk::MeshData& c : chunks) {
    for (const wk::MeshVertex& v : c.vertices) {
      got.insert(key(v));
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(v.position[a], c.bounds_min[a] - 1e-4f);
        EXPECT_LE(v.position[a], c.bounds_max[a] + 1e-4f);
      }
    }
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerrainChunking, testing::Values(1, 8, 11, 64));

// A chunk's curtains face out of it, toward the neighbour whose side the slits are seen from;
// those along the grid's own border face both ways.
TEST(TerrainChunking, CurtainsFaceOutOfTheChunkAndBothWaysOnTheBorder) {
  const wk::Heightfield f = Hills(41, 23, 1.5f);
  const int chunk_cells = 8;
  const int count = wk::TerrainChunkCount(f, chunk_cells, 256);
  const int across = (40 + chunk_cells - 1) / chunk_cells;
  for (int k = 0; k < count; ++k) {
    const wk::TerrainChunkLayout l = wk::TerrainChunkLayoutOf(f, chunk_cells, 256, 1, k);
    const wk::MeshData m =
        wk::TerrainChunk(f, wk::TerrainPalette{}, 1.0f, chunk_cells, 256, 1, 3, k);
    const wk::Vec3 centre = (m.bounds_min + m.bounds_max) * 0.5f;
    // The remainder of k is the chunk's column and the quotient its row. Used as 0 or 1, these
    // flags count how many of its sides lie on the grid's border.
    const int left = k % across == 0, right = k % across == across - 1;
    const int front = k / across == 0, back = k / across == count / across - 1;
    // Two triangles a face; the border's edges have both faces.
    const int inner = 2 * (l.columns + l.rows);
    const int border = (left + right) * l.rows + (front + back) * l.columns;
    ASSERT_EQ(m.triangle_count(), size_t(l.rows * l.row_triangles() + 2 * (inner + border)))
        << "chunk " << k;
    int outward = 0, inward = 0;
    // Starts behind the rows of cells, where the curtains begin.
    for (size_t t = size_t(l.rows * l.row_triangles()); t < m.triangle_count(); ++t) {
      const wk::Vec3 a = m.vertices[m.indices[t * 3]].position;
      const wk::Vec3 b = m.vertices[m.indices[t * 3 + 1]].position;
      const wk::Vec3 c = m.vertices[m.indices[t * 3 + 2]].position;
      const wk::Vec3 out = glm::cross(b - a, c - a);
      const wk::Vec3 away = (a + b + c) / 3.0f - centre;
      (out.x * away.x + out.z * away.z > 0 ? outward : inward) += 1;
    }
    EXPECT_EQ(outward, 2 * inner) << "chunk " << k;
    EXPECT_EQ(inward, 2 * border) << "chunk " << k;
  }
}

// What the renderer reads of a chunk's layout holds for the mesh TerrainChunk builds: its first
// triangles are the rows of cells, row by row, each within its z span, and the skirt comes after
// them; on grids that divide evenly and not, with and without sampling, at every level.
struct LayoutCase {
  // The first two count samples, the others cells. Where the grid has more cells than `max_cells`,
  // as 300 against 128, it is sampled before it is cut into chunks.
  int columns, rows, max_cells, chunk_cells, detail_step;
};

class TerrainLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TerrainLayout, RowsOfTrianglesComeFirstInOrder) {
  const LayoutCase& c = GetParam();
  const wk::Heightfield f = Hills(c.columns, c.rows, 1.5f);
  const int count = wk::TerrainChunkCount(f, c.chunk_cells, c.max_cells);
  ASSERT_GT(count, 0);
  for (int k = 0; k < count; ++k) {
    const wk::TerrainChunkLayout l =
        wk::TerrainChunkLayoutOf(f, c.chunk_cells, c.max_cells, c.detail_step, k);
    // The same chunk is built without and with a skirt; the argument before k, 0 or 3, is all that
    // differs.
    const wk::MeshData bare = wk::TerrainChunk(f, wk::TerrainPalette{}, 1.0f, c.chunk_cells,
                                               c.max_cells, c.detail_step, 0, k);
    const wk::MeshData skirted = wk::TerrainChunk(f, wk::TerrainPalette{}, 1.0f, c.chunk_cells,
                                                  c.max_cells, c.detail_step, 3, k);
    ASSERT_EQ(bare.triangle_count(), size_t(l.rows * l.row_triangles())) << "chunk " << k;
    ASSERT_GT(skirted.triangle_count(), bare.triangle_count());
    EXPECT_NEAR(l.row_z0, bare.bounds_min.z, 1e-3f);
    EXPECT_NEAR(l.row_z1, bare.bounds_max.z, 1e-3f);
    for (size_t t = 0; t < bare.triangle_count(); ++t) {
      const int row = int(t) / l.row_triangles();
      const float z0 = l.row_z0 + float(row) * l.row_depth;
      // The last row ends at row_z1 even if that leaves it shallower than row_depth, as happens
      // when the steps don't divide the chunk evenly.
      const float z1 = std::min(z0 + l.row_depth, l.row_z1);
      for (int corner = 0; corner < 3; ++corner) {
        const uint32_t i = bare.indices[t * 3 + size_t(corner)];
        // Equal indices from the start on mean the skirt is added behind the ground triangles and
        // leaves their numbering alone, so a range of rows picks the same triangles in both
        // meshes.
        EXPECT_EQ(skirted.indices[t * 3 + size_t(corner)], i);
        const float z = bare.vertices[i].position.z;
        EXPECT_GE(z, z0 - 1e-3f) << "chunk " << k << " triangle " << t;
        EXPECT_LE(z, z1 + 1e-3f) << "chunk " << k << " triangle " << t;
      }
    }
  }
  // One past the last chunk there is no layout, which shows as zero rows.
  EXPECT_EQ(wk::TerrainChunkLayoutOf(f, c.chunk_cells, c.max_cells, c.detail_step, count).rows, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, TerrainLayout,
    testing::Values(LayoutCase{41, 23, 256, 8, 1}, LayoutCase{41, 23, 256, 8, 2},
                    LayoutCase{41, 23, 256, 11, 4}, LayoutCase{41, 23, 256, 64, 1},
                    LayoutCase{301, 151, 128, 32, 1}, LayoutCase{301, 151, 128, 32, 4}));

TEST(TerrainMesh, RegionsColourTheGroundAndUnknownOnesFallBackToGrass) {
  wk::Heightfield f;
  f.columns = 9;
  f.rows = 3;
  f.heights.assign(27, 0.0f);
  // Left third region 0, middle region 1, right third an id without a colour.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 9; ++c) f.regions.push_back(uint8_t(c < 3 ? 0 : c < 6 ? 1 : 7));
  wk::TerrainPalette p;
  // With no variation the ground colours can be compared directly with the palette.
  p.variation = 0;
  // Two colours, for ids 0 and 1; id 7 lies past the end of the list and must get grass.
  p.region_colors = {{0.8f, 0.7f, 0.3f, 1}, {0.1f, 0.4f, 0.15f, 1}};
  const wk::MeshData m = wk::TerrainMesh(f, p, wk::Environment::kNoWater);
  // Takes the first vertex near x in the front part of the field. The three places asked for lie
  // well inside their regions, away from the borders. If none is near, black comes back, which
  // matches neither region colour.
  auto colour_at = [&](float x) {
    for (const wk::MeshVertex& v : m.vertices)
      if (std::abs(v.position.x - x) < 0.6f && v.position.z < 1.5f) return wk::UnpackColor(v.color);
    return wk::Color(0);
  };
  EXPECT_NEAR(colour_at(0.5f).r, 0.8f, 0.02f);
  EXPECT_NEAR(colour_at(4.5f).g, 0.4f, 0.02f);
  EXPECT_NEAR(colour_at(7.5f).g, p.grass.g, 0.02f);
  // Without region colours the same field is all grass.
  p.region_colors.clear();
  const wk::MeshData plain = wk::TerrainMesh(f, p, wk::Environment::kNoWater);
  EXPECT_NEAR(wk::UnpackColor(plain.vertices.front().color).g, p.grass.g, 0.02f);
}

TEST(TerrainMesh, EmptyFieldGivesNoMesh) {
  wk::Heightfield f;
  EXPECT_TRUE(wk::TerrainMesh(f, wk::TerrainPalette{}, 0).vertices.empty());
}

TEST(TerrainColors, FollowSlopeAndWater) {
  const wk::TerrainPalette p;
  wk::TerrainPalette flat = p;
  flat.variation = 0;
  const wk::Color grass = wk::TerrainColor(flat, {0, 1, 0}, 0, -10000, 0, 0);
  // This normal leans about 73 degrees from upright, steep enough for pure rock.
  const wk::Color rock =
      wk::TerrainColor(flat, glm::normalize(wk::Vec3(1, 0.3f, 0)), 0, -10000, 0, 0);
  // Level ground 0.1 above water at 0 is shore and turns to sand. For grass and rock the water
  // lies 10000 lower, so it can't affect them.
  const wk::Color sand = wk::TerrainColor(flat, {0, 1, 0}, 0.1f, 0.0f, 0, 0);
  EXPECT_NEAR(grass.g, p.grass.g, 1e-3f);
  EXPECT_NEAR(rock.r, p.rock.r, 1e-3f);
  EXPECT_NEAR(sand.r, p.sand.r, 1e-3f);
}

}  // namespace

// A cylinder's ends and a cone's base are one flat polygon each, a fan of n - 2 triangles over
// the same area as the round of n sides.
TEST(MeshCounts, FlatEndsAreOnePolygonEach) {
  // With 4 sides a cylinder has 8 side triangles and 2 for each end, 12 in all; a cone has 4 and
  // 2, so 6.
  for (int n : {4, 6, 14}) {
    const wk::MeshData cylinder = wk::mesh::Cylinder(n), cone = wk::mesh::Cone(n);
    EXPECT_EQ(cylinder.triangle_count(), size_t(2 * n + 2 * (n - 2))) << n;
    EXPECT_EQ(cone.triangle_count(), size_t(n + (n - 2))) << n;
    // The area of a regular polygon, n / 2 × r² × sin(360° / n), with r² = 0.25: for 4 sides
    // exactly 0.5.
    const float round = 0.5f * float(n) * 0.25f * std::sin(2.0f * 3.14159265f / float(n));
    for (const wk::MeshData* m : {&cylinder, &cone}) {
      float down = 0;
      for (size_t t = 0; t < m->indices.size(); t += 3) {
        const wk::MeshVertex& a = m->vertices[m->indices[t]];
        // Keeps the faces that look straight down, so a cylinder's top and the sloping sides stay
        // out of the sum. One corner's normal is enough to tell, as a flat face has the same
        // normal at its three corners.
        if (a.normal.y > -0.999f) continue;
        const wk::Vec3 b = m->vertices[m->indices[t + 1]].position;
        const wk::Vec3 c = m->vertices[m->indices[t + 2]].position;
        down += 0.5f * glm::length(glm::cross(b - a.position, c - a.position));
      }
      EXPECT_NEAR(down, round, 1e-4f) << n;
    }
  }
}
