/*
 * Answers two queries on the height grid by visiting only the cells near them: the closest ground
 * point to each of a few spheres, and the triangles overlapping a box. NearestOfEach takes a cell
 * range per centre from CellsNear, walks the union of the ranges once and keeps the best point for
 * each centre. processAllTriangles hands the overlapping triangles to Bullet's callback. Both
 * split a cell along the same diagonal and must go on doing so, or they would describe different
 * surfaces.
 */
#include "platform/physics/GroundShape.h"

#include <algorithm>
#include <cmath>

namespace wk::detail {

namespace {

// The point of triangle abc nearest to p (Ericson, Real-Time Collision Detection, 5.1.5).
btVector3 NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
  // d1 to d6 are dot products of the edges ab and ac with p as seen from a, b and c. Their signs
  // tell whether a corner, an edge or the inside is nearest.
  const btVector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const btVector3 bp = p - b;
  const float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // For a (0,0,0), b (4,0,0), c (0,0,4) and p (1,0,-2), d1 is 4 and d3 is -12, so the answer lies
  // 4/16 along ab, at (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const btVector3 cp = p - c;
  const float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Nearest to the inside: va, vb and vc, divided by their sum, are the weights of a, b and c.
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

GroundShape::Cells GroundShape::CellsNear(const btVector3& centre, float reach) const {
  const btVector3 r(reach, 0, reach);
  const btVector3 lo = (centre - r) / m_localScaling + m_localOrigin;
  const btVector3 hi = (centre + r) / m_localScaling + m_localOrigin;
  // Converting NaN or infinity to int is undefined, so such input must leave before the casts. The
  // height does not affect the range but enters the distances later.
  if (!std::isfinite(lo.x()) || !std::isfinite(lo.z()) || !std::isfinite(hi.x()) ||
      !std::isfinite(hi.z()) || !std::isfinite(centre.y()))
    return {};
  Cells c;
  // Clamping before the cast keeps far positions within int. The upper ends are exclusive: 3.4 to
  // 5.2 gives cells 3, 4 and 5, and a range wholly off the grid comes out empty.
  c.x0 = std::max(0, int(std::floor(std::max(lo.x(), -1.0f))));
  c.z0 = std::max(0, int(std::floor(std::max(lo.z(), -1.0f))));
  c.x1 = std::min(m_heightStickWidth - 1, int(std::ceil(std::min(hi.x(), 1e9f))));
  c.z1 = std::min(m_heightStickLength - 1, int(std::ceil(std::min(hi.z(), 1e9f))));
  return c;
}

bool GroundShape::Nearest(const btVector3& centre, float reach, btVector3& nearest) const {
  bool found = false;
  NearestOfEach(&centre, 1, reach, &nearest, &found);
  return found;
}

void GroundShape::NearestOfEach(const btVector3* centres, int count, float reach,
                                btVector3* nearest, bool* found) const {
  // Callers must keep to kMaxNear centres; the outputs of further ones are not written.
  count = std::min(count, kMaxNear);
  Cells cells[kMaxNear];
  float best[kMaxNear];
  Cells all;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    found[i] = false;
    // Starting from the squared reach with a strict comparison means a point exactly at the reach
    // is not found, and on a tie the earlier triangle stays. nearest is written only when found is
    // set.
    best[i] = reach * reach;
    cells[i] = CellsNear(centres[i], reach);
    const Cells& c = cells[i];
    if (c.x0 >= c.x1 || c.z0 >= c.z1) continue;
    if (!any) {
      all = c;
      any = true;
    } else {
      all.x0 = std::min(all.x0, c.x0);
      all.z0 = std::min(all.z0, c.z0);
      all.x1 = std::max(all.x1, c.x1);
      all.z1 = std::max(all.z1, c.z1);
    }
  }
  if (!any) return;
  auto consider = [&](int i, const btVector3& a, const btVector3& b, const btVector3& c) {
    const btVector3 q = NearestOnTriangle(centres[i], a, b, c);
    const float d2 = (q - centres[i]).length2();
    if (d2 < best[i]) {
      best[i] = d2;
      nearest[i] = q;
      found[i] = true;
    }
  };
  // The same two triangles per cell as the collision shape, cut from (x, z + 1) to (x + 1, z);
  // each centre meets the cells of its own reach in the order a walk of its own would take.
  const bool plain = plain_floats();
  btVector3 v00, v01, v10, v11;
  for (int j = all.z0; j < all.z1; ++j)
    for (int x = all.x0; x < all.x1; ++x) {
      // The union can cover cells no centre asked for: ranges 2 to 4 and 8 to 10 span 4 to 8 as
      // well. Skipping those saves reading their vertices.
      bool wanted = false;
      for (int i = 0; i < count && !wanted; ++i)
        wanted = x >= cells[i].x0 && x < cells[i].x1 && j >= cells[i].z0 && j < cells[i].z1;
      if (!wanted) continue;
      if (plain) {
        v00 = GridVertex(x, j);
        v01 = GridVertex(x, j + 1);
        v10 = GridVertex(x + 1, j);
        v11 = GridVertex(x + 1, j + 1);
      } else {
        getVertex(x, j, v00);
        getVertex(x, j + 1, v01);
        getVertex(x + 1, j, v10);
        getVertex(x + 1, j + 1, v11);
      }
      for (int i = 0; i < count; ++i) {
        const Cells& c = cells[i];
        if (x < c.x0 || x >= c.x1 || j < c.z0 || j >= c.z1) continue;
        consider(i, v00, v01, v10);
        consider(i, v10, v01, v11);
      }
    }
}

void GroundShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                                      const btVector3& aabb_max) const {
  // Grid space: vertex (x, z) of the grid sits at x, z.
  const btVector3 lo = aabb_min / m_localScaling + m_localOrigin;
  const btVector3 hi = aabb_max / m_localScaling + m_localOrigin;
  if (!std::isfinite(lo.x()) || !std::isfinite(lo.z()) || !std::isfinite(hi.x()) ||
      !std::isfinite(hi.z()))
    return;
  const int x0 = std::max(0, int(std::floor(std::max(lo.x(), -1.0f))));
  const int z0 = std::max(0, int(std::floor(std::max(lo.z(), -1.0f))));
  const int x1 = std::min(m_heightStickWidth - 1, int(std::ceil(std::min(hi.x(), 1e9f))));
  const int z1 = std::min(m_heightStickLength - 1, int(std::ceil(std::min(hi.z(), 1e9f))));
  btVector3 v[3];
  // The cell range comes from x and z alone, so this test is what drops triangles above or below
  // the box. Boxes that just touch count as overlapping.
  auto touches = [&](const btVector3* t) {
    for (int axis = 0; axis < 3; ++axis) {
      const float mn = std::min({t[0][axis], t[1][axis], t[2][axis]});
      const float mx = std::max({t[0][axis], t[1][axis], t[2][axis]});
      if (mn > aabb_max[axis] || mx < aabb_min[axis]) return false;
    }
    return true;
  };
  const bool plain = plain_floats();
  auto vertex = [&](int x, int z, btVector3& out) {
    if (plain)
      out = GridVertex(x, z);
    else
      getVertex(x, z, out);
  };
  for (int j = z0; j < z1; ++j)
    for (int x = x0; x < x1; ++x) {
      vertex(x, j, v[0]);
      vertex(x, j + 1, v[1]);
      vertex(x + 1, j, v[2]);
      // Doubling x gives the two triangles of a cell different part numbers: cell (3, 5) reports 6
      // and 7, both with index 5.
      if (touches(v)) callback->processTriangle(v, 2 * x, j);
      vertex(x + 1, j, v[0]);
      vertex(x, j + 1, v[1]);
      vertex(x + 1, j + 1, v[2]);
      if (touches(v)) callback->processTriangle(v, 2 * x + 1, j);
    }
}

}  // namespace wk::detail
