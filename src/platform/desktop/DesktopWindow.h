#pragma once
// The desktop game's window: SDL2 with an OpenGL 3.3 core context, the 3D renderer and the HUD,
// and every input device fed to the engine (keys to Input, the left stick of a game controller,
// mouse and touch to the UI's pointers). F11 toggles full screen, F12 saves a screenshot into
// the data folder, F3 shows a frames-per-second readout. Losing focus pauses the game
// (FocusPause) and shows a "Paused" sign over it. SDL stays out of this header so
// the program around it needs no SDL include path.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/RenderStats.h"
#include "platform/window/FocusPause.h"
#include "platform/window/FrameDelta.h"

namespace wk {

class World;

struct WindowConfig {
  std::string title = "Wildkin";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool hidden = false;  // benchmarks: draw without showing anything
  bool vsync = true;
  // Samples per pixel of multisampled edges; 0 = off. Software renderers pay for every sample,
  // so it is off unless the stored setting "Multisampling" or WILDKIN_MULTISAMPLING asks for it.
  int multisamples = 0;
  // Screenshot and benchmark runs ignore focus so that they give the same frames every time.
  bool pause_on_focus_loss = true;
  // Benchmarks: the world is finished before the HUD and the HUD before the frame goes on, and the
  // HUD's time kept (hud_ms). Slows every frame a little; off in play.
  bool time_hud = false;
};

class DesktopWindow {
 public:
  DesktopWindow();
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Starts SDL (video, game controllers, sound), opens the window and the GL context, sets up
  // ImGui and the renderer. False with a logged error (no display, no GL 3.3).
  bool Open(const WindowConfig& config);
  void Close();
  bool is_open() const;

  // Handles pending events and feeds input; false once the player closed the window. Call it
  // before the frame so the frame sees the input.
  bool PumpEvents();
  // Seconds since the previous call (0 the first time), clamped to kMaxDelta
  // (platform/window/FrameDelta.h).
  float FrameDelta();
  // Draws the world seen by its main camera and the HUD into the back buffer.
  void Draw(World& world, float time);
  // Shows the back buffer.
  void Present();
  // Saves the last drawn frame (call after Draw, before Present).
  bool SaveScreenshot(const std::string& path);
  // F12: a date-time named PNG in the data folder; returns its path ("" on failure).
  std::string SaveScreenshotToDataDir();
  void ToggleFullscreen();

  FocusPause& focus();
  const RenderStats& stats() const;
  // The last frame's HUD: milliseconds of drawing (with WindowConfig::time_hud, else 0) and
  // vertices sent.
  double hud_ms() const;
  int hud_vertices() const;
  // Drawable size in pixels (larger than the window's size on high-DPI screens).
  Vec2 drawable_size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wk
