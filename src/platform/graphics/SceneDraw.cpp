#include "platform/graphics/SceneDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/AnimatorComponent.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"

namespace wk {
namespace {

glm::mat4 LocalMatrix(const Transform& t) {
  return TrsMatrix(t.local_position(), t.local_rotation(), t.local_scale());
}

// Radius of the sphere around a unit primitive (a cube from -0.5 to 0.5) placed by `m`.
float BoundingRadius(const glm::mat4& m) {
  const float a = glm::length(Vec3(m[0])), b = glm::length(Vec3(m[1])), c = glm::length(Vec3(m[2]));
  return 0.5f * std::sqrt(a * a + b * b + c * c);
}

template <class T>
T* ComponentOf(const Entity& e, const TypeInfo* type, bool live_only) {
  if (!type) return nullptr;
  for (const auto& c : e.components())
    if (&c->type() == type && !c->destroyed() && (!live_only || c->IsActiveAndEnabled()))
      return static_cast<T*>(c.get());
  return nullptr;
}

struct BodyScan {
  bool any = false;  // any Shape at all: an animator on a HUD panel is no figure
  const Shape* body = nullptr;
  glm::mat4 body_space{1};  // the body's entity in figure space
  const Shape* head = nullptr;
  const Entity* head_entity = nullptr;
};

void ScanParts(const Entity& e, const glm::mat4& rel, bool is_root, BodyScan& scan) {
  if (!e.ActiveInHierarchy()) return;
  const TypeInfo* shape_type = TypeRegistry::Of<Shape>();
  // A figure inside a figure (a rider) keeps its own parts.
  if (!is_root && ComponentOf<Animator>(e, TypeRegistry::Of<Animator>(), false)) return;
  for (const auto& c : e.components()) {
    if (&c->type() != shape_type || !c->IsActiveAndEnabled()) continue;
    const auto* s = static_cast<const Shape*>(c.get());
    scan.any = true;
    const PartKind k = PartKindOf(s->part);
    if (k == PartKind::Body && !scan.body) {
      scan.body = s;
      scan.body_space = rel;
    } else if (k == PartKind::Head && !scan.head) {
      scan.head = s;
      scan.head_entity = &e;
    }
  }
  for (const auto& ch : e.children())
    ScanParts(*ch, rel * LocalMatrix(ch->transform()), false, scan);
}

}  // namespace

SceneLook SceneLook::From(const Environment* env) {
  static const Environment defaults;
  const Environment& e = env ? *env : defaults;
  SceneLook l;
  l.sky_top = e.sky_top;
  l.sky_horizon = e.sky_horizon;
  l.sun_color = e.sun_color * std::max(e.sun_intensity, 0.0f);
  l.ambient_color = e.ambient_color * std::max(e.ambient_intensity, 0.0f);
  l.ground_ambient = e.ground_ambient * std::max(e.ambient_intensity, 0.0f);
  l.sun_color.a = l.ambient_color.a = l.ground_ambient.a = 1;
  l.fog_color = e.fog_color;
  l.water_color = e.water_color;
  l.sun_direction = e.SunDirection();
  l.fog_enabled = e.fog_enabled && e.fog_end > e.fog_start;
  l.fog_start = e.fog_start;
  l.fog_end = e.fog_end;
  l.has_water = e.HasWater();
  l.water_level = e.water_level;
  l.sun_intensity = e.sun_intensity;
  l.ambient_intensity = e.ambient_intensity;
  l.shadow_strength = std::isfinite(e.shadow_strength) && e.sun_intensity > 0
                          ? std::clamp(e.shadow_strength, 0.0f, 1.0f)
                          : 0.0f;
  l.shadow_distance =
      std::isfinite(e.shadow_distance) ? std::clamp(e.shadow_distance, 5.0f, 200.0f) : 40.0f;
  return l;
}

SceneView SceneView::Of(const Camera& camera, float aspect) {
  SceneView v;
  v.valid = true;
  v.aspect = aspect > 0 ? aspect : 1;
  v.view = camera.View();
  v.projection = camera.Projection(v.aspect);
  v.view_projection = v.projection * v.view;
  v.eye = camera.transform().position();
  v.forward = camera.transform().forward();
  v.near_clip = std::max(camera.near_clip, 1e-3f);
  v.far_clip = std::max(camera.far_clip, v.near_clip + 1e-3f);
  v.fov = camera.field_of_view;
  const glm::mat4& m = v.view_projection;
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(Vec3(planes[i]));
    v.planes[i] = len > 0 ? planes[i] / len : Vec4(0, 0, 0, 1);
  }
  return v;
}

bool SceneView::SphereVisible(const Vec3& c, float r) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

bool SceneView::BoxVisible(const Vec3& lo, const Vec3& hi) const {
  for (const Vec4& p : planes) {
    // The corner farthest along the plane's inward normal.
    const Vec3 c{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
    if (glm::dot(Vec3(p), c) + p.w < 0) return false;
  }
  return true;
}

float SceneView::BoxDistance(const Vec3& lo, const Vec3& hi) const {
  return glm::length(glm::clamp(eye, lo, hi) - eye);
}

int ShapeMeshKey(int primitive, float capsule_height, int detail) {
  const int bits = std::clamp(detail, 0, 3) << 12;
  if (primitive != Shape::kCapsule) return primitive | bits;
  return primitive | (int(std::lround(capsule_height * 4.0f)) << 4) | bits;
}

int DetailAt(float d) {
  return d > kCoarsestDistance ? 3 : d > kCoarserDistance ? 2 : d > kCoarseDistance ? 1 : 0;
}

int WithDetail(int key, int detail) {
  return (key & ~(3 << 12)) | (std::clamp(detail, 0, 3) << 12);
}

int MeshKeyPrimitive(int key) {
  return key & 15;
}

float MeshKeyCapsuleHeight(int key) {
  return float((key >> 4) & 255) / 4.0f;
}

int MeshKeyDetail(int key) {
  return (key >> 12) & 3;
}

void SceneDrawList::Clear() {
  view = SceneView{};
  opaque.clear();
  transparent.clear();
  casters.clear();
  terrains.clear();
  shadows.clear();
  particles.clear();
  texts.clear();
  figures = 0;
  culled = 0;
}

struct SceneCollector::Figure {
  const Entity* root = nullptr;
  glm::mat4 correction{1};  // world → posed world, for everything of the figure
  FigurePose pose;
  FigureMetrics metrics;
  const Entity* head_entity = nullptr;
  const Figure* outer = nullptr;  // the figure this one rides in
  Track* track = nullptr;
  Vec3 origin{0};
  // What its shapes (and its shadow) reach from the origin this frame.
  mutable float reach = 0;
};

void SceneCollector::StepTrack(Track& t, const Vec3& pos) {
  // How far and how fast the figure moves over the ground, on game time.
  if (t.seen != 0 && t.seen == frame_ - 1) {
    const Vec2 d{pos.x - t.last.x, pos.z - t.last.z};
    const float step = glm::length(d);
    const float dt = Time::Delta();
    if (step < 5.0f && dt > 0) {  // farther than that in one frame is a teleport
      t.distance += step;
      t.speed += (step / dt - t.speed) * std::min(1.0f, dt * 8.0f);
    }
  } else {
    t.speed = 0;
  }
  t.last = pos;
  t.seen = frame_;
}

bool SceneCollector::StartFigure(Entity& e, const glm::mat4& world, Figure& f) {
  f.root = &e;
  BodyScan scan;
  ScanParts(e, glm::mat4(1), true, scan);
  if (!scan.any) return false;
  if (scan.body) {
    const Vec3 centre = Vec3(scan.body_space * Vec4(scan.body->offset, 1));
    const Vec3 size = glm::abs(Vec3(scan.body_space * Vec4(scan.body->size, 0)));
    f.metrics.body_height = centre.y;
    f.metrics.half_width = 0.5f * size.x;
    f.metrics.length = std::max(size.z, 0.1f);
    f.metrics.leg_length = std::max(centre.y - 0.5f * size.y, 0.05f);
  }
  if (scan.head) {
    f.head_entity = scan.head_entity;
    f.metrics.head_pivot =
        scan.head->offset - scan.head->rotation * Vec3(0, 0, 0.5f * scan.head->size.z);
  }

  FigureMotion m;
  if (const auto* anim = ComponentOf<Animator>(e, TypeRegistry::Of<Animator>(), false)) {
    if (const AnimatorRuntime* rt = anim->runtime(); rt && rt->LayerCount() > 0) {
      const AnimatorPose p = rt->Pose(0);
      m.has_animator = true;
      m.animator_enabled = anim->IsActiveAndEnabled() && rt->Enabled();
      m.state = p.state;
      m.normalized_time = p.normalized_time;
      m.clip_time = p.clip_time;
      m.loop = rt->CurrentStateInfo(0).loop;
      if (!p.next_state.empty()) {
        const StateInfo next = rt->NextStateInfo(0);
        m.next_state = p.next_state;
        m.blend = p.blend;
        m.next_normalized_time = next.normalized_time;
        m.next_loop = next.loop;
      }
    }
  }
  const Vec3 pos = Vec3(world[3]);
  Track& t = tracks_[e.instance_id()];
  StepTrack(t, pos);
  m.ground_speed = t.speed;
  m.distance = t.distance;
  f.track = &t;
  f.origin = pos;
  f.reach = 0;

  f.pose = ComputeFigurePose(m);
  f.correction = world * FigureRootMatrix(f.pose, f.metrics) * glm::inverse(world);

  if (scan.body && scan.body->cast_shadow) {
    const Vec3 fwd = Vec3(world[2]);
    shadows_.push_back({pos, std::atan2(fwd.x, fwd.z),
                        2.0f * f.metrics.half_width * glm::length(Vec3(world[0])),
                        f.metrics.length * glm::length(Vec3(world[2])), f.pose.fall});
    PendingShadow& sh = shadows_.back();
    if (sh.width <= 0) sh.width = 0.5f;
    // The blob lies on the ground up to a few metres below the figure (it fades out higher up)
    // and is a little wider than the body.
    const float w = sh.width * 2.5f, l = std::max(sh.length * 1.1f, w * 0.8f);
    f.reach = 0.5f * std::max(w, l) + 3.5f;
  }
  return true;
}

bool SceneCollector::FigureOutOfRange(const Track& t, const Vec3& pos,
                                      const SceneDrawList& out) const {
  // Posed now and then all the same, so a reach that grew (a part switched on, a new rider)
  // is learnt.
  if (t.posed == 0 || frame_ - t.posed >= 30) return false;
  // In view it is posed even beyond its layer's distance: its blob shadow is drawn there.
  if (out.view.SphereVisible(pos, t.reach)) return false;
  const float dist = glm::length(pos - out.view.eye);
  return !(out.look.shadow_strength > 0 && dist - t.reach < out.look.shadow_distance * 1.5f);
}

void SceneCollector::Emit(const Shape& s, glm::mat4 m, float radius, float cull,
                          SceneDrawList& out) {
  const Vec3 centre = Vec3(m[3]);
  const float dist = glm::length(centre - out.view.eye);
  if (dist - radius > cull || radius < dist * kMinAngularRadius) {
    ++out.culled;
    return;
  }
  const bool seen = out.view.SphereVisible(centre, radius);
  // Off screen, a shape near the camera may still throw its shadow into view.
  const bool caster = !seen && s.cast_shadow && s.color.a >= 0.999f && !s.emissive &&
                      dist - radius < out.look.shadow_distance * 1.5f &&
                      out.look.shadow_strength > 0;
  if (!seen && !caster) {
    ++out.culled;
    return;
  }
  ShapeDraw d;
  const int prim = s.SafePrimitive();
  float capsule = 0;
  if (prim == Shape::kCapsule) {
    // Round caps whatever the proportions: pick the mesh of the nearest height and squeeze
    // only the rest.
    const float across = std::max({std::abs(s.size.x), std::abs(s.size.z), 1e-4f});
    capsule = mesh::CapsuleHeightBucket(std::abs(s.size.y) / across);
    m = m * glm::scale(glm::mat4(1), {1, 1.0f / capsule, 1});
  }
  // Something big far off (the great tree's crown) still fills many pixels: it keeps the
  // coarser level's roundness.
  int detail = DetailAt(dist - radius);
  if (detail == 3 && radius > dist * kCoarsestMaxAngularRadius) detail = 2;
  d.mesh = ShapeMeshKey(prim, capsule, detail);
  d.model = m;
  d.color = s.color;
  d.emissive = s.emissive;
  d.cast_shadow = s.cast_shadow && !s.emissive;
  d.distance = dist;
  d.radius = radius;
  (caster ? out.casters : s.color.a < 0.999f ? out.transparent : out.opaque).push_back(d);
}

void SceneCollector::Visit(Entity& e, const glm::mat4& parent_world, const Figure* figure,
                           SceneDrawList& out) {
  if (!e.ActiveInHierarchy() || e.destroyed()) return;
  uint8_t still = kWalked;
  if (!figure && use_still_) {
    still = StateOf(e);
    if (still == kStill) return;
  }
  const glm::mat4 world = parent_world * LocalMatrix(e.transform());
  if (still == kUnknown) {
    const Entity* p = e.parent();
    const int id = p ? p->instance_id() : 0;
    const int32_t parent = id > 0 && size_t(id) < node_of_id_.size() ? node_of_id_[size_t(id)] : -1;
    still = Keep(e, world, parent);
    if (still == kStill) return;
  }
  ++counts_.walked;
  const TypeInfo* shape_type = TypeRegistry::Of<Shape>();
  const TypeInfo* terrain_type = TypeRegistry::Of<TerrainCollider>();
  const TypeInfo* animator_type = TypeRegistry::Of<Animator>();

  bool has_shape = false, has_body = false, has_animator = false;
  for (const auto& c : e.components()) {
    if (c->destroyed()) continue;
    const TypeInfo* t = &c->type();
    if (t == animator_type) {
      has_animator = true;
    } else if (t == shape_type && c->IsActiveAndEnabled()) {
      has_shape = true;
      if (!has_body)
        has_body = PartKindOf(static_cast<const Shape*>(c.get())->part) == PartKind::Body;
    } else if (t == terrain_type && c->IsActiveAndEnabled()) {
      out.terrains.push_back({static_cast<const TerrainCollider*>(c.get()), e.instance_id(),
                              std::min(camera_->CullDistance(e.layer()), fog_end_)});
    }
  }

  Figure own;
  if (has_animator || (!figure && has_body)) {
    if (use_still_) {
      // Far out of range by its last reach: only its ground track goes on.
      const auto it = tracks_.find(e.instance_id());
      if (it != tracks_.end() && FigureOutOfRange(it->second, Vec3(world[3]), out)) {
        StepTrack(it->second, Vec3(world[3]));
        ++counts_.figures_skipped;
        return;
      }
    }
    if (StartFigure(e, world, own)) {
      own.outer = figure;
      figure = &own;
      ++out.figures;
    }
  }

  if (has_shape && still != kKept) {
    const float cull = std::min(camera_->CullDistance(e.layer()), fog_cull_);
    const glm::mat4 placed = figure ? figure->correction * world : world;
    for (const auto& c : e.components()) {
      if (&c->type() != shape_type || !c->IsActiveAndEnabled()) continue;
      const auto& s = *static_cast<const Shape*>(c.get());
      // Most shapes of the world are out of reach or out of view. Before building the matrix of
      // one that is no figure's part: its centre is the entity's matrix applied to its offset, and
      // its bounding radius is at most half the size's length times the Frobenius norm of the
      // entity's matrix; beyond its layer's distance or outside the view (and too far to throw a
      // shadow into it) with that radius, the exact test below would drop it too.
      if (!figure) {
        const Vec3 centre = Vec3(placed * Vec4(s.offset, 1));
        const float norm = std::sqrt(glm::dot(Vec3(placed[0]), Vec3(placed[0])) +
                                     glm::dot(Vec3(placed[1]), Vec3(placed[1])) +
                                     glm::dot(Vec3(placed[2]), Vec3(placed[2])));
        const float bound = 0.5f * norm * glm::length(s.size) * 1.001f + 1e-3f;
        const float dist = glm::length(centre - out.view.eye);
        const bool may_cast = s.cast_shadow && s.color.a >= 0.999f && !s.emissive &&
                              out.look.shadow_strength > 0 &&
                              dist - bound < out.look.shadow_distance * 1.5f;
        if (dist - bound > cull || (!may_cast && !out.view.SphereVisible(centre, bound))) {
          ++out.culled;
          continue;
        }
      }
      glm::mat4 m = placed;
      if (figure) {
        const PartKind k = PartKindOf(s.part);
        const bool head_ok = !RidesOnHead(k) || figure->head_entity == &e;
        if (k != PartKind::Other && head_ok)
          m *= FigurePartMatrix(figure->pose, figure->metrics, k, s.offset, s.rotation, s.size);
      }
      m *= s.LocalMatrix();
      const float radius = BoundingRadius(m);
      // What the figure's parts reach, for the frames it is far out of range.
      for (const Figure* f = figure; f; f = f->outer)
        f->reach = std::max(f->reach, glm::length(Vec3(m[3]) - f->origin) + radius);
      Emit(s, m, radius, cull, out);
    }
  }
  for (const auto& ch : e.children()) Visit(*ch, world, figure, out);
  if (figure == &own) {
    // Poses may stretch a figure a little beyond what this one held.
    own.track->reach = own.reach * 1.25f + 0.5f;
    own.track->posed = frame_;
  }
}

// ---- Still scenery ------------------------------------------------------------------------------

namespace {

constexpr float kCellSize = 32.0f;

int64_t CellKey(const Vec3& p, int layer) {
  auto cell = [](float v) {
    return int64_t(std::clamp(std::floor(v / kCellSize), -float(1 << 20), float(1 << 20)));
  };
  return ((cell(p.x) + (1 << 20)) << 27) | ((cell(p.z) + (1 << 20)) << 5) | int64_t(layer & 31);
}

// The entity's world matrix as the walk works it out: the local matrices from its root down.
glm::mat4 WalkedWorld(const Entity& e) {
  const Entity* chain[64];
  int n = 0;
  for (const Entity* p = &e; p && n < 64; p = p->parent()) chain[n++] = p;
  glm::mat4 m(1);
  while (n > 0) m = m * LocalMatrix(chain[--n]->transform());
  return m;
}

// The shape's offset, size and rotation, mixed into one word: cheaper to keep and to compare
// than the ten numbers.
uint32_t PlacementStamp(const Shape& s) {
  const float v[10] = {s.offset.x, s.offset.y,   s.offset.z,   s.size.x,     s.size.y,
                       s.size.z,   s.rotation.w, s.rotation.x, s.rotation.y, s.rotation.z};
  uint32_t h = 2166136261u;
  for (float f : v) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    h = (h ^ w) * 16777619u;
    h ^= h >> 15;
  }
  return h;
}

}  // namespace

void SceneCollector::set_still_cells(bool on) {
  if (use_still_ == on) return;
  use_still_ = on;
  ForgetStill();
  still_world_ = nullptr;
}

void SceneCollector::ForgetStill() {
  nodes_.clear();
  node_of_id_.clear();
  cells_.clear();
  cell_of_key_.clear();
  put_back_.clear();
}

uint8_t SceneCollector::StateOf(const Entity& e) const {
  const int id = e.instance_id();
  if (id <= 0) return kWalked;
  if (size_t(id) >= node_of_id_.size()) return kUnknown;
  const int32_t n = node_of_id_[size_t(id)];
  if (n < 0) return kUnknown;
  return nodes_[size_t(n)].state;
}

uint8_t SceneCollector::Keep(Entity& e, const glm::mat4& world, int32_t parent) {
  const int id = e.instance_id();
  if (id <= 0) return kWalked;
  if (size_t(id) >= node_of_id_.size()) node_of_id_.resize(size_t(id) + size_t(id) / 4 + 4096, -1);
  const int32_t node = int32_t(nodes_.size());
  node_of_id_[size_t(id)] = node;
  nodes_.push_back({EntityRef(&e), e.transform().changes(), parent, kWalked});
  // Figures are posed and terrains drawn by the walk.
  const TypeInfo* shape_type = TypeRegistry::Of<Shape>();
  const TypeInfo* terrain_type = TypeRegistry::Of<TerrainCollider>();
  const TypeInfo* animator_type = TypeRegistry::Of<Animator>();
  for (const auto& c : e.components()) {
    if (c->destroyed()) continue;
    const TypeInfo* t = &c->type();
    if (t == animator_type || t == terrain_type) return kWalked;
    if (t == shape_type && PartKindOf(static_cast<const Shape*>(c.get())->part) == PartKind::Body)
      return kWalked;
  }
  e.transform().WatchStill();
  for (const auto& c : e.components())
    if (&c->type() == shape_type && !c->destroyed())
      KeepShape(*static_cast<const Shape*>(c.get()), world, node);
  bool all = true;
  for (const auto& ch : e.children()) {
    if (ch->destroyed()) {
      all = false;
      continue;
    }
    const uint8_t known = StateOf(*ch);
    if (known != kUnknown) {
      all = all && known == kStill;
      continue;
    }
    all = Keep(*ch, world * LocalMatrix(ch->transform()), node) == kStill && all;
  }
  nodes_[size_t(node)].state = all ? kStill : kKept;
  return nodes_[size_t(node)].state;
}

void SceneCollector::KeepShape(const Shape& s, const glm::mat4& world, int32_t node) {
  StillShape k;
  k.shape = Ref<Shape>(&s);
  k.node = node;
  const glm::mat4 model = world * s.LocalMatrix();
  k.SetModel(model);
  k.radius = BoundingRadius(model);
  k.placement = PlacementStamp(s);
  const int layer = s.entity().layer();
  const Vec3 centre = Vec3(model[3]);
  const auto [it, added] = cell_of_key_.try_emplace(CellKey(centre, layer), int32_t(cells_.size()));
  if (added) {
    cells_.emplace_back();
    cells_.back().layer = layer;
    cells_.back().lo = cells_.back().hi = centre;
  }
  StillCell& cell = cells_[size_t(it->second)];
  // A little wider than the spheres, so rounding never drops a shape the walk would draw.
  const float pad = k.radius * 1.001f + 1e-3f * (1.0f + glm::length(centre));
  cell.lo = glm::min(cell.lo, centre - Vec3(pad));
  cell.hi = glm::max(cell.hi, centre + Vec3(pad));
  cell.shapes.push_back(k);
  ++kept_unshrunk_;
}

void SceneCollector::PutBack(int32_t node) {
  StillNode& n = nodes_[size_t(node)];
  if (n.state == kWalked) return;
  n.state = kWalked;
  for (int32_t p = n.parent; p >= 0 && nodes_[size_t(p)].state == kStill;
       p = nodes_[size_t(p)].parent)
    nodes_[size_t(p)].state = kKept;
}

void SceneCollector::RecheckStill() {
  if (Transform::still_changes() == still_changes_seen_) return;
  still_changes_seen_ = Transform::still_changes();
  ++counts_.rechecks;
  bool any = false;
  size_t gone = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    StillNode& n = nodes_[i];
    if (n.state != kKept && n.state != kStill) {
      gone += n.entity.Get() ? 0 : 1;
      continue;
    }
    const Entity* e = n.entity.Get();
    if (!e || e->transform().changes() != n.changes) {
      PutBack(int32_t(i));
      any = true;
      gone += e ? 0 : 1;
    }
  }
  // Entities come and go in play (popups, effects): once most of what is known has gone, start
  // over; the next walk keeps the scenery again.
  if (gone > 4096 && gone * 2 > nodes_.size()) {
    ForgetStill();
    return;
  }
  if (!any) return;
  for (StillCell& c : cells_)
    std::erase_if(c.shapes,
                  [&](const StillShape& k) { return nodes_[size_t(k.node)].state == kWalked; });
}

void SceneCollector::EmitStill(SceneDrawList& out) {
  const bool shadows = out.look.shadow_strength > 0;
  const float cast_reach = out.look.shadow_distance * 1.5f;
  for (StillCell& c : cells_) {
    if (c.shapes.empty()) continue;
    const float cull = std::min(camera_->CullDistance(c.layer), fog_cull_);
    const float d = out.view.BoxDistance(c.lo, c.hi);
    // Out of view, a cell near enough may hold shapes that throw their shadows into it.
    if (d > cull || (!out.view.BoxVisible(c.lo, c.hi) && !(shadows && d < cast_reach))) {
      out.culled += int(c.shapes.size());
      continue;
    }
    ++counts_.cells;
    counts_.still_shapes += int(c.shapes.size());
    for (StillShape& k : c.shapes) {
      const Shape* s = k.shape.Get();
      if (!s || !s->IsActiveAndEnabled() || s->entity().destroyed()) continue;
      if (const uint32_t now = PlacementStamp(*s); now != k.placement) {
        // Moved on its entity by code: drawn where it is now, and walked from the next frame on
        // (its cell may no longer hold it).
        const glm::mat4 model = WalkedWorld(s->entity()) * s->LocalMatrix();
        k.SetModel(model);
        k.radius = BoundingRadius(model);
        k.placement = now;
        put_back_.push_back(k.node);
      }
      Emit(*s, k.Model(), k.radius, cull, out);
    }
  }
}

void SceneCollector::Collect(World& world, const Camera* camera, float aspect, SceneDrawList& out) {
  out.Clear();
  out.look = SceneLook::From(Environment::Active());
  if (!camera) return;
  camera_ = camera;
  ++frame_;
  out.view = SceneView::Of(*camera, aspect);
  // The ground goes on to the fog's end, so the horizon has no seam; shapes stop a little short.
  fog_end_ = out.look.fog_enabled ? std::max(out.look.fog_end, 1.0f) : out.view.far_clip;
  fog_cull_ =
      out.look.fog_enabled
          ? std::max(out.look.fog_start + (out.look.fog_end - out.look.fog_start) * kFogCullShare,
                     1.0f)
          : out.view.far_clip;
  shadows_.clear();
  counts_ = {};
  if (use_still_) {
    if (still_world_ != &world) {
      ForgetStill();
      still_world_ = &world;
      still_changes_seen_ = Transform::still_changes();
    }
    RecheckStill();
  }
  for (Scene* scene : {&world.active_scene(), &world.persistent_scene()})
    for (const auto& root : scene->roots()) Visit(*root, glm::mat4(1), nullptr, out);
  if (use_still_) {
    // The world's scenery was just kept (a scene loaded): give back what the cells' lists grew
    // beyond their shapes.
    if (kept_unshrunk_ > 4096) {
      for (StillCell& c : cells_) c.shapes.shrink_to_fit();
      nodes_.shrink_to_fit();
      kept_unshrunk_ = 0;
    }
    EmitStill(out);
    for (int32_t n : put_back_) PutBack(n);
    if (!put_back_.empty()) {
      put_back_.clear();
      for (StillCell& c : cells_)
        std::erase_if(c.shapes,
                      [&](const StillShape& k) { return nodes_[size_t(k.node)].state == kWalked; });
    }
  }

  // Blob shadows on the ground under each figure, fading as it rises (a jump).
  const Heightfield* ground = nullptr;
  if (!out.terrains.empty()) ground = &out.terrains.front().terrain->heightfield();
  for (const PendingShadow& s : shadows_) {
    float y = s.position.y;
    if (ground && !ground->empty()) y = ground->HeightAt(s.position.x, s.position.z);
    const float above = s.position.y - y;
    const float alpha = 0.32f * (1.0f - std::clamp(above / 3.0f, 0.0f, 1.0f));
    if (alpha <= 0.01f || above < -1.0f) continue;
    const float width = s.width * (1.25f + 1.2f * s.fall);
    const float length = std::max(s.length * 1.1f, width * 0.8f);
    glm::mat4 m = glm::translate(glm::mat4(1), {s.position.x, y + 0.04f, s.position.z});
    m = glm::rotate(m, s.yaw, {0, 1, 0});
    m = glm::scale(m, {width, 1, length});
    if (out.view.SphereVisible(Vec3(m[3]), 0.5f * std::max(width, length)))
      out.shadows.push_back({m, alpha});
  }

  if (ParticleService* ps = ParticleService::Get()) {
    ps->ForEach([&](const ParticleSystem& sys) {
      const float cull = camera->CullDistance(sys.entity().layer());
      for (const Particle& p : sys.particles()) {
        if (p.color.a <= 0.004f) continue;
        const float dist = glm::length(p.position - out.view.eye);
        if (dist > cull || !out.view.SphereVisible(p.position, p.size)) continue;
        out.particles.push_back({p.position, p.size, p.color});
      }
    });
  }
  if (UiService* ui = UiService::Get()) {
    ui->ForEachTextMesh([&](const TextMesh& t) {
      if (t.text.empty()) return;
      const Vec3 pos = t.transform().position();
      const float dist = glm::length(pos - out.view.eye);
      if (dist > camera->CullDistance(t.entity().layer()) || !out.view.SphereVisible(pos, 1.0f))
        return;
      TextDraw d;
      d.position = pos;
      d.text = t.text;
      d.color = t.color;
      d.height =
          t.character_size * float(t.font_size) * 0.1f * std::abs(t.transform().lossy_scale().y);
      d.anchor = t.anchor;
      d.sorting_order = t.sorting_order;
      d.distance = dist;
      out.texts.push_back(d);
    });
  }

  auto far_first = [](const auto& a, const auto& b) { return a.distance > b.distance; };
  std::sort(out.transparent.begin(), out.transparent.end(), far_first);
  std::sort(out.texts.begin(), out.texts.end(), [](const TextDraw& a, const TextDraw& b) {
    if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
    return a.distance > b.distance;
  });
  const Vec3 eye = out.view.eye;
  std::sort(out.particles.begin(), out.particles.end(),
            [&](const BillboardDraw& a, const BillboardDraw& b) {
              return glm::distance(a.position, eye) > glm::distance(b.position, eye);
            });
  // Forget figures not seen for a while (destroyed, or far off and culled).
  if (frame_ % 300 == 0)
    std::erase_if(tracks_, [&](const auto& kv) { return kv.second.seen < frame_ - 300; });
}

}  // namespace wk
