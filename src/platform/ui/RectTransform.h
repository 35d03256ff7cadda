#pragma once
// Where a UI element sits: anchors and size in its parent's rect, in canvas units with Y up.
// Screen rects are in pixels, x/y = bottom-left corner, Y up, and are valid only after the UI
// service's layout pass (or an explicit UiService::Layout()).
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace wk {

class Canvas;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + w, y + h}; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0, 0};
  Vec2 size_delta{100, 100};

  static void Describe(TypeBuilder<RectTransform>& t);

  // Where the last layout pass put this element on the screen (pixels, bottom-left, Y up).
  // Each of these first lays the UI out when this frame's layout is not current.
  Rect ScreenRect() const;
  // Pixels per canvas unit along x and y at the last layout (canvas scale times local scales).
  Vec2 ScreenScale() const;
  // Size of the rect in canvas units (its parent's rect, anchors and size_delta), as last laid out.
  Vec2 RectSize() const;
  // The canvas this element belongs to at the last layout (null when none above it).
  Canvas* canvas() const;
  // Written by the UI service's layout pass only.
  void SetLayoutResult(const Rect& screen_rect, Vec2 screen_scale, Vec2 size, Canvas* canvas);

 private:
  Rect screen_rect_;
  Vec2 screen_scale_{1, 1};
  Vec2 local_size_{0, 0};
  Ref<Canvas> canvas_;
};

}  // namespace wk
