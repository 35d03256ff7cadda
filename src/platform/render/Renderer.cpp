#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"

namespace wk {
namespace {

// Lit, instanced geometry: Shapes and terrain. Per instance: model matrix, normal matrix, colour
// and an emissive switch (1 = unlit, for eyes, lamps and shadows).
//
// Every mesh is flat-shaded, so the light is worked out per vertex (the same at the three corners
// of a facet), with the bright shoulder too: the vertex hands on the colour in full sun and, where
// the sun's shadow map reaches, the colour in shadow; the fragment only picks between them by one
// shadow tap. On a software renderer the cost of a frame is the cost per pixel, and every varying
// is paid per pixel. Built twice: with SHADOWED 1 for what lies inside the shadow map's square,
// with SHADOWED 0 (no tap, no shadow varyings) for everything beyond it.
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
uniform vec3 u_eye;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, end, on (0 or 1)
out vec4 v_color;    // lit by the sun, fogged, alpha
#if SHADOWED
uniform mat4 u_shadow_matrix;
uniform float u_shadow_strength;
out vec3 v_dark;     // the same in the sun's shadow
out vec3 v_shadow;   // position in the shadow map
#endif
// A soft shoulder instead of clipping: bright ground in full sun keeps its hue.
vec3 Shoulder(vec3 c) {
  vec3 over = max(c - 0.7, 0.0);
  return min(c, 0.7) + over / (1.0 + over * 2.2);
}
void main() {
  vec4 world = mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0);
  vec3 n = normalize(mat3(i_n0, i_n1, i_n2) * a_normal);
  vec4 albedo = a_color * i_color;
  // Wrapped diffuse and hemisphere ambient: soft, readable shading on small faceted shapes.
  float diffuse = max((dot(n, u_to_sun) + 0.2) / 1.2, 0.0);
  vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  float d = length(world.xyz - u_eye);
  float f = u_fog.z * clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  f = f * f * (3.0 - 2.0 * f);
  vec3 base = mix(albedo.rgb * ambient, albedo.rgb, i_emissive);
  base = mix(base, u_fog_color, f);
  vec3 sun = albedo.rgb * u_sun_color * diffuse * (1.0 - i_emissive) * (1.0 - f);
  v_color = vec4(Shoulder(base + sun), albedo.a);
#if SHADOWED
  v_dark = Shoulder(base + sun * (1.0 - u_shadow_strength));
  v_shadow = (u_shadow_matrix * world).xyz;
#endif
  gl_Position = u_view_proj * world;
}
)";

const char* kLitFragment = R"(
in vec4 v_color;
#if SHADOWED
in vec3 v_dark;
in vec3 v_shadow;
uniform sampler2DShadow u_shadow_map;
#endif
out vec4 o_color;
void main() {
#if SHADOWED
  // One filtered tap (the sampler compares and blends 2 x 2 texels). Outside the map's square the
  // lookup clamps to its border, which nothing is drawn into: lit.
  o_color = vec4(mix(v_dark, v_color.rgb, texture(u_shadow_map, v_shadow)), v_color.a);
#else
  o_color = v_color;
#endif
}
)";

// Shadow casters into the sun's depth map: only the position matters.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
uniform mat4 u_view_proj;
void main() {
  gl_Position = u_view_proj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0));
}
)";

const char* kDepthFragment = R"(
void main() {}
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

const char* kSkyVertex = R"(
uniform mat3 u_ray;  // view-space ray (x, y, 1) scaled by the field of view, to world axes
uniform vec2 u_tan;  // tangents of the half field of view, across and up
out vec3 v_dir;
void main() {
  // One triangle covering the screen, on the far plane. The view ray is linear across the screen,
  // so it is worked out here and only normalised per pixel.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_dir = u_ray * vec3(p * u_tan, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 v_dir;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_haze;  // the fog's colour: the sky melts into it at the horizon
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
  vec3 dir = normalize(v_dir);
  float h = dir.y;
  vec3 c = mix(u_horizon, u_top, sqrt(clamp(h, 0.0, 1.0)));
  // A band of haze just above the horizon, and the fog's colour below it, where the ground would
  // be past the fog's end.
  float haze = 1.0 - clamp(h * 6.0, 0.0, 1.0);
  c = mix(c, u_haze, haze * haze);
  float s = max(dot(dir, u_to_sun), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  // The disc of the sun and a glow around it, without pow() per pixel.
  c += u_sun_color * (smoothstep(0.9990, 0.9996, s) * 1.6 + s8 * s2 * 0.16);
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
uniform sampler2D u_ground;    // the terrain's heights
uniform vec4 u_ground_rect;    // origin x, z and size x, z of the height texture; size 0 = none
uniform float u_ground_base;   // world height of a texel value of 0
out vec4 o_color;
void main() {
  vec2 p = v_world.xz;
  // How deep the water is here: shallows are clear and lighter, and a band of foam laps the shore.
  float depth = 100.0;
  if (u_ground_rect.z > 0.0) {
    vec2 uv = (p - u_ground_rect.xy) / u_ground_rect.zw;
    if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))))
      depth = v_world.y - (u_ground_base + texture(u_ground, uv).r);
  }
  if (depth < 0.0) discard;
  // Two slow crossing swells: enough to make the surface glint as the camera moves.
  vec3 n = normalize(vec3(0.05 * sin(p.x * 0.8 + u_time * 1.3) + 0.03 * sin(p.y * 1.7 - u_time),
                          1.0,
                          0.05 * cos(p.y * 1.1 + u_time * 1.1) + 0.03 * cos(p.x * 2.1 + u_time * 0.7)));
  vec3 v = normalize(u_eye - v_world);
  float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  float shallow = 1.0 - clamp(depth / 1.5, 0.0, 1.0);
  vec3 c = mix(u_water.rgb * 0.8, u_water.rgb * 1.25 + vec3(0.05, 0.08, 0.04), shallow);
  c = mix(c, u_sky, fresnel * 0.55);
  float spec = pow(max(dot(reflect(-u_to_sun, n), v), 0.0), 90.0);
  c += u_sun_color * spec * 0.7;
  float wave = sin(depth * 14.0 - u_time * 1.8 + sin(p.x * 0.35 + p.y * 0.27) * 2.0);
  float foam = smoothstep(0.28, 0.0, depth) * (0.55 + 0.45 * wave);
  c = mix(c, vec3(0.95, 0.97, 1.0), clamp(foam, 0.0, 1.0) * 0.8);
  float a = mix(u_water.a, 1.0, fresnel * 0.5);
  a = mix(a, a * 0.55, shallow) + foam * 0.5;
  o_color = vec4(ApplyFog(c, v_world), clamp(a, 0.0, 1.0));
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

// The world drawn into its own target, stretched over the window: one filtered rectangle. It is
// sent as two separate triangles, not a strip: a software rasteriser that recognises a screen-
// aligned rectangle of plain texture copies it row by row instead of shading it pixel by pixel.
// The window is covered by five rectangles: all but its outermost ring of pixels, then that ring's
// four sides. The big one then never reads past the picture's edge, which spares the rasteriser
// its slower clamped lookups in every tile along the window's border.
const char* kStretchVertex = R"(
uniform vec2 u_pixel;  // one pixel of the window, in clip space
out vec2 v_uv;
void main() {
  int rect = gl_VertexID / 6, vertex = gl_VertexID - rect * 6;
  vec2 lo = vec2(-1.0) + u_pixel, hi = vec2(1.0) - u_pixel;
  vec4 box = vec4(lo, hi);                                   // x0 y0 x1 y1
  if (rect == 1) box = vec4(-1.0, -1.0, 1.0, lo.y);          // bottom row
  if (rect == 2) box = vec4(-1.0, hi.y, 1.0, 1.0);           // top row
  if (rect == 3) box = vec4(-1.0, lo.y, lo.x, hi.y);         // left column
  if (rect == 4) box = vec4(hi.x, lo.y, 1.0, hi.y);          // right column
  // 0 1 2 / 0 2 3 of the corners (x0,y0) (x1,y0) (x1,y1) (x0,y1), both counter-clockwise.
  int corner = vertex < 3 ? vertex : (vertex == 3 ? 0 : vertex - 2);
  vec2 p = vec2(corner == 1 || corner == 2 ? box.z : box.x, corner >= 2 ? box.w : box.y);
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kStretchFragment = R"(
in vec2 v_uv;
uniform sampler2D u_world;
out vec4 o_color;
void main() {
  o_color = texture(u_world, v_uv);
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
  const std::string shadowed = "#define SHADOWED 1\n", plain = "#define SHADOWED 0\n";
  bool ok = lit_.Build("lit", shadowed + kLitVertex, shadowed + kLitFragment);
  ok = ok && lit_plain_.Build("lit plain", plain + kLitVertex, plain + kLitFragment);
  ok = ok && depth_.Build("depth", kDepthVertex, kDepthFragment);
  ok = ok && sky_.Build("sky", kSkyVertex, kSkyFragment);
  ok = ok && water_.Build("water", kWaterVertex, fog + kWaterFragment);
  if (!ok) {
    for (GlProgram* p : {&lit_, &lit_plain_, &depth_, &sky_, &water_}) p->Release();
    return false;
  }
  // The sun's depth maps: compared in the lookup and filtered (2 × 2 taps) by the sampler.
  glGenTextures(2, shadow_textures_);
  glGenFramebuffers(2, shadow_fbos_);
  shadows_ok_ = true;
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, shadow_textures_[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbos_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_textures_[i],
                           0);
    const GLenum no_color = GL_NONE;
    glDrawBuffers(1, &no_color);  // the form OpenGL ES 3 / WebGL 2 have too
    glReadBuffer(GL_NONE);
    shadows_ok_ =
        shadows_ok_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!shadows_ok_) Log::Error("No shadow map: the driver refuses a depth-only framebuffer");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A one-texel height map for water with no terrain under it: deep everywhere.
  glGenTextures(1, &flat_ground_);
  glBindTexture(GL_TEXTURE_2D, flat_ground_);
  const float deep = -1000.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 1, 1, 0, GL_RED, GL_FLOAT, &deep);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenBuffers(1, &instance_vbo_);
  glGenBuffers(1, &particle_vbo_);
  glGenVertexArrays(1, &empty_vao_);
  // Without it the world is always drawn at full size.
  if (!stretch_.Build("stretch", kStretchVertex, kStretchFragment))
    Log::Error("RenderScale: no stretching shader; the world is drawn at full size");
  // Whether the window has a depth buffer of its own; without one (a software renderer's window,
  // where a depth buffer would keep the driver off its fast copy) the world always draws through
  // its own target.
  GLint window_target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &window_target);
  if (window_target == 0) {
    GLint depth_kind = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth_kind);
    window_depth_ = depth_kind != GL_NONE || !stretch_.ok();
  }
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
  glDeleteFramebuffers(2, shadow_fbos_);
  glDeleteTextures(2, shadow_textures_);
  glDeleteTextures(1, &flat_ground_);
  for (int i = 0; i < 2; ++i) {
    shadow_fbos_[i] = shadow_textures_[i] = 0;
    shadow_squares_[i] = ShadowSquare{};
  }
  flat_ground_ = 0;
  for (GlProgram* p : {&lit_, &lit_plain_, &depth_, &sky_, &water_, &particle_, &stretch_})
    p->Release();
  ReleaseScaled();
  particle_failed_ = false;
  ready_ = false;
}

namespace {

// Fills the bound vertex buffer from `vertices` and points the position, normal and colour
// attributes at it; any vertex layout with those three members will do. A GL_FLOAT normal is read
// as it is, a packed one as signed fractions.
template <class Vertex>
void UploadVertices(const std::vector<Vertex>& vertices, GLint normal_size, GLenum normal_type) {
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, normal_size, normal_type, normal_type == GL_FLOAT ? GL_FALSE : GL_TRUE,
                        sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
}

}  // namespace

Renderer::GpuMesh Renderer::BeginMesh() {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  return m;
}

void Renderer::EndMesh(GpuMesh& m, const MeshData& data, bool instanced) {
  // Instance attributes come from the shared instance buffer; their pointers are set per draw.
  for (GLuint loc = 3; instanced && loc <= 11; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  m.index_count = GLsizei(data.indices.size());
  m.triangles = int(data.triangle_count());
}

Renderer::GpuMesh Renderer::Upload(const MeshData& data, bool instanced) {
  GpuMesh m = BeginMesh();
  UploadVertices(data.vertices, 3, GL_FLOAT);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  EndMesh(m, data, instanced);
  return m;
}

Renderer::GpuMesh Renderer::UploadTerrain(const MeshData& data) {
  struct PackedVertex {
    Vec3 position;
    uint32_t normal;  // x, y, z as signed 10-bit fractions, lowest first
    uint32_t color;
  };
  static_assert(sizeof(PackedVertex) == 20);
  auto axis = [](float v) {
    return uint32_t(int(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f))) & 0x3ffu;
  };
  std::vector<PackedVertex> vertices;
  vertices.reserve(data.vertices.size());
  for (const MeshVertex& v : data.vertices)
    vertices.push_back(
        {v.position, axis(v.normal.x) | axis(v.normal.y) << 10 | axis(v.normal.z) << 20, v.color});
  GpuMesh m = BeginMesh();
  UploadVertices(vertices, 4, GL_INT_2_10_10_10_REV);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  if (data.vertices.size() <= 0x10000) {
    const std::vector<uint16_t> indices(data.indices.begin(), data.indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    m.index_type = GL_UNSIGNED_SHORT;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
  }
  EndMesh(m, data, true);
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
  const int detail = MeshKeyDetail(key);
  MeshData data = prim == Shape::kCapsule ? mesh::CapsuleOfDetail(MeshKeyCapsuleHeight(key), detail)
                                          : mesh::Primitive(prim, detail);
  return shapes_.emplace(key, Upload(data)).first->second;
}

void Renderer::DrawInstances(const GpuMesh& mesh, const std::vector<Instance>& list, int first,
                             int count) {
  if (count < 0) count = mesh.triangles - first;
  if (list.empty() || !mesh.vao || count <= 0) return;
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  const size_t bytes = list.size() * sizeof(Instance);
  // Fresh storage of just this draw's size: the driver need not wait on the last draw, and a
  // one-instance draw (a terrain chunk) does not take storage for the largest list of the frame.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), list.data(), GL_STREAM_DRAW);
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
  const size_t index_bytes = mesh.index_type == GL_UNSIGNED_SHORT ? 2 : 4;
  const bool all = first == 0 && count == mesh.triangles;
  glDrawElementsInstanced(GL_TRIANGLES, all ? mesh.index_count : GLsizei(count) * 3,
                          mesh.index_type, reinterpret_cast<void*>(size_t(first) * 3 * index_bytes),
                          GLsizei(list.size()));
  ++stats_.draw_calls;
  stats_.instances += int(list.size());
  stats_.triangles += count * int(list.size());
}

void Renderer::SetupLighting(GlProgram& p, const SceneDrawList& s) {
  const SceneLook& l = s.look;
  p.Set("u_view_proj", s.view.view_projection);
  p.Set("u_eye", s.view.eye);
  p.Set("u_to_sun", -l.sun_direction);
  p.Set("u_sun_color", Vec3(l.sun_color));
  p.Set("u_sky_ambient", Vec3(l.ambient_color));
  p.Set("u_ground_ambient", Vec3(l.ground_ambient));
  p.Set("u_fog_color", Vec3(l.fog_color));
  p.Set("u_fog", Vec3(l.fog_start, l.fog_end, l.fog_enabled ? 1.0f : 0.0f));
  if (&p != &lit_) return;
  p.Set("u_shadow_matrix", shadow_squares_[shadow_read_].matrix);
  p.Set("u_shadow_strength", l.shadow_strength);
  p.Set("u_shadow_map", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow_textures_[shadow_read_]);
}

bool Renderer::DrawShadowMap(const SceneDrawList& s) {
  const SceneLook& l = s.look;
  const ShadowSquare square = s.view.valid && shadows_ok_ && l.shadow_strength > 0
                                  ? ShadowSquareFor(s.view.eye, s.view.forward, l.sun_direction,
                                                    l.shadow_distance, kShadowMapSize)
                                  : ShadowSquare{};
  if (!square.valid) {
    // Nothing drawn now: neither map may be read later, when shadows come back.
    shadow_squares_[0] = shadow_squares_[1] = ShadowSquare{};
    return false;
  }
  // The world reads the map drawn last frame while it still covers this frame's square: the
  // rasteriser draws this frame's map meanwhile, instead of the world waiting for it. Moving
  // casters' shadows are one frame old, which no eye sees at a frame rate worth having.
  const int write = shadow_write_, last = 1 - write;
  shadow_read_ = ShadowMapReusable(shadow_squares_[last], square) ? last : write;
  shadow_squares_[write] = square;

  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbos_[write]);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  // Pushed back a little so lit faces do not shadow themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  // Nothing is drawn into the outermost texels: lookups outside the square clamp to them and
  // find no caster, so the lit shader needs no test of its own for "outside".
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, kShadowMapSize - 2, kShadowMapSize - 2);
  depth_.Use();
  depth_.Set("u_view_proj", square.light);
  const RenderStats before = stats_;
  DrawShapeList(s.opaque, Pick::Casters);
  DrawShapeList(s.casters, Pick::Casters);
  stats_.shadow_draw_calls = stats_.draw_calls - before.draw_calls;
  stats_.shadow_instances = stats_.instances - before.instances;
  stats_.shadow_triangles = stats_.triangles - before.triangles;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadow_write_ = last;
  return true;
}

void Renderer::DrawShapeList(const std::vector<ShapeDraw>& shapes, Pick pick) {
  // Opaque shapes arrive in any order: group them by mesh, one draw per mesh. Transparent ones
  // must keep their far-to-near order, so only neighbours of the same mesh share a draw.
  std::vector<const ShapeDraw*>& order = order_;
  order.clear();
  for (const ShapeDraw& d : shapes) {
    bool take = true;
    // Casters go into the map being drawn, the world into the square of the map it reads.
    if (pick == Pick::Casters)
      take = d.cast_shadow &&
             SphereInShadowSquare(shadow_squares_[shadow_write_], Vec3(d.model[3]), d.radius, true);
    else if (pick == Pick::Shadowed || pick == Pick::Plain)
      take = SphereInShadowSquare(shadow_squares_[shadow_read_], Vec3(d.model[3]), d.radius,
                                  false) == (pick == Pick::Shadowed);
    if (take) order.push_back(&d);
  }
  // Near to far within a mesh: what stands in front hides what is behind before it is shaded.
  if (pick != Pick::SortedRuns)
    std::sort(order.begin(), order.end(), [](const ShapeDraw* a, const ShapeDraw* b) {
      return a->mesh != b->mesh ? a->mesh < b->mesh : a->distance < b->distance;
    });
  size_t i = 0;
  while (i < order.size()) {
    const int key = order[i]->mesh;
    scratch_.clear();
    for (; i < order.size() && order[i]->mesh == key; ++i) {
      Instance inst;
      InstanceFrom(order[i]->model, order[i]->color, order[i]->emissive, &inst);
      scratch_.push_back(inst);
    }
    // Shadows are soft and small: coarse meshes throw the same ones.
    DrawInstances(
        ShapeMesh(pick == Pick::Casters ? WithDetail(key, std::max(MeshKeyDetail(key), 1)) : key),
        scratch_);
  }
}

void Renderer::DrawSky(const SceneDrawList& s) {
  const SceneLook& l = s.look;
  sky_.Use();
  // The camera's axes in the world: the inverse of the view's rotation.
  const glm::mat3 ray = glm::transpose(glm::mat3(s.view.view));
  glUniformMatrix3fv(sky_.Location("u_ray"), 1, GL_FALSE, &ray[0][0]);
  const float up = std::tan(glm::radians(s.view.fov) * 0.5f);
  sky_.Set("u_tan", Vec2(up * s.view.aspect, up));
  sky_.Set("u_top", Vec3(l.sky_top));
  sky_.Set("u_horizon", Vec3(l.sky_horizon));
  sky_.Set("u_haze", Vec3(l.fog_enabled ? l.fog_color : l.sky_horizon));
  sky_.Set("u_to_sun", -l.sun_direction);
  sky_.Set("u_sun_color", Vec3(l.sun_color) * std::min(l.sun_intensity, 1.0f));
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
}

void Renderer::ReleaseTerrain(TerrainEntry& t) {
  for (TerrainChunk& c : t.chunks)
    for (GpuMesh& m : c.levels) Release(m);
  t.chunks.clear();
  if (t.heights) glDeleteTextures(1, &t.heights);
  t.heights = 0;
}

void Renderer::PrepareTerrains(const SceneDrawList& s) {
  ++frame_;
  terrain_pieces_.clear();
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
      t.palette = TerrainPalette{};
      t.palette.region_colors = d.terrain->region_colors;
      // Chunks of 32 cells, fewer and larger on big grids so a wide view stays a few draws.
      const int cells = (std::max(f.columns, f.rows) - 1) / TerrainStride(f.columns, f.rows, 256);
      t.chunk_cells = std::max(32, cells / 8);
      // Far chunks use every 2nd or 4th sample; a 3 m curtain under every edge hides the slits.
      // Only the bounds are taken here (the full level holds every coarser one); each level is
      // built when first drawn.
      t.chunks.resize(size_t(TerrainChunkCount(f, t.chunk_cells, 256)));
      for (size_t k = 0; k < t.chunks.size(); ++k) {
        const MeshData m =
            wk::TerrainChunk(f, t.palette, water, t.chunk_cells, 256, 1, kTerrainSkirt, int(k));
        t.chunks[k].lo = m.bounds_min;
        t.chunks[k].hi = m.bounds_max;
        for (int level = 0; level < 3; ++level)
          t.chunks[k].layout[level] =
              TerrainChunkLayoutOf(f, t.chunk_cells, 256, 1 << level, int(k));
      }
      // Its heights for the water's shallows and shore, one texel per grid point.
      glGenTextures(1, &t.heights);
      glBindTexture(GL_TEXTURE_2D, t.heights);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, f.columns, f.rows, 0, GL_RED, GL_FLOAT,
                   f.heights.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Unit 0 holds the shadow map the lit shader is reading this frame: put it back, or the
      // frame that builds a terrain draws everything in shadow.
      glBindTexture(GL_TEXTURE_2D, shadow_textures_[shadow_read_]);
      t.revision = d.terrain->heightfield_revision();
      t.origin = f.origin;
      t.water_level = water;
    }
    // Built in world space at the origin of that moment; a moved terrain is drawn shifted.
    const Vec3 shift = f.origin - t.origin;
    TerrainPiece piece;
    InstanceFrom(glm::translate(glm::mat4(1), shift), Color(1), false, &piece.instance);
    int built = 0;
    for (size_t k = 0; k < t.chunks.size(); ++k) {
      TerrainChunk& c = t.chunks[k];
      const Vec3 lo = c.lo + shift, hi = c.hi + shift;
      const float distance = s.view.BoxDistance(lo, hi);
      // Half as far again past a level's edges before it goes: a camera moving to and fro over
      // an edge does not build the same chunk again and again. Out of sight but still at its
      // distance, a level stays for when the camera turns back.
      for (int level = 0; level < 3; ++level) {
        if (!c.levels[level].vao || frame_ - c.drawn[level] <= kTerrainKeepFrames) continue;
        const bool nearer =
            level == 0 || distance > (level == 1 ? kTerrainNear : kTerrainFar) / 1.5f;
        const bool farther = level == 2
                                 ? distance < d.cull_distance * 1.5f
                                 : distance < (level == 0 ? kTerrainNear : kTerrainFar) * 1.5f;
        if (!nearer || !farther) Release(c.levels[level]);
      }
      if (distance > d.cull_distance || !s.view.BoxVisible(lo, hi)) {
        ++stats_.culled_chunks;
        continue;
      }
      int level = distance < kTerrainNear ? 0 : distance < kTerrainFar ? 1 : 2;
      if (!c.levels[level].vao) {
        // Built as the camera comes to it, two a frame at most, while another level stands in;
        // a chunk seen for the first time is built at once.
        int stand_in = -1;
        for (int other : {level + 1, level - 1, level + 2, level - 2})
          if (stand_in < 0 && other >= 0 && other < 3 && c.levels[other].vao) stand_in = other;
        if (built < 2 || stand_in < 0) {
          c.levels[level] = UploadTerrain(wk::TerrainChunk(
              f, t.palette, t.water_level, t.chunk_cells, 256, 1 << level, kTerrainSkirt, int(k)));
          ++built;
        } else {
          level = stand_in;
        }
      }
      c.drawn[level] = frame_;
      piece.mesh = &c.levels[level];
      // A chunk is far larger than the square: only its rows that meet the square take the tap.
      const TerrainChunkLayout& rows = c.layout[level];
      piece.row_triangles = rows.row_triangles();
      piece.tap = RowSpan{};
      if (shadow_drawn_)
        piece.tap = RowsInShadowSquare(
            shadow_squares_[shadow_read_], Vec3(lo.x, lo.y, rows.row_z0 + shift.z),
            Vec3(hi.x, hi.y, rows.row_z1 + shift.z), rows.rows, rows.row_depth);
      terrain_pieces_.push_back(piece);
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

void Renderer::DrawTerrainPieces(bool shadowed) {
  const int before = stats_.triangles;
  for (const TerrainPiece& p : terrain_pieces_) {
    const int tap_first = p.tap.first * p.row_triangles, tap_end = p.tap.end * p.row_triangles;
    if (shadowed && tap_end == tap_first) continue;
    scratch_.clear();
    scratch_.push_back(p.instance);
    if (shadowed) {
      DrawInstances(*p.mesh, scratch_, tap_first, tap_end - tap_first);
    } else {
      // The rows before the tapped ones, then those after them with the skirt.
      DrawInstances(*p.mesh, scratch_, 0, tap_first);
      DrawInstances(*p.mesh, scratch_, tap_end);
    }
  }
  stats_.terrain_triangles += stats_.triangles - before;
}

void Renderer::DrawShadows(const SceneDrawList& s) {
  // Under a sun that casts shadows the blobs are not needed.
  if (s.shadows.empty() || shadow_drawn_) return;
  scratch_.clear();
  for (const ShadowDraw& d : s.shadows) {
    Instance inst;
    InstanceFrom(d.model, Color(0.05f, 0.07f, 0.05f, d.alpha), true, &inst);
    scratch_.push_back(inst);
  }
  // The discs are lit shapes (emissive: their own colour, fogged). The sky's program is still
  // bound here, and under it each disc became a triangle over the whole screen on the far plane:
  // never seen, and dear to rasterise.
  lit_plain_.Use();
  SetupLighting(lit_plain_, s);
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
  // The shore comes from the first terrain's heights (texel centres sit on the grid points).
  const TerrainEntry* ground = nullptr;
  const Heightfield* field = nullptr;
  for (const TerrainDraw& d : s.terrains) {
    auto it = terrains_.find(d.id);
    if (it != terrains_.end() && it->second.heights) {
      ground = &it->second;
      field = &d.terrain->heightfield();
      break;
    }
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, ground ? ground->heights : flat_ground_);
  water_.Set("u_ground", 1);
  if (ground) {
    const float half = 0.5f * field->cell_size;
    water_.Set("u_ground_rect", Vec4(field->origin.x - half, field->origin.z - half,
                                     float(field->columns) * field->cell_size,
                                     float(field->rows) * field->cell_size));
    water_.Set("u_ground_base", field->origin.y);
  } else {
    water_.Set("u_ground_rect", Vec4(0, 0, 1, 1));
    water_.Set("u_ground_base", 0.0f);
  }
  glActiveTexture(GL_TEXTURE0);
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
  // Built the first time particles show: a scene without any never holds the program.
  if (!particle_.ok()) {
    if (particle_failed_) return;
    particle_failed_ = !particle_.Build("particle", kParticleVertex,
                                        std::string(kFogFunction) + kParticleFragment);
    if (particle_failed_) return;
  }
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

void Renderer::ReleaseScaled() {
  if (scaled_fbo_) glDeleteFramebuffers(1, &scaled_fbo_);
  if (scaled_color_) glDeleteTextures(1, &scaled_color_);
  if (scaled_depth_) glDeleteRenderbuffers(1, &scaled_depth_);
  scaled_fbo_ = scaled_color_ = scaled_depth_ = 0;
  scaled_w_ = scaled_h_ = 0;
}

GLuint Renderer::ScaledTarget(int w, int h) {
  if (scaled_fbo_ && scaled_w_ == w && scaled_h_ == h) return scaled_fbo_;
  ReleaseScaled();
  if (scaled_failed_ || !stretch_.ok()) return 0;
  glGenTextures(1, &scaled_color_);
  glBindTexture(GL_TEXTURE_2D, scaled_color_);
#ifdef __EMSCRIPTEN__
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
  // Blue-first bytes, the window's own order: a software rasteriser copies and filters those
  // without converting each texel (an unsized format lets the driver take the order given here).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
  // One level, clamped at the edges: the stretch reads it with the plainest filtered lookup.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &scaled_depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &scaled_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, scaled_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Log::Error("RenderScale: the driver refuses the smaller framebuffer; drawing at full size");
    ReleaseScaled();
    scaled_failed_ = true;
    return 0;
  }
  scaled_w_ = w;
  scaled_h_ = h;
  return scaled_fbo_;
}

void Renderer::Render(const SceneDrawList& s, int width, int height, float time, int percent) {
  DrawWorld(s, width, height, time, percent);
  FinishWorld();
}

void Renderer::DrawWorld(const SceneDrawList& s, int width, int height, float time, int percent) {
  stats_ = RenderStats{};
  stretch_pending_ = false;
  if (!ready_) return;
  const int sw = std::max(1, width * std::clamp(percent, 1, 100) / 100);
  const int sh = std::max(1, height * std::clamp(percent, 1, 100) / 100);
  // A framebuffer without depth (the window, on a software renderer) takes the world through the
  // target at every size.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const bool through = percent < 100 || (target == 0 && !window_depth_);
  const GLuint scaled = through && s.view.valid ? ScaledTarget(sw, sh) : 0;
  if (!scaled) {
    if (scaled_fbo_) ReleaseScaled();
    RenderWorld(s, width, height, time);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scaled);
  RenderWorld(s, sw, sh, time);
  stretch_pending_ = true;
  stretch_target_ = GLuint(target);
  stretch_w_ = width;
  stretch_h_ = height;
  stretch_percent_ = percent;
}

void Renderer::FinishWorld() {
  if (!stretch_pending_) return;
  stretch_pending_ = false;
  const int width = stretch_w_, height = stretch_h_;
  // Every pixel of the window is written, so nothing is cleared under the stretch; the window's
  // depth is left as it was (the HUD drawn after it tests no depth).
  glBindFramebuffer(GL_FRAMEBUFFER, stretch_target_);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  stretch_.Use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scaled_color_);
  stretch_.Set("u_world", 0);
  // A window too small for a ring gets the one rectangle over all of it (the others are empty).
  const bool ring = width >= 4 && height >= 4;
  stretch_.Set("u_pixel", ring ? Vec2(2.0f / float(width), 2.0f / float(height)) : Vec2(0.0f));
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 30);
  // Handed over on its own: a software renderer copies a stretch row by row only where nothing
  // else (the HUD's triangles) is drawn in the same pass over the screen.
  glFlush();
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  ++stats_.draw_calls;
  stats_.triangles += 10;
  stats_.render_percent = stretch_percent_;
}

void Renderer::RenderWorld(const SceneDrawList& s, int width, int height, float time) {
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  shadow_drawn_ = DrawShadowMap(s);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  glViewport(0, 0, width, height);
  const Color clear = s.look.fog_color;
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  // With a view, the sky fills every pixel nothing else covers: only depth needs clearing.
  glClear(s.view.valid ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
  PrepareTerrains(s);
  // What lies beyond the shadow map's square first, without the shadow tap, then what lies in it
  // with the tap. A software renderer rasterises the shadow map only once it is handed over, and
  // the lit shader cannot read a map still being drawn: sending the far part first gives its
  // threads that time, instead of this one waiting for them. The far part is mostly the horizon
  // band, so little of it is hidden by the near part afterwards. Shapes before the ground in each
  // part: the ground under trees and rocks then fails the depth test before it is shaded. Each part
  // is handed over when sent, so the rasteriser shades it while this thread sends the next.
  lit_plain_.Use();
  SetupLighting(lit_plain_, s);
  DrawShapeList(s.opaque, shadow_drawn_ ? Pick::Plain : Pick::All);
  glFlush();
  DrawTerrainPieces(false);
  glFlush();
  if (shadow_drawn_) {
    const int before = stats_.triangles;
    lit_.Use();
    SetupLighting(lit_, s);
    DrawShapeList(s.opaque, Pick::Shadowed);
    DrawTerrainPieces(true);
    glFlush();
    stats_.tap_triangles = stats_.triangles - before;
  }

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
  GlProgram& lit = shadow_drawn_ ? lit_ : lit_plain_;
  lit.Use();
  SetupLighting(lit, s);
  DrawShapeList(s.transparent, Pick::SortedRuns);
  DrawParticles(s);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace wk
