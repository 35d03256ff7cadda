#pragma once
// The browser game's window: a canvas of the page with a WebGL 2 context, the 3D renderer and the
// HUD, and the page's input fed to the engine (touches with several fingers and the mouse to the
// UI's pointers, keys to Input). The canvas' backing store follows its size on the page times the
// device pixel ratio, so portrait and landscape phones and high-DPI screens get sharp pictures.
// A hidden page (another tab, a phone's home screen) pauses the game like a desktop window that
// lost focus (FocusPause) and shows "Paused" over it when it comes back until the next frame.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/RenderStats.h"
#include "platform/window/FocusPause.h"
#include "platform/window/FrameDelta.h"

namespace wk {

class World;

struct PageConfig {
  std::string canvas = "#canvas";  // CSS selector of the canvas to draw into
  // Backing-store pixels per CSS pixel at most: phones with a ratio of 3 pay 9 times the pixels
  // of a ratio of 1 for little visible gain over 2.
  double max_pixel_ratio = 2.0;
  bool pause_when_hidden = true;
};

class WebPage {
 public:
  WebPage();
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Makes the WebGL 2 context, ImGui and the renderer and listens to the page's events. False,
  // logged, when the browser offers no WebGL 2.
  bool Open(const PageConfig& config);
  void Close();

  // Sizes the canvas to the page and tells the UI its size; call before the frame. The page's
  // events themselves arrive between frames and are queued for the UI's next frame.
  void PumpEvents();
  // Seconds since the previous call (0 the first time), clamped to kMaxDelta
  // (platform/window/FrameDelta.h).
  float FrameDelta();
  // Draws the world seen by its main camera and the HUD; the browser shows it when the frame's
  // callback returns. False when this frame's picture was held back (a scene just loaded).
  bool Draw(World& world, float time);

  FocusPause& focus();
  const RenderStats& stats() const;
  // Canvas size in pixels.
  Vec2 drawable_size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wk
