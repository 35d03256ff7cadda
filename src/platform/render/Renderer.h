#pragma once
// The forward renderer of the 3D world: the sun's shadow map of the opaque shapes, terrain in
// chunks, Shapes instanced by mesh (coarse meshes far away), the sky behind them, blob shadows,
// water with its shore, transparent shapes and particles, lit by one sun and a hemisphere of
// ambient light and faded into distance fog. It draws what a SceneDrawList holds; it never walks
// the scene itself. Needs a current OpenGL 3.3 core context from Init to Shutdown.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Mesh.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/graphics/ShadowSquare.h"
#include "platform/render/GlProgram.h"
#include "platform/render/RenderStats.h"

namespace wk {

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Shaders and primitive meshes; false (logged) when the context cannot run them.
  bool Init();
  void Shutdown();

  // Draws into the bound framebuffer of `width` × `height` pixels. `time` animates the water.
  // Below 100 `percent`, the world is drawn into a target of its own at that share of the size
  // and stretched over the framebuffer; the framebuffer's depth is then left untouched (what
  // comes after, the HUD, draws over it at full size without a depth test). A window opened
  // without a depth buffer takes the world through that target at 100 % too.
  void Render(const SceneDrawList& scene, int width, int height, float time, int percent = 100);
  // Render in two steps, for a caller with work of its own to do while the world is rasterised:
  // DrawWorld sends the world; FinishWorld stretches it over the framebuffer that was bound at
  // DrawWorld, when it went through the target (else it does nothing). The stretch reads the
  // world's picture, so it waits for the rasteriser to finish it.
  void DrawWorld(const SceneDrawList& scene, int width, int height, float time, int percent = 100);
  void FinishWorld();
  const RenderStats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    GLenum index_type = GL_UNSIGNED_INT;
    int triangles = 0;
  };
  struct TerrainChunk {
    GpuMesh levels[3];             // every sample, every 2nd, every 4th
    int drawn[3] = {};             // the frame each level was last drawn
    Vec3 lo{0}, hi{0};             // bounds where it was built
    TerrainChunkLayout layout[3];  // each level's rows of triangles
  };
  struct TerrainEntry {
    std::vector<TerrainChunk> chunks;
    // A chunk's level is built the first time it is drawn, and let go once the camera has left
    // that level's distance for a while: the ground out of sight holds no vertices.
    TerrainPalette palette;
    int chunk_cells = 32;
    GLuint heights = 0;  // R16F texture of the heights, for the water's shore
    int revision = -1;
    Vec3 origin{0};
    float water_level = 0;
    bool seen = false;
  };
  struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float emissive;
  };
  // A chunk's level drawn this frame. Its rows [tap.first, tap.end) meet the shadow map's square
  // and are drawn with the shadow tap; the other rows and the skirt without it.
  struct TerrainPiece {
    const GpuMesh* mesh = nullptr;
    Instance instance;
    int row_triangles = 0;
    RowSpan tap;
  };

  void RenderWorld(const SceneDrawList& scene, int width, int height, float time);
  // The reduced-size target, made or resized as needed; 0 when the driver refuses it.
  GLuint ScaledTarget(int width, int height);
  void ReleaseScaled();
  // `instanced`: the mesh reads the Shape instance attributes (locations 3..11).
  GpuMesh Upload(const MeshData& data, bool instanced = true);
  // A terrain chunk: the same attributes in 20 bytes a vertex instead of 28 (the normal packed
  // in 10 bits an axis) and 16-bit indices where they reach.
  GpuMesh UploadTerrain(const MeshData& data);
  // The start and end every upload shares: the vertex array and its buffers made and bound; the
  // instance attributes, the counts, and the array let go.
  static GpuMesh BeginMesh();
  static void EndMesh(GpuMesh& m, const MeshData& data, bool instanced);
  void Release(GpuMesh& m);
  GpuMesh& ShapeMesh(int key);
  void SetupLighting(GlProgram& p, const SceneDrawList& s);
  // The mesh's triangles [first, first + count) of each instance; all of them by default.
  void DrawInstances(const GpuMesh& mesh, const std::vector<Instance>& list, int first = 0,
                     int count = -1);
  // Which shapes of a list a draw takes: all of them grouped by mesh, all in the list's own order
  // (transparent ones, far to near), those that meet the shadow map's square or those that do
  // not, or the shadow casters that throw a shadow into it (the shadow pass).
  enum class Pick { All, SortedRuns, Shadowed, Plain, Casters };
  void DrawShapeList(const std::vector<ShapeDraw>& shapes, Pick pick);
  // Draws this frame's casters into one of the two shadow maps and picks the map the world reads
  // (see ShadowSquare.h); false when shadows are off.
  bool DrawShadowMap(const SceneDrawList& s);
  void DrawSky(const SceneDrawList& s);
  // Builds what the terrains need and picks each visible chunk's level; the chunks are then drawn
  // in two goes, the rows under the shadow map's square and the rest.
  void PrepareTerrains(const SceneDrawList& s);
  void DrawTerrainPieces(bool shadowed);
  void ReleaseTerrain(TerrainEntry& t);
  void DrawShadows(const SceneDrawList& s);
  void DrawWater(const SceneDrawList& s, float time);
  void DrawParticles(const SceneDrawList& s);

  // Over the default 40 m square a texel is about 8 cm, which the sampler's 2 × 2 filter turns
  // into a soft edge; 1024 looked the same from the player's camera and made a frame about a
  // tenth slower on a software renderer (clearing and filling the map is work paid every frame
  // whatever is in view).
  static constexpr int kShadowMapSize = 512;
  // Terrain chunks nearer than this use every sample, nearer than the far one every 2nd, past it
  // every 4th; a curtain this deep hangs under every chunk edge.
  static constexpr float kTerrainNear = 110, kTerrainFar = 260, kTerrainSkirt = 3;
  // A level not drawn for this many frames, with the camera well outside its distances, is let go.
  static constexpr int kTerrainKeepFrames = 300;

  bool ready_ = false;
  GlProgram lit_, lit_plain_, depth_, sky_, water_, particle_, stretch_;
  GLuint scaled_fbo_ = 0, scaled_color_ = 0, scaled_depth_ = 0;
  // The stretch DrawWorld left to FinishWorld: onto which framebuffer, of what size.
  bool stretch_pending_ = false;
  GLuint stretch_target_ = 0;
  int stretch_w_ = 0, stretch_h_ = 0, stretch_percent_ = 100;
  int scaled_w_ = 0, scaled_h_ = 0;
  bool scaled_failed_ = false;
  // The window's own framebuffer has a depth buffer (without one the world always goes through
  // the target above).
  bool window_depth_ = true;
  GLuint shadow_textures_[2] = {0, 0}, shadow_fbos_[2] = {0, 0}, flat_ground_ = 0;
  bool shadows_ok_ = false;
  bool shadow_drawn_ = false;  // a map is read this frame
  // What each map was last drawn for; the map drawn into this frame, and the one the world reads.
  ShadowSquare shadow_squares_[2];
  int shadow_write_ = 0, shadow_read_ = 0;
  std::vector<const ShapeDraw*> order_;
  std::map<int, GpuMesh> shapes_;
  GpuMesh disc_, water_quad_, particle_quad_;
  GLuint instance_vbo_ = 0;
  GLuint particle_vbo_ = 0;
  bool particle_failed_ = false;  // its program does not build: particles are not drawn
  size_t particle_capacity_ = 0;
  GLuint empty_vao_ = 0;
  std::unordered_map<int, TerrainEntry> terrains_;
  int frame_ = 0;
  std::vector<Instance> scratch_;
  std::vector<TerrainPiece> terrain_pieces_;
  std::vector<float> particle_scratch_;
  RenderStats stats_;
};

}  // namespace wk
