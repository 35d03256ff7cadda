#pragma once
// What the last frame cost the renderer.

namespace wk {

struct RenderStats {
  int draw_calls = 0;
  int instances = 0;
  int triangles = 0;
  // Terrain chunks outside the view or beyond their layer's distance.
  int culled_chunks = 0;
  // Of draw_calls, instances and triangles: those into the sun's shadow map, and the terrain's.
  int shadow_draw_calls = 0;
  int shadow_instances = 0;
  int shadow_triangles = 0;
  int terrain_triangles = 0;
  // Of triangles: those drawn with the shadow map's tap (the part of the world inside its square).
  int tap_triangles = 0;
  // The share of the framebuffer's width and height the world was drawn at.
  int render_percent = 100;
};

}  // namespace wk
