#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"

namespace wk {
namespace {

// Lit, instanced geometry: Shapes, terrain and blob shadows. Per instance: model matrix, normal
// matrix, colour and an emissive switch (1 = unlit, for eyes, lamps and shadows).
const char* kLitVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec3 i_n0;
layout(location = 8) in vec3 i_n1;
layout(location = 9) in vec3 i_n2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in float i_emissive;
uniform mat4 u_view_proj;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_world;
out float v_emissive;
void main() {
  vec4 world = mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0);
  v_world = world.xyz;
  v_normal = mat3(i_n0, i_n1, i_n2) * a_normal;
  v_color = a_color * i_color;
  v_emissive = i_emissive;
  gl_Position = u_view_proj * world;
}
)";

const char* kFogFunction = R"(
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, end, on (0 or 1)
vec3 ApplyFog(vec3 c, vec3 world) {
  float d = length(world - u_eye);
  float f = u_fog.z * clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  return mix(c, u_fog_color, f * f * (3.0 - 2.0 * f));
}
)";

const char* kLitFragment = R"(
in vec3 v_normal;
in vec4 v_color;
in vec3 v_world;
in float v_emissive;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  // Wrapped diffuse and a sky-weighted ambient: soft, readable shading on small faceted shapes.
  float diffuse = max((dot(n, u_to_sun) + 0.2) / 1.2, 0.0);
  vec3 ambient = u_ambient * mix(0.7, 1.15, n.y * 0.5 + 0.5);
  vec3 lit = v_color.rgb * (ambient + u_sun_color * diffuse);
  lit = mix(lit, v_color.rgb, v_emissive);
  o_color = vec4(ApplyFog(lit, v_world), v_color.a);
}
)";

const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  // One triangle covering the screen, on the far plane.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
  vec4 far_point = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - u_eye);
  float h = dir.y;
  vec3 c = h > 0.0 ? mix(u_horizon, u_top, pow(clamp(h, 0.0, 1.0), 0.55))
                   : mix(u_horizon, u_ground, clamp(-h * 3.0, 0.0, 1.0));
  float s = max(dot(dir, u_to_sun), 0.0);
  c += u_sun_color * (pow(s, 900.0) * 2.0 + pow(s, 10.0) * 0.16);
  o_color = vec4(c, 1.0);
}
)";

const char* kWaterVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_view_proj;
out vec3 v_world;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  gl_Position = u_view_proj * w;
}
)";

const char* kWaterFragment = R"(
in vec3 v_world;
uniform vec4 u_water;
uniform vec3 u_sky;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform float u_time;
out vec4 o_color;
void main() {
  vec2 p = v_world.xz;
  // Two slow crossing swells: enough to make the surface glint as the camera moves.
  vec3 n = normalize(vec3(0.05 * sin(p.x * 0.8 + u_time * 1.3) + 0.03 * sin(p.y * 1.7 - u_time),
                          1.0,
                          0.05 * cos(p.y * 1.1 + u_time * 1.1) + 0.03 * cos(p.x * 2.1 + u_time * 0.7)));
  vec3 v = normalize(u_eye - v_world);
  float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  vec3 c = mix(u_water.rgb, u_sky, fresnel * 0.55);
  float spec = pow(max(dot(reflect(-u_to_sun, n), v), 0.0), 90.0);
  c += u_sun_color * spec * 0.7;
  float a = mix(u_water.a, 1.0, fresnel * 0.5);
  o_color = vec4(ApplyFog(c, v_world), a);
}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_pos_size;
layout(location = 4) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
  vec3 w = i_pos_size.xyz + (u_right * a_pos.x + u_up * a_pos.y) * i_pos_size.w;
  v_uv = a_pos.xy * 2.0;
  v_color = i_color;
  v_world = w;
  gl_Position = u_view_proj * vec4(w, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
out vec4 o_color;
void main() {
  float a = smoothstep(1.0, 0.45, length(v_uv)) * v_color.a;
  if (a < 0.004) discard;
  o_color = vec4(ApplyFog(v_color.rgb, v_world), a);
}
)";

void InstanceFrom(const glm::mat4& m, const Color& color, bool emissive, void* out_raw) {
  float* out = static_cast<float*>(out_raw);
  std::memcpy(out, &m[0][0], 16 * sizeof(float));
  const glm::mat3 a(m);
  const float det = glm::determinant(a);
  // Normals need the inverse transpose under non-uniform scale; a flattened shape keeps its own.
  const glm::mat3 n = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(a)) : a;
  std::memcpy(out + 16, &n[0][0], 9 * sizeof(float));
  out[25] = color.r;
  out[26] = color.g;
  out[27] = color.b;
  out[28] = color.a;
  out[29] = emissive ? 1.0f : 0.0f;
}

}  // namespace

Renderer::Renderer() = default;
// GL objects go in Shutdown, while the context is current; nothing is left to free here.
Renderer::~Renderer() = default;

bool Renderer::Init() {
  const std::string fog = kFogFunction;
  bool ok = lit_.Build("lit", kLitVertex, fog + kLitFragment);
  ok = ok && sky_.Build("sky", kSkyVertex, kSkyFragment);
  ok = ok && water_.Build("water", kWaterVertex, fog + kWaterFragment);
  ok = ok && particle_.Build("particle", kParticleVertex, fog + kParticleFragment);
  if (!ok) {
    for (GlProgram* p : {&lit_, &sky_, &water_, &particle_}) p->Release();
    return false;
  }
  glGenBuffers(1, &instance_vbo_);
  glGenBuffers(1, &particle_vbo_);
  glGenVertexArrays(1, &empty_vao_);
  disc_ = Upload(mesh::Disc(24));
  water_quad_ = Upload(mesh::Quad(), false);
  particle_quad_ = Upload(mesh::Quad(), false);
  glBindVertexArray(particle_quad_.vao);
  for (GLuint loc = 3; loc <= 4; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  ready_ = true;
  return true;
}

void Renderer::Shutdown() {
  if (!ready_) return;
  for (auto& [key, m] : shapes_) Release(m);
  shapes_.clear();
  for (auto& [id, t] : terrains_) ReleaseTerrain(t);
  terrains_.clear();
  Release(disc_);
  Release(water_quad_);
  Release(particle_quad_);
  glDeleteBuffers(1, &instance_vbo_);
  glDeleteBuffers(1, &particle_vbo_);
  glDeleteVertexArrays(1, &empty_vao_);
  instance_vbo_ = particle_vbo_ = empty_vao_ = 0;
  for (GlProgram* p : {&lit_, &sky_, &water_, &particle_}) p->Release();
  ready_ = false;
}

Renderer::GpuMesh Renderer::Upload(const MeshData& data, bool instanced) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  // Instance attributes come from the shared instance buffer; their pointers are set per draw.
  for (GLuint loc = 3; instanced && loc <= 11; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  m.index_count = GLsizei(data.indices.size());
  m.triangles = int(data.triangle_count());
  return m;
}

void Renderer::Release(GpuMesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = GpuMesh{};
}

Renderer::GpuMesh& Renderer::ShapeMesh(int key) {
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  const int prim = MeshKeyPrimitive(key);
  MeshData data =
      prim == Shape::kCapsule ? mesh::Capsule(MeshKeyCapsuleHeight(key)) : mesh::Primitive(prim);
  return shapes_.emplace(key, Upload(data)).first->second;
}

void Renderer::DrawInstances(const GpuMesh& mesh, const std::vector<Instance>& list) {
  if (list.empty() || !mesh.vao) return;
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  const size_t bytes = list.size() * sizeof(Instance);
  // Orphan and refill: the driver hands out fresh storage instead of waiting on the last draw.
  if (bytes > instance_capacity_) instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instance_capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.data());
  const GLsizei stride = sizeof(Instance);
  for (int i = 0; i < 4; ++i)
    glVertexAttribPointer(GLuint(3 + i), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, model) + size_t(i) * 16));
  for (int i = 0; i < 3; ++i)
    glVertexAttribPointer(GLuint(7 + i), 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, normal) + size_t(i) * 12));
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Instance, emissive)));
  glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr,
                          GLsizei(list.size()));
  ++stats_.draw_calls;
  stats_.instances += int(list.size());
  stats_.triangles += mesh.triangles * int(list.size());
}

void Renderer::SetupLighting(GlProgram& p, const SceneDrawList& s) {
  const SceneLook& l = s.look;
  p.Set("u_view_proj", s.view.view_projection);
  p.Set("u_eye", s.view.eye);
  p.Set("u_to_sun", -l.sun_direction);
  p.Set("u_sun_color", Vec3(l.sun_color));
  p.Set("u_ambient", Vec3(l.ambient_color));
  p.Set("u_fog_color", Vec3(l.fog_color));
  p.Set("u_fog", Vec3(l.fog_start, l.fog_end, l.fog_enabled ? 1.0f : 0.0f));
}

void Renderer::DrawShapeList(const std::vector<ShapeDraw>& shapes, bool sorted_runs) {
  // Opaque shapes arrive in any order: group them by mesh, one draw per mesh. Transparent ones
  // must keep their far-to-near order, so only neighbours of the same mesh share a draw.
  std::vector<const ShapeDraw*> order;
  order.reserve(shapes.size());
  for (const ShapeDraw& d : shapes) order.push_back(&d);
  if (!sorted_runs)
    std::stable_sort(order.begin(), order.end(),
                     [](const ShapeDraw* a, const ShapeDraw* b) { return a->mesh < b->mesh; });
  size_t i = 0;
  while (i < order.size()) {
    const int key = order[i]->mesh;
    scratch_.clear();
    for (; i < order.size() && order[i]->mesh == key; ++i) {
      Instance inst;
      InstanceFrom(order[i]->model, order[i]->color, order[i]->emissive, &inst);
      scratch_.push_back(inst);
    }
    DrawInstances(ShapeMesh(key), scratch_);
  }
}

void Renderer::DrawSky(const SceneDrawList& s) {
  const SceneLook& l = s.look;
  sky_.Use();
  sky_.Set("u_inv_view_proj", glm::inverse(s.view.view_projection));
  sky_.Set("u_eye", s.view.eye);
  sky_.Set("u_top", Vec3(l.sky_top));
  sky_.Set("u_horizon", Vec3(l.sky_horizon));
  sky_.Set("u_ground", Vec3(l.fog_color) * 0.88f);
  sky_.Set("u_to_sun", -l.sun_direction);
  sky_.Set("u_sun_color", Vec3(l.sun_color) * std::min(l.sun_intensity, 1.0f));
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
}

void Renderer::ReleaseTerrain(TerrainEntry& t) {
  for (TerrainChunk& c : t.chunks) Release(c.mesh);
  t.chunks.clear();
}

void Renderer::DrawTerrains(const SceneDrawList& s) {
  for (auto& [id, t] : terrains_) t.seen = false;
  for (const TerrainDraw& d : s.terrains) {
    const Heightfield& f = d.terrain->heightfield();
    if (f.empty()) continue;
    TerrainEntry& t = terrains_[d.id];
    t.seen = true;
    const float water = s.look.has_water ? s.look.water_level : Environment::kNoWater;
    if (t.revision != d.terrain->heightfield_revision() || t.chunks.empty() ||
        t.water_level != water) {
      ReleaseTerrain(t);
      // Chunks of 32 cells, fewer and larger on big grids so a wide view stays a few draws.
      const int cells = (std::max(f.columns, f.rows) - 1) / TerrainStride(f.columns, f.rows, 256);
      const int chunk = std::max(32, cells / 8);
      for (const MeshData& m : TerrainChunks(f, TerrainPalette{}, water, chunk))
        t.chunks.push_back({Upload(m), m.bounds_min, m.bounds_max});
      t.revision = d.terrain->heightfield_revision();
      t.origin = f.origin;
      t.water_level = water;
    }
    // Built in world space at the origin of that moment; a moved terrain is drawn shifted.
    const Vec3 shift = f.origin - t.origin;
    scratch_.clear();
    Instance inst;
    InstanceFrom(glm::translate(glm::mat4(1), shift), Color(1), false, &inst);
    scratch_.push_back(inst);
    for (const TerrainChunk& c : t.chunks) {
      const Vec3 lo = c.lo + shift, hi = c.hi + shift;
      if (s.view.BoxDistance(lo, hi) > d.cull_distance || !s.view.BoxVisible(lo, hi)) {
        ++stats_.culled_chunks;
        continue;
      }
      DrawInstances(c.mesh, scratch_);
    }
  }
  for (auto it = terrains_.begin(); it != terrains_.end();) {
    if (!it->second.seen) {
      ReleaseTerrain(it->second);
      it = terrains_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::DrawShadows(const SceneDrawList& s) {
  if (s.shadows.empty()) return;
  scratch_.clear();
  for (const ShadowDraw& d : s.shadows) {
    Instance inst;
    InstanceFrom(d.model, Color(0.05f, 0.07f, 0.05f, d.alpha), true, &inst);
    scratch_.push_back(inst);
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2.0f, -2.0f);
  DrawInstances(disc_, scratch_);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::DrawWater(const SceneDrawList& s, float time) {
  if (!s.look.has_water) return;
  const float extent = s.view.far_clip * 2.0f;
  glm::mat4 m = glm::translate(glm::mat4(1), {s.view.eye.x, s.look.water_level, s.view.eye.z});
  m = glm::rotate(m, glm::radians(90.0f), {1, 0, 0});
  m = glm::scale(m, {extent, extent, 1});
  water_.Use();
  water_.Set("u_model", m);
  water_.Set("u_view_proj", s.view.view_projection);
  water_.Set("u_eye", s.view.eye);
  water_.Set("u_water", s.look.water_color);
  water_.Set("u_sky", Vec3(s.look.sky_horizon));
  water_.Set("u_to_sun", -s.look.sun_direction);
  water_.Set("u_sun_color", Vec3(s.look.sun_color));
  water_.Set("u_time", time);
  water_.Set("u_fog_color", Vec3(s.look.fog_color));
  water_.Set("u_fog", Vec3(s.look.fog_start, s.look.fog_end, s.look.fog_enabled ? 1.0f : 0.0f));
  // Seen from below the surface the quad faces away; draw both sides.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(water_quad_.vao);
  glDrawElements(GL_TRIANGLES, water_quad_.index_count, GL_UNSIGNED_INT, nullptr);
  glEnable(GL_CULL_FACE);
  ++stats_.draw_calls;
  stats_.triangles += 2;
}

void Renderer::DrawParticles(const SceneDrawList& s) {
  if (s.particles.empty()) return;
  particle_scratch_.clear();
  for (const BillboardDraw& p : s.particles)
    particle_scratch_.insert(particle_scratch_.end(),
                             {p.position.x, p.position.y, p.position.z, p.size, p.color.r,
                              p.color.g, p.color.b, p.color.a});
  particle_.Use();
  particle_.Set("u_view_proj", s.view.view_projection);
  const glm::mat4& v = s.view.view;
  particle_.Set("u_right", Vec3(v[0][0], v[1][0], v[2][0]));
  particle_.Set("u_up", Vec3(v[0][1], v[1][1], v[2][1]));
  particle_.Set("u_eye", s.view.eye);
  particle_.Set("u_fog_color", Vec3(s.look.fog_color));
  particle_.Set("u_fog", Vec3(s.look.fog_start, s.look.fog_end, s.look.fog_enabled ? 1.0f : 0.0f));
  glBindVertexArray(particle_quad_.vao);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  const size_t bytes = particle_scratch_.size() * sizeof(float);
  if (bytes > particle_capacity_) particle_capacity_ = std::max(bytes, particle_capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particle_capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), particle_scratch_.data());
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glDisable(GL_CULL_FACE);
  glDrawElementsInstanced(GL_TRIANGLES, particle_quad_.index_count, GL_UNSIGNED_INT, nullptr,
                          GLsizei(s.particles.size()));
  glEnable(GL_CULL_FACE);
  ++stats_.draw_calls;
  stats_.instances += int(s.particles.size());
}

void Renderer::Render(const SceneDrawList& s, int width, int height, float time) {
  stats_ = RenderStats{};
  if (!ready_) return;
  glViewport(0, 0, width, height);
  const Color clear = s.look.fog_color;
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!s.view.valid) return;

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // Our meshes wind clockwise as seen from outside once in window space (see Mesh.h: the
  // left-handed view keeps the world's orientation).
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  lit_.Use();
  SetupLighting(lit_, s);
  DrawTerrains(s);
  DrawShapeList(s.opaque, false);

  // The sky last among the opaque things, on the far plane behind the depth test: it shades only
  // the pixels nothing else covered, instead of the whole screen under everything.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  DrawSky(s);
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawShadows(s);
  DrawWater(s, time);
  lit_.Use();
  DrawShapeList(s.transparent, true);
  DrawParticles(s);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace wk
