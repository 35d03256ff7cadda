#include "platform/graphics/ShadowSquare.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace wk {

ShadowSquare ShadowSquareFor(const Vec3& eye, const Vec3& forward, const Vec3& sun_direction,
                             float distance, int map_size) {
  ShadowSquare q;
  if (!(distance > 0) || map_size < 4) return q;
  const float r = distance * 0.5f;
  Vec3 ahead{forward.x, 0, forward.z};
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0, 0, 1);
  const Vec3 centre = eye + ahead * (r * 0.8f);
  const Vec3 to_sun = -sun_direction;
  const Vec3 up = std::abs(to_sun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  q.light_view = glm::lookAt(Vec3(0), -to_sun, up);
  // Move the square in whole texels, or every edge crawls as the camera moves.
  const float texel = 2.0f * r / float(map_size);
  Vec3 c = Vec3(q.light_view * Vec4(centre, 1));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  q.centre = c;
  q.half = r;
  q.depth = 150.0f;
  const glm::mat4 proj =
      glm::ortho(c.x - r, c.x + r, c.y - r, c.y + r, -c.z - q.depth, -c.z + q.depth);
  q.light = proj * q.light_view;
  const glm::mat4 to_texture =
      glm::translate(glm::mat4(1), Vec3(0.5f)) * glm::scale(glm::mat4(1), Vec3(0.5f));
  q.matrix = to_texture * q.light;
  q.valid = true;
  return q;
}

bool ShadowMapReusable(const ShadowSquare& last, const ShadowSquare& now) {
  if (!last.valid || !now.valid || last.half != now.half || last.depth != now.depth) return false;
  // The sun's axis is the view's third row; a sun that turned by more than about half a degree
  // moves every shadow, so the old map would show them where they were.
  const Vec3 a{last.light_view[0][2], last.light_view[1][2], last.light_view[2][2]};
  const Vec3 b{now.light_view[0][2], now.light_view[1][2], now.light_view[2][2]};
  if (glm::dot(a, b) < 0.99996f) return false;
  // What the old square misses is a band along its far edge, where the view is looking; a
  // player's camera moves a few centimetres a frame, a cut or a teleport many metres.
  return glm::length(last.centre - now.centre) <= now.half * 0.125f;
}

bool SphereInShadowSquare(const ShadowSquare& q, const Vec3& centre, float radius, bool caster) {
  if (!q.valid) return false;
  // In the sun's view the square is an axis-aligned box: a sphere meets it when its centre lies
  // within the half-size plus its radius on both axes (and, for a caster, inside the depth range).
  const Vec3 p = Vec3(q.light_view * Vec4(centre, 1)) - q.centre;
  const float reach = q.half + radius;
  return std::abs(p.x) < reach && std::abs(p.y) < reach &&
         (!caster || std::abs(p.z) < q.depth + radius);
}

bool BoxInShadowSquare(const ShadowSquare& q, const Vec3& lo, const Vec3& hi) {
  if (!q.valid) return false;
  Vec3 a(1e30f), b(-1e30f);
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    const Vec3 p = Vec3(q.light_view * Vec4(corner, 1)) - q.centre;
    a = glm::min(a, p);
    b = glm::max(b, p);
  }
  return a.x < q.half && b.x > -q.half && a.y < q.half && b.y > -q.half;
}

RowSpan RowsInShadowSquare(const ShadowSquare& q, const Vec3& lo, const Vec3& hi, int rows,
                           float depth) {
  RowSpan span;
  if (!q.valid || rows <= 0 || !BoxInShadowSquare(q, lo, hi)) return span;
  // The square's shadow on the ground is convex, so the rows that meet it are one run.
  auto meets = [&](int k) {
    const float z0 = lo.z + float(k) * depth;
    const float z1 = k == rows - 1 ? hi.z : std::min(z0 + depth, hi.z);
    return BoxInShadowSquare(q, Vec3(lo.x, lo.y, z0), Vec3(hi.x, hi.y, z1));
  };
  int first = 0;
  while (first < rows && !meets(first)) ++first;
  int end = rows;
  while (end > first && !meets(end - 1)) --end;
  span.first = first;
  span.end = end;
  return span;
}

}  // namespace wk
