#pragma once
// The root of a UI tree: screen-space overlay scaled to a reference resolution, or placed in the
// world.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class Canvas : public Component {
 public:
  static constexpr int kScreenSpaceOverlay = 0;
  static constexpr int kWorldSpace = 2;

  int render_mode = kScreenSpaceOverlay;
  Vec2 reference_resolution{1280, 720};
  float match_width_or_height = 0.5f;
  int sorting_order = 0;

  static void Describe(TypeBuilder<Canvas>& t);
  void OnEnable() override;
  void OnDisable() override;

  // Pixels per canvas unit for a screen of this size (screen-space canvases; world ones give 1).
  float ScaleFactor(Vec2 screen_size) const;
  bool world_space() const { return render_mode == kWorldSpace; }
};

}  // namespace wk
