#include "platform/graphics/Mesh.h"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

constexpr float kPi = 3.14159265358979f;

void AddFacet(MeshData& m, const Vec3* p, int count, uint32_t color) {
  // One normal for the whole facet, from its diagonals (quads of a revolved profile are planar).
  Vec3 n = count == 4 ? glm::cross(p[2] - p[0], p[3] - p[1]) : glm::cross(p[1] - p[0], p[2] - p[0]);
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  // Every primitive is convex around the origin: turn the facet to face away from it.
  Vec3 centre(0);
  for (int i = 0; i < count; ++i) centre += p[i];
  centre /= float(count);
  const bool flip = glm::dot(n, centre) < 0;
  if (flip) n = -n;
  const uint32_t base = uint32_t(m.vertices.size());
  for (int i = 0; i < count; ++i) m.vertices.push_back({p[i], n, color});
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (flip) std::swap(b, c);
    m.indices.insert(m.indices.end(), {base + a, base + b, base + c});
  };
  tri(0, 1, 2);
  if (count == 4) tri(0, 2, 3);
}

void AddTri(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 p[3] = {a, b, c};
  AddFacet(m, p, 3, 0xffffffffu);
}

void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const Vec3 p[4] = {a, b, c, d};
  AddFacet(m, p, 4, 0xffffffffu);
}

// A flat convex polygon (a cylinder's end, a cone's base) as one facet: its corners shared by a fan
// of n - 2 triangles, where a fan round its centre takes n triangles and 3n corners.
void AddPolygon(MeshData& m, const std::vector<Vec3>& p) {
  const size_t count = p.size();
  if (count < 3) return;
  Vec3 n(0), centre(0);
  for (size_t i = 0; i < count; ++i) {
    const Vec3& a = p[i];
    const Vec3& b = p[(i + 1) % count];
    // Newell's normal: sound for any winding and for nearly straight runs of corners.
    n += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    centre += a;
  }
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  centre /= float(count);
  const bool flip = glm::dot(n, centre) < 0;
  if (flip) n = -n;
  const uint32_t base = uint32_t(m.vertices.size());
  for (const Vec3& q : p) m.vertices.push_back({q, n, 0xffffffffu});
  for (uint32_t i = 1; i + 1 < uint32_t(count); ++i) {
    // Turned like AddFacet's triangles: cross(b - a, c - a) along the normal.
    uint32_t b = base + i, c = base + i + 1;
    const Vec3 w = glm::cross(p[i] - p[0], p[i + 1] - p[0]);
    if (glm::dot(w, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {base, b, c});
  }
}

void FinishBounds(MeshData& m) {
  if (m.vertices.empty()) return;
  m.bounds_min = m.bounds_max = m.vertices[0].position;
  for (const MeshVertex& v : m.vertices) {
    m.bounds_min = glm::min(m.bounds_min, v.position);
    m.bounds_max = glm::max(m.bounds_max, v.position);
  }
}

// Turns a profile of (radius, y) points, from top to bottom, around the Y axis.
MeshData Revolve(const std::vector<Vec2>& profile, int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  auto at = [&](const Vec2& rp, int s) {
    const float a = 2 * kPi * float(s % segments) / float(segments);
    return Vec3(rp.x * std::cos(a), rp.y, rp.x * std::sin(a));
  };
  std::vector<Vec3> ring;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const Vec2 p0 = profile[i], p1 = profile[i + 1];
    if (p0.x <= 0 && p1.x <= 0) continue;
    if (p0.y == p1.y && (p0.x <= 0 || p1.x <= 0)) {
      // A flat end: one polygon on its rim.
      const Vec2 rim = p0.x > 0 ? p0 : p1;
      ring.clear();
      for (int s = 0; s < segments; ++s) ring.push_back(at(rim, s));
      AddPolygon(m, ring);
      continue;
    }
    for (int s = 0; s < segments; ++s) {
      if (p0.x <= 0) {
        AddTri(m, at(p0, 0), at(p1, s), at(p1, s + 1));
      } else if (p1.x <= 0) {
        AddTri(m, at(p0, s), at(p0, s + 1), at(p1, 0));
      } else {
        AddQuad(m, at(p0, s), at(p0, s + 1), at(p1, s + 1), at(p1, s));
      }
    }
  }
  FinishBounds(m);
  return m;
}

}  // namespace

uint32_t PackColor(const Color& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

Color UnpackColor(uint32_t rgba) {
  return {float(rgba & 255) / 255.0f, float((rgba >> 8) & 255) / 255.0f,
          float((rgba >> 16) & 255) / 255.0f, float((rgba >> 24) & 255) / 255.0f};
}

namespace mesh {

MeshData Box() {
  MeshData m;
  const float h = 0.5f;
  const Vec3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                     {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  AddQuad(m, c[0], c[1], c[2], c[3]);  // -Z
  AddQuad(m, c[5], c[4], c[7], c[6]);  // +Z
  AddQuad(m, c[4], c[0], c[3], c[7]);  // -X
  AddQuad(m, c[1], c[5], c[6], c[2]);  // +X
  AddQuad(m, c[3], c[2], c[6], c[7]);  // +Y
  AddQuad(m, c[4], c[5], c[1], c[0]);  // -Y
  FinishBounds(m);
  return m;
}

MeshData Sphere(int segments, int rings) {
  rings = std::max(rings, 2);
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float a = kPi * float(i) / float(rings);
    profile.push_back({i == 0 || i == rings ? 0.0f : 0.5f * std::sin(a), 0.5f * std::cos(a)});
  }
  return Revolve(profile, segments);
}

MeshData Capsule(float height, int segments, int cap_rings) {
  height = std::max(height, 1.0f);
  cap_rings = std::max(cap_rings, 1);
  const float half = (height - 1.0f) * 0.5f;
  std::vector<Vec2> profile;
  for (int i = 0; i <= cap_rings; ++i) {
    const float a = 0.5f * kPi * float(i) / float(cap_rings);
    profile.push_back({i == 0 ? 0.0f : 0.5f * std::sin(a), half + 0.5f * std::cos(a)});
  }
  for (int i = 0; i <= cap_rings; ++i) {
    const float a = 0.5f * kPi + 0.5f * kPi * float(i) / float(cap_rings);
    if (i == 0 && half <= 0) continue;  // the two equators coincide: no band between them
    profile.push_back({i == cap_rings ? 0.0f : 0.5f * std::sin(a), -half + 0.5f * std::cos(a)});
  }
  return Revolve(profile, segments);
}

MeshData Cylinder(int segments) {
  return Revolve({{0, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}}, segments);
}

MeshData Cone(int segments) {
  return Revolve({{0, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}}, segments);
}

MeshData Quad() {
  MeshData m;
  const Vec3 n{0, 0, -1};
  m.vertices = {{{-0.5f, -0.5f, 0}, n, 0xffffffffu},
                {{-0.5f, 0.5f, 0}, n, 0xffffffffu},
                {{0.5f, 0.5f, 0}, n, 0xffffffffu},
                {{0.5f, -0.5f, 0}, n, 0xffffffffu}};
  m.indices = {0, 1, 2, 0, 2, 3};
  FinishBounds(m);
  return m;
}

MeshData Disc(int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  const Vec3 n{0, 1, 0};
  m.vertices.push_back({{0, 0, 0}, n, 0xffffffffu});
  for (int s = 0; s < segments; ++s) {
    const float a = 2 * kPi * float(s) / float(segments);
    m.vertices.push_back({{0.5f * std::cos(a), 0, 0.5f * std::sin(a)}, n, 0xffffffffu});
  }
  for (int s = 0; s < segments; ++s) {
    const uint32_t a = 1 + uint32_t(s), b = 1 + uint32_t((s + 1) % segments);
    // (centre, next, this): cross(next, this) points up as the angle runs from +X toward +Z.
    m.indices.insert(m.indices.end(), {0u, b, a});
  }
  FinishBounds(m);
  return m;
}

MeshData Primitive(int primitive, int detail) {
  const int seg = detail >= 3 ? 3 : detail == 2 ? 4 : detail == 1 ? 6 : 14;
  switch (primitive) {
    case 1:
      return detail >= 3   ? Sphere(4, 2)
             : detail == 2 ? Sphere(5, 3)
             : detail == 1 ? Sphere(7, 4)
                           : Sphere(12, 8);
    case 2:
      return CapsuleOfDetail(2.0f, detail);
    case 3:
      // The coarsest trunks and posts have no ends: far off they are a line of a pixel or two
      // standing in a canopy or on the ground, and their ends never show.
      return detail >= 3 ? Revolve({{0.5f, 0.5f}, {0.5f, -0.5f}}, seg) : Cylinder(seg);
    case 4:
      // Nor do the coarsest cones show their base (pines seen from afar).
      return detail >= 3 ? Revolve({{0, 0.5f}, {0.5f, -0.5f}}, 4) : Cone(detail == 2 ? 5 : seg);
    default:
      return Box();
  }
}

MeshData CapsuleOfDetail(float height, int detail) {
  return detail >= 3   ? Capsule(height, 3, 1)
         : detail == 2 ? Capsule(height, 4, 1)
         : detail == 1 ? Capsule(height, 6, 2)
                       : Capsule(height);
}

float CapsuleHeightBucket(float aspect) {
  if (!std::isfinite(aspect) || aspect <= 1.0f) return 1.0f;
  // Quarter steps up to 4, then whole ones up to 8: more than enough for legs, bodies and necks.
  if (aspect <= 4.0f) return std::round(aspect * 4.0f) / 4.0f;
  return std::min(std::round(aspect), 8.0f);
}

}  // namespace mesh

Color TerrainColor(const TerrainPalette& p, const Vec3& normal, float height, float water_level,
                   float min_height, uint32_t cell_hash, const Color* ground) {
  const float slope = 1.0f - std::clamp(normal.y, 0.0f, 1.0f);
  auto blend = [](const Color& a, const Color& b, float t) {
    return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f));
  };
  // Grass goes drier with height (a region's own colour only a little paler and yellower);
  // steeper ground shows dirt, then rock.
  Color c = ground ? blend(*ground, Color(Vec3(*ground) * Vec3(1.1f, 1.06f, 0.85f), 1.0f),
                           (height - min_height) * 0.03f)
                   : blend(p.grass, p.grass_dry, (height - min_height) * 0.06f);
  c = blend(c, p.dirt, (slope - p.dirt_slope) / 0.06f);
  c = blend(c, p.rock, (slope - p.rock_slope) / 0.08f);
  if (water_level > -10000.0f && height < water_level + p.sand_band && slope < p.rock_slope)
    c = blend(c, p.sand, (water_level + p.sand_band - height) / (0.5f * p.sand_band));
  if (p.snow_height > 0 && height - min_height > p.snow_height && slope < p.rock_slope)
    c = blend(c, p.snow, (height - min_height - p.snow_height) * 0.5f);
  // A little per-triangle variation breaks up large flat areas.
  const float jitter = (float(cell_hash % 1024u) / 1023.0f - 0.5f) * 2.0f * p.variation;
  c = Color(glm::clamp(Vec3(c) * (1.0f + jitter), Vec3(0), Vec3(1)), 1.0f);
  return c;
}

}  // namespace wk
