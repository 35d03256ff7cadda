#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

namespace wk {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchor_min", &RectTransform::anchor_min)
      .Field("anchor_max", &RectTransform::anchor_max)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchored_position", &RectTransform::anchored_position)
      .Field("size_delta", &RectTransform::size_delta);
}

Canvas* RectTransform::canvas() const {
  return canvas_.Get();
}

void RectTransform::SetLayoutResult(const Rect& screen_rect, Vec2 screen_scale, Vec2 size,
                                    Canvas* canvas) {
  screen_rect_ = screen_rect;
  screen_scale_ = screen_scale;
  local_size_ = size;
  canvas_ = canvas;
}

}  // namespace wk
