#pragma once
// The sign a window puts over the HUD while the game is paused for it (focus or the page gone):
// the picture dimmed and "Paused" in its middle.
#include "platform/core/Math.h"
#include "platform/graphics/HudDraw.h"

namespace wk {

void AddPausedSign(HudList& out, Vec2 screen);

}  // namespace wk
