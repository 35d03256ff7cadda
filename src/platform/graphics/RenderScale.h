#pragma once
// How large the 3D world is drawn: a share of the window's pixels, stretched onto the window
// (the HUD is drawn afterwards at full size). A software rasteriser's frame costs about its pixel
// count, so there the share follows the frame time; a graphics card draws every pixel.
//
// The stored int "RenderScale" (or WILDKIN_RENDER_SCALE for one run) is a percent, 50..100, or
// "auto" (0, or no value at all): the share adapts between 50 and 100 % on a software renderer and
// stays at 100 % elsewhere. Plain logic, no GL: tests drive it with made-up frame times.
#include <string_view>

namespace wk {

constexpr int kRenderPercentMin = 50;
constexpr int kRenderPercentMax = 100;
constexpr int kRenderScaleAuto = 0;

// Whether a GL_RENDERER string names a renderer that draws on the processor.
bool IsSoftwareRenderer(std::string_view gl_renderer);

// "auto" (any case), "0", an empty or unreadable text: kRenderScaleAuto; a number: that percent,
// held to 50..100.
int ParseRenderScale(std::string_view text);

class RenderScaleGovernor {
 public:
  // The frame time aimed at (60 frames a second), and how many frames each decision looks at.
  static constexpr double kBudgetMs = 1000.0 / 60.0;
  static constexpr int kWindow = 30;
  static constexpr int kStep = 10;

  // `setting`: kRenderScaleAuto (or anything below it) or a percent (held to 50..100). `software`:
  // whether auto adapts; without it auto is 100 %.
  void Configure(int setting, bool software);
  int percent() const { return percent_; }
  bool adaptive() const { return adaptive_; }

  // One frame's time, start to start, in milliseconds. True when the percent changed. Frames over
  // a quarter of a second (a pause, a load) are not counted.
  bool Observe(double frame_ms);

 private:
  int percent_ = kRenderPercentMax;
  bool adaptive_ = false;
  double recent_[kWindow] = {};
  int count_ = 0;
  // After a step down that undid a step up, the next step up waits this many more frames, so the
  // picture does not pump between two sizes.
  int hold_ = 0;
  int last_step_ = 0;  // +1 up, -1 down, 0 none yet
};

}  // namespace wk
