#pragma once
// The service that lays the UI out, routes pointer presses to it and hands the renderer an
// ordered list of what to draw.
//
// Coordinates: rect transforms are in canvas units (the canvas' reference resolution) with Y up.
// Screen rects are in pixels, x/y = bottom-left corner, Y up. Pointer events come in SDL's
// convention (pixels, Y down from the top-left) and are converted inside the service.
#include <functional>
#include <memory>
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

  // Clicks the topmost interactable button whose shortcut key went down this frame (so the input
  // service must run before this one).
  void BeginFrame() override;
  // The layout pass, after the frame's destroys and scene load, so rects and the draw list match
  // what is drawn next.
  void EndFrame() override;
  void SceneUnloading(Scene&) override;

  void SetScreenSize(float w, float h);
  Vec2 screen_size() const { return screen_; }

  // Lays out every canvas for the current screen size and rebuilds the draw list. Runs each frame;
  // call it directly after moving things when you need fresh rects at once.
  void Layout();

  // Pointer events in SDL convention: pixels, Y down from the top-left.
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

  // Registration by the components themselves.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddTextMesh(TextMesh* t);
  void RemoveTextMesh(TextMesh* t);

  struct Impl;  // the service's own state; defined in UiService.cpp

 private:
  std::unique_ptr<Impl> impl_;
  Vec2 screen_{1280, 720};
};

}  // namespace wk
