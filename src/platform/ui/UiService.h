#pragma once
// The service that lays the UI out, routes pointer presses to it and hands the renderer an
// ordered list of what to draw.
//
// Coordinates: rect transforms are in canvas units (the canvas' reference resolution) with Y up.
// Screen rects are in pixels, x/y = bottom-left corner, Y up. Pointer events come in SDL's
// convention (pixels, Y down from the top-left) and are converted inside the service.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"

namespace wk {

class Button;
class Canvas;
class TextMesh;

// One thing for the renderer to draw, in drawing order.
struct DrawItem {
  enum class Kind { Image, Text, Button, Slider, Joystick };
  Kind kind = Kind::Image;
  const Component* component = nullptr;  // the Image / Text / Button / Slider / Joystick
  Rect rect;                             // screen pixels, bottom-left, Y up (canvas units for world
                                         // canvases, laid out around the canvas origin)
  Color color{1, 1, 1, 1};               // final colour, button tint included
  float alpha = 1;                       // the tint's alpha factor (already in color.a)
  int z = 0;                             // drawing order, 0 first
  Vec2 scale{1, 1};                      // pixels per canvas unit (font sizes, radii)
  const Canvas* canvas = nullptr;
  bool world_space = false;  // rect in canvas units; place with canvas->transform().LocalToWorld()
  Rect knob;                 // Joystick: the knob; Slider: the handle position
  float fill = 1;            // Image: clamped fill amount; Slider: normalised value
};

class UiService : public Service {
 public:
  UiService();
  ~UiService() override;

  static UiService* Get();

  // When button handlers run. Every UI event reaches game code at one step of the frame: its
  // start, in this BeginFrame, after the input service has turned key changes into this frame's
  // edges and before any component's Start, FixedUpdate or Update. First the queued events, in
  // the order they came: the desktop client's pointer presses, drags, releases and cancels, and
  // scripted presses; then the buttons whose shortcut key went down this frame (the topmost
  // interactable one per key). Headless and desktop alike. An event queued while a frame runs
  // (a handler, or the script service, whose BeginFrame comes after this one) waits for the
  // next frame's start.
  void BeginFrame() override;
  // Marks the layout stale: the frame may have changed anything. Nothing is laid out here; the
  // next call that needs rects, hits or the draw list lays out first (see EnsureLayout), so a
  // frame nobody draws or asks about costs nothing.
  void EndFrame() override;
  void SceneUnloading(Scene&) override;

  void SetScreenSize(float w, float h);
  Vec2 screen_size() const { return screen_; }

  // Lays out every canvas for the current screen size and rebuilds the draw list and the hit
  // list. Call it directly after moving things within a frame when you need fresh rects at once.
  void Layout();
  // Lays out unless this frame's layout is still current. RectTransform's rect getters, the
  // draw list, pointer hits and shortcuts call it, so whoever asks gets the current frame.
  void EnsureLayout();
  // Layout passes run so far (for tests and benchmarks).
  int64_t layout_count() const { return layout_count_; }

  // Queued pointer events, in SDL convention (pixels, Y down from the top-left): the desktop
  // client hands every pointer event in here; they run at the next frame's start.
  void QueuePointerDown(Vec2 screen_px, int pointer_id = 0);
  void QueuePointerMove(Vec2 screen_px, int pointer_id = 0);
  void QueuePointerUp(Vec2 screen_px, int pointer_id = 0);
  void QueueCancelPointers();
  // A scripted press and release of the button at the entity path (or name), at the next
  // frame's start; `done` hears whether it clicked.
  void QueueClick(std::string entity_path_or_name, std::function<void(bool clicked)> done = {});

  // The same events dispatched at once: what the frame's UI step runs, and what tests of the
  // pointer rules call directly.
  void PointerDown(Vec2 screen_px, int pointer_id = 0);
  void PointerMove(Vec2 screen_px, int pointer_id = 0);
  void PointerUp(Vec2 screen_px, int pointer_id = 0);
  // Lets go of one pointer without clicking (sliders still get their pointer-up).
  void PointerCancel(int pointer_id);
  // Lets go of every pointer without clicking (focus lost, scene change).
  void CancelPointers();
  bool PointerOverUi(Vec2 screen_px);

  // Drawing, in order: canvases by sorting_order then scene order (the loaded scene, then the
  // one that survives loads); inside a canvas depth first, later siblings on top. Hidden sticks,
  // inactive entities and disabled graphics are left out. The list holds raw pointers: use it
  // right away (it is rebuilt when something in it was destroyed since the last layout).
  // ForEachDrawable's `alpha` is the button tint's alpha only; Drawables() has the full colour.
  // Pointer events reach screen-space canvases only; world-space ones are drawn, never hit.
  void ForEachDrawable(const std::function<void(const Component&, const Rect&, float alpha)>& fn);
  const std::vector<DrawItem>& Drawables();
  void ForEachTextMesh(const std::function<void(const TextMesh&)>& fn) const;

  // Key shortcuts and scripted runs.
  Button* FindButtonByShortcut(std::string_view key);
  // Presses and releases the button at the entity path (or name); false if none / not interactable.
  bool ClickButton(std::string_view entity_path_or_name);

  // A cover over the whole game (an advertisement): while set, pointer presses, scripted clicks
  // and shortcuts reach only the UI inside `root`; everything else under it is blocked as if the
  // cover were opaque, and Input reads no keys or axes (Input::SetCovered). Setting a cover lets
  // go of every pointer already down, so a stick held when it appears goes back to rest. Null
  // lifts it; a cover whose entity is destroyed lifts itself at the next frame's start.
  void SetCover(Entity* root);
  Entity* cover() const;

  // Registration by the components themselves.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddTextMesh(TextMesh* t);
  void RemoveTextMesh(TextMesh* t);

  struct Impl;  // the service's own state; defined in UiService.cpp

 private:
  std::unique_ptr<Impl> impl_;
  Vec2 screen_{1280, 720};
  int64_t layout_count_ = 0;
};

}  // namespace wk
