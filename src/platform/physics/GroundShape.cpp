#include "platform/physics/GroundShape.h"

#include <algorithm>
#include <cmath>

namespace wk::detail {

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
  auto touches = [&](const btVector3* t) {
    for (int axis = 0; axis < 3; ++axis) {
      const float mn = std::min({t[0][axis], t[1][axis], t[2][axis]});
      const float mx = std::max({t[0][axis], t[1][axis], t[2][axis]});
      if (mn > aabb_max[axis] || mx < aabb_min[axis]) return false;
    }
    return true;
  };
  for (int j = z0; j < z1; ++j)
    for (int x = x0; x < x1; ++x) {
      getVertex(x, j, v[0]);
      getVertex(x, j + 1, v[1]);
      getVertex(x + 1, j, v[2]);
      if (touches(v)) callback->processTriangle(v, 2 * x, j);
      getVertex(x + 1, j, v[0]);
      getVertex(x, j + 1, v[1]);
      getVertex(x + 1, j + 1, v[2]);
      if (touches(v)) callback->processTriangle(v, 2 * x + 1, j);
    }
}

}  // namespace wk::detail
