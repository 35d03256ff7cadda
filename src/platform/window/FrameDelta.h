#pragma once
// The frame time a window tells the game: the seconds since its previous frame, never negative
// and never longer than kMaxDelta, so that after a stall the game slows down instead of jumping.
#include <algorithm>

namespace wk {

inline constexpr float kMaxDelta = 0.1f;

inline float ClampFrameDelta(double seconds) {
  return std::clamp(float(seconds), 0.0f, kMaxDelta);
}

}  // namespace wk
