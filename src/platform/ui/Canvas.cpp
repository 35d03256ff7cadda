#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiService.h"

namespace wk {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("render_mode", &Canvas::render_mode)
      .Field("reference_resolution", &Canvas::reference_resolution)
      .Field("screen_match_mode", &Canvas::screen_match_mode)
      .Field("match_width_or_height", &Canvas::match_width_or_height)
      .Field("sorting_order", &Canvas::sorting_order);
}

void Canvas::OnEnable() {
  if (UiService* ui = UiService::Get()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
  if (UiService* ui = UiService::Get()) ui->RemoveCanvas(this);
}

float Canvas::ScaleFactor(Vec2 screen) const {
  if (world_space()) return 1;
  if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  // Blending the two ratios in log space keeps a 2x-wide, 0.5x-high screen at scale 1 with
  // match 0.5, where a plain average would make it 1.25.
  const float rw = screen.x / reference_resolution.x;
  const float rh = screen.y / reference_resolution.y;
  if (screen_match_mode == kExpand) return std::min(rw, rh);
  if (screen_match_mode == kShrink) return std::max(rw, rh);
  const float lw = std::log2(rw);
  const float lh = std::log2(rh);
  const float m = Clamp01(match_width_or_height);
  return std::exp2(lw + (lh - lw) * m);
}

}  // namespace wk
