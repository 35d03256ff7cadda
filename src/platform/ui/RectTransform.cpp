/*
 * Stores where a layout pass put an element and hands it out in pixels or canvas units. The
 * getters go through Current first, so a read may run a whole layout pass, while SetLayoutResult
 * only stores.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/UiService.h"

namespace wk {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchor_min", &RectTransform::anchor_min)
      .Field("anchor_max", &RectTransform::anchor_max)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchored_position", &RectTransform::anchored_position)
      .Field("size_delta", &RectTransform::size_delta);
}

namespace {
// Without a UI service nothing is laid out and the getters return the last stored values.
void Current() {
  if (UiService* ui = UiService::Get()) ui->EnsureLayout();
}
}  // namespace

Rect RectTransform::ScreenRect() const {
  Current();
  return screen_rect_;
}

Vec2 RectTransform::ScreenScale() const {
  Current();
  return screen_scale_;
}

Vec2 RectTransform::RectSize() const {
  Current();
  return local_size_;
}

Canvas* RectTransform::canvas() const {
  Current();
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
