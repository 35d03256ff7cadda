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
  // How a screen-space canvas meets a screen of another shape than its reference: blend the
  // width and height ratios by match_width_or_height, or fit the whole reference area inside the
  // screen (Expand: nothing is cut on a tall phone), or fill the screen with it (Shrink).
  static constexpr int kMatchWidthOrHeight = 0;
  static constexpr int kExpand = 1;
  static constexpr int kShrink = 2;

  int render_mode = kScreenSpaceOverlay;
  Vec2 reference_resolution{1280, 720};
  int screen_match_mode = kMatchWidthOrHeight;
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
