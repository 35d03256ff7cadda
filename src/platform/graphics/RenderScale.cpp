#include "platform/graphics/RenderScale.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace wk {

bool IsSoftwareRenderer(std::string_view r) {
  for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
    if (r.find(name) != std::string_view::npos) return true;
  return false;
}

int ParseRenderScale(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0)
    return kRenderScaleAuto;
  return std::clamp(value, kRenderPercentMin, kRenderPercentMax);
}

void RenderScaleGovernor::Configure(int setting, bool software) {
  const bool automatic = setting <= kRenderScaleAuto;
  adaptive_ = automatic && software;
  // Adapting starts from the cheap end: the first second of a software renderer is its slowest.
  percent_ = automatic ? (software ? kRenderPercentMin : kRenderPercentMax)
                       : std::clamp(setting, kRenderPercentMin, kRenderPercentMax);
  count_ = 0;
  hold_ = 0;
  last_step_ = 0;
}

bool RenderScaleGovernor::Observe(double frame_ms) {
  if (!adaptive_ || !(frame_ms > 0) || frame_ms > 250) return false;
  if (hold_ > 0) --hold_;
  recent_[count_++] = frame_ms;
  if (count_ < kWindow) return false;
  count_ = 0;
  // The median of the window: one stall (a chunk built, a screenshot) does not move it.
  double sorted[kWindow];
  std::copy(recent_, recent_ + kWindow, sorted);
  std::nth_element(sorted, sorted + kWindow / 2, sorted + kWindow);
  const double median = sorted[kWindow / 2];
  // Down as soon as frames are plainly over the budget; up only with a clear margin, since a step
  // up costs about a third more pixels.
  if (median > kBudgetMs * 1.08 && percent_ > kRenderPercentMin) {
    percent_ = std::max(kRenderPercentMin, percent_ - kStep);
    if (last_step_ > 0) hold_ = 20 * kWindow;
    last_step_ = -1;
    return true;
  }
  if (median < kBudgetMs * 0.7 && percent_ < kRenderPercentMax && hold_ == 0) {
    percent_ = std::min(kRenderPercentMax, percent_ + kStep);
    last_step_ = 1;
    return true;
  }
  return false;
}

}  // namespace wk
