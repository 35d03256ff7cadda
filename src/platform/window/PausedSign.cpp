/*
 * Appends a full-screen quad and then a text box to the caller's list, leaving what is already
 * there untouched.
 */
#include "platform/window/PausedSign.h"

#include <algorithm>

namespace wk {

void AddPausedSign(HudList& out, Vec2 screen) {
  HudCommand dim;
  dim.kind = HudCommand::Kind::Fill;
  // Taken before the corners are pushed, so it indexes the first of them even when the list
  // already holds points.
  dim.first = uint32_t(out.points.size());
  dim.count = 4;
  dim.color = {0.02f, 0.05f, 0.06f, 0.45f};
  for (Vec2 p : {Vec2(0, 0), Vec2(screen.x, 0), screen, Vec2(0, screen.y)})
    out.points.push_back({p, {0, 0}});
  out.commands.push_back(dim);
  HudCommand t;
  t.kind = HudCommand::Kind::Text;
  t.box_min = {0, 0};
  t.box_max = screen;
  t.text = "Paused";
  // A tenth of the shorter side, but at least 24: 1280 by 720 gives 72, 320 by 200 gives 24.
  t.font_px = std::max(24.0f, std::min(screen.x, screen.y) * 0.1f);
  t.bold = true;
  t.alignment = 4;
  t.color = {1, 1, 1, 0.95f};
  t.shadow = true;
  t.wrap = false;
  out.commands.push_back(t);
}

}  // namespace wk
