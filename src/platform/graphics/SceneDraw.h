#pragma once
// One frame of the 3D world as the renderer draws it, gathered from the scene without any GL:
// posed and culled Shapes, terrains, blob shadows under figures, particles as camera-facing
// billboards and world-space texts. The desktop renderer turns this into draw calls; tests read
// it directly.
//
// Culling: a Shape, text or particle is dropped when it lies outside the view frustum or farther
// from the camera than its layer's cull distance (Camera::CullDistance of its entity's layer), or
// than the fog's end, where it would be the fog's colour against a horizon of the same colour.
// Shapes too small to cover a couple of pixels are dropped too, and far ones get coarse meshes.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/FigurePose.h"
#include "platform/scene/Handle.h"

namespace wk {

class Camera;
class Entity;
class Environment;
class Shape;
class TerrainCollider;
class World;

// The resolved look of the scene: the active Environment's fields, or a clear day without one.
struct SceneLook {
  Color sky_top, sky_horizon, sun_color, ambient_color, ground_ambient, fog_color, water_color;
  Vec3 sun_direction{0, -1, 0};  // unit, the way the light travels
  float fog_start = 0, fog_end = 0;
  bool fog_enabled = true;
  bool has_water = false;
  float water_level = 0;
  float sun_intensity = 1, ambient_intensity = 1;
  float shadow_strength = 0;  // 0..1; 0 = no shadow map
  float shadow_distance = 40;

  static SceneLook From(const Environment* environment);
};

struct SceneView {
  bool valid = false;
  glm::mat4 view{1}, projection{1}, view_projection{1};
  Vec3 eye{0};
  Vec3 forward{0, 0, 1};
  float near_clip = 0.3f, far_clip = 1000;
  float aspect = 1;
  float fov = 60;
  Vec4 planes[6];  // frustum planes, normals pointing inward (xyz, w = distance)

  static SceneView Of(const Camera& camera, float aspect);
  bool SphereVisible(const Vec3& centre, float radius) const;
  // An axis-aligned box: false only when it lies wholly outside one plane.
  bool BoxVisible(const Vec3& lo, const Vec3& hi) const;
  // Distance from the eye to the nearest point of an axis-aligned box (0 inside it).
  float BoxDistance(const Vec3& lo, const Vec3& hi) const;
};

// Meshes of Shape draws: the primitive in the low 4 bits, for capsules the height bucket above,
// and the level of detail (0 near, 1 coarse, 2 coarser, 3 coarsest) in bits 12 and 13.
// A software renderer pays for every triangle it sets up, seen or not, so far shapes (trees by
// the thousand) get far fewer of them; past the last distance they are a few pixels in the haze.
constexpr float kCoarseDistance = 22.0f;
constexpr float kCoarserDistance = 60.0f;
constexpr float kCoarsestDistance = 120.0f;
// ... unless its bounding radius is more than this share of its distance (about 28 pixels across
// at 720 rows). Crowns and trunks of far trees are smaller than that past the coarsest distance;
// keeping them one level finer cost a seventh of the frame's triangles for a few facets lost in
// the haze.
constexpr float kCoarsestMaxAngularRadius = 0.02f;
// Past this share of the way from the fog's start to its end, a shape is 97 % fog colour against
// a horizon of the same colour: it is not drawn.
constexpr float kFogCullShare = 0.9f;
// Shapes whose bounding radius is below this share of their distance are not drawn: at 720 rows
// and a 60° field of view that is about four pixels across.
constexpr float kMinAngularRadius = 0.003f;
int ShapeMeshKey(int primitive, float capsule_height, int detail = 0);
int MeshKeyPrimitive(int key);
float MeshKeyCapsuleHeight(int key);
int MeshKeyDetail(int key);
// The level of detail of a shape whose bounding sphere is `distance_to_surface` away.
int DetailAt(float distance_to_surface);
// A key's mesh at a given level of detail (the shadow pass draws coarse meshes).
int WithDetail(int key, int detail);

struct ShapeDraw {
  int mesh = 0;
  glm::mat4 model{1};  // unit primitive to world
  Color color{1};
  bool emissive = false;
  bool cast_shadow = true;
  float distance = 0;  // from the camera to the shape's centre
  float radius = 0;    // of its bounding sphere, about the centre model[3]
};

struct TerrainDraw {
  const TerrainCollider* terrain = nullptr;  // valid for this frame only
  int id = 0;                                // the entity's instance id, for caching
  float cull_distance = 1000;                // its layer's drawing distance
};

struct TextDraw {
  Vec3 position{0};
  std::string_view text;  // valid for this frame only
  Color color{1};
  float height = 0.3f;  // world units of one line
  int anchor = 4;
  int sorting_order = 0;
  float distance = 0;
};

struct BillboardDraw {
  Vec3 position{0};
  float size = 0.2f;
  Color color{1};
};

struct ShadowDraw {
  glm::mat4 model{1};  // a unit disc (mesh::Disc) to the ground
  float alpha = 0.3f;
};

struct SceneDrawList {
  SceneView view;
  SceneLook look;
  std::vector<ShapeDraw> opaque;
  std::vector<ShapeDraw> transparent;  // far to near
  // Opaque shadow casters outside the view but near enough that their shadows may fall into it.
  std::vector<ShapeDraw> casters;
  std::vector<TerrainDraw> terrains;
  std::vector<ShadowDraw> shadows;
  std::vector<BillboardDraw> particles;  // far to near
  std::vector<TextDraw> texts;           // by sorting order, then far to near
  int figures = 0;
  int culled = 0;
  void Clear();
};

// Walks the scene once per frame. Keeps a little state per figure (how far it has moved), which
// drives the gait of figures that move without a walking state.
//
// Still scenery (entities that are no figure, no part of one and carry no terrain, and that have
// not moved, changed parent or layer, or gained a child or a component since they were first
// seen) is kept in cells of the ground plane, one set of cells per layer: a frame looks only at
// the cells within their layer's distance and in view (or near enough to throw a shadow into it),
// and walks only the rest of the scene. A change of a kept entity (Transform::WatchStill) puts it
// back into the walk from the next frame on. Figures whose last posed reach lies wholly out of
// view (and too far to throw a shadow into it) are not posed; their ground tracks still advance.
class SceneCollector {
 public:
  // No camera: the list is cleared and its view is not valid.
  void Collect(World& world, const Camera* camera, float aspect, SceneDrawList& out);
  // Off: every entity is walked and every figure posed each frame (the shapes drawn are the same).
  void set_still_cells(bool on);

  // What the last Collect looked at.
  struct Counts {
    int walked = 0;           // entities walked
    int cells = 0;            // cells of still scenery looked into
    int still_shapes = 0;     // shapes of still scenery in those cells
    int figures_skipped = 0;  // figures not posed, out of view
    int rechecks = 0;         // looks at the kept entities after a change of one of them
  };
  const Counts& counts() const { return counts_; }

 private:
  struct Track {
    Vec3 last{0};
    float distance = 0;
    float speed = 0;
    int64_t seen = 0;
    // The sphere about the figure's origin that held all of its shapes and its ground shadow the
    // last time it was posed.
    float reach = 0;
    int64_t posed = 0;
  };
  struct Figure;
  struct PendingShadow {
    Vec3 position;
    float yaw;
    float width, length, fall;
  };
  void Visit(Entity& e, const glm::mat4& parent_world, const Figure* figure, SceneDrawList& out);
  // False when there is nothing to pose (no Shape on the entity or below it).
  bool StartFigure(Entity& e, const glm::mat4& world, Figure& f);
  void StepTrack(Track& t, const Vec3& position);
  // True when the figure whose origin is at `position` is out of view by its last reach.
  bool FigureOutOfRange(const Track& t, const Vec3& position, const SceneDrawList& out) const;
  // The exact test of one shape placed by `m` (unit primitive to world, bounding radius `radius`,
  // layer distance `cull`), and its draw when it passes.
  void Emit(const Shape& s, glm::mat4 m, float radius, float cull, SceneDrawList& out);

  // Still scenery.
  enum : uint8_t { kUnknown = 0, kWalked = 1, kKept = 2, kStill = 3 };
  // kWalked: walked every frame. kKept: its own shapes are in cells, some entity below it is
  // walked. kStill: it and everything below it are in cells.
  struct StillNode {
    EntityRef entity;
    uint32_t changes = 0;  // its transform's changes() when it was kept
    int32_t parent = -1;   // node of its parent, -1 for none
    uint8_t state = kUnknown;
  };
  // Twenty thousand of these in the game's world: kept small.
  struct StillShape {
    Ref<Shape> shape;
    int32_t node = -1;
    uint32_t placement = 0;  // PlacementStamp of the shape the model was worked out with
    float radius = 0;
    Vec3 model[4];  // unit primitive to world, as the walk works it out (its bottom row is 0 0 0 1)
    glm::mat4 Model() const {
      return glm::mat4(Vec4(model[0], 0), Vec4(model[1], 0), Vec4(model[2], 0), Vec4(model[3], 1));
    }
    void SetModel(const glm::mat4& m) {
      for (int i = 0; i < 4; ++i) model[i] = Vec3(m[i]);
    }
  };
  struct StillCell {
    Vec3 lo{0}, hi{0};  // holds the bounding sphere of every shape in it
    int layer = 0;
    std::vector<StillShape> shapes;
  };
  uint8_t StateOf(const Entity& e) const;
  // Keeps `e` and what is below it (its world matrix is `world`) as still scenery where it can.
  uint8_t Keep(Entity& e, const glm::mat4& world, int32_t parent);
  void KeepShape(const Shape& s, const glm::mat4& world, int32_t node);
  void ForgetStill();
  // Puts entities kept in cells that changed back into the walk.
  void RecheckStill();
  void PutBack(int32_t node);
  void EmitStill(SceneDrawList& out);

  const Camera* camera_ = nullptr;
  float fog_end_ = 1000;   // nothing is seen past the fog's end
  float fog_cull_ = 1000;  // shapes are all but fog a little before it
  std::unordered_map<int, Track> tracks_;
  std::vector<PendingShadow> shadows_;
  int64_t frame_ = 0;
  Counts counts_;

  bool use_still_ = true;
  const World* still_world_ = nullptr;
  uint64_t still_changes_seen_ = 0;
  std::vector<StillNode> nodes_;
  std::vector<int32_t> node_of_id_;  // by instance id, -1 for none
  std::vector<StillCell> cells_;
  std::unordered_map<int64_t, int32_t> cell_of_key_;
  std::vector<int32_t> put_back_;  // nodes whose shapes changed, put back after this frame
  size_t kept_unshrunk_ = 0;
};

}  // namespace wk
