#pragma once
// An axis-aligned box in world space: how far a collider reaches, where a spawn area lies.
#include <algorithm>

#include "platform/core/Math.h"

namespace wk {

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half the size along each axis

  static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) {
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  // Points on the faces are inside.
  bool Contains(const Vec3& p) const {
    const Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  bool Intersects(const Bounds& o) const {
    const Vec3 d = glm::abs(o.center - center);
    const Vec3 r = extents + o.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
  }
  void Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
  }
  Vec3 ClosestPoint(const Vec3& p) const { return glm::clamp(p, min(), max()); }
};

}  // namespace wk
