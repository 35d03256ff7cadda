#pragma once
// What the last frame cost the renderer.

namespace wk {

struct RenderStats {
  int draw_calls = 0;
  int instances = 0;
  int triangles = 0;
  int culled_chunks = 0;
  int shadow_draw_calls = 0;  // of draw_calls, those into the sun's shadow map  // terrain chunks
                              // outside the view or beyond their layer's distance
};

}  // namespace wk
