#pragma once
// The on-screen user interface: rect transforms laid out on canvases, graphics (texts, images),
// buttons, sliders and grid layouts, and the service that lays them out every frame, routes pointer
// presses to them and hands the renderer an ordered list of what to draw.
//
// Coordinates: rect transforms are in canvas units (the canvas' reference resolution) with Y up.
// Screen rects are in pixels, x/y = bottom-left corner, Y up. Pointer events come in SDL's
// convention (pixels, Y down from the top-left) and are converted inside the service.
// A screen rect is only valid after the service's layout pass of the current frame (or after an
// explicit UiService::Layout()).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace wk {

class Canvas;
class Joystick;
class UiService;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + w, y + h}; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0, 0};
  Vec2 size_delta{100, 100};

  static void Describe(TypeBuilder<RectTransform>& t);

  // Where the last layout pass put this element on the screen (pixels, bottom-left, Y up).
  Rect ScreenRect() const { return screen_rect_; }
  // Pixels per canvas unit along x and y at the last layout (canvas scale times local scales).
  Vec2 ScreenScale() const { return screen_scale_; }
  // Size of the rect in canvas units (its parent's rect, anchors and size_delta), as last laid out.
  Vec2 RectSize() const { return local_size_; }
  // The canvas this element belongs to at the last layout (null when none above it).
  Canvas* canvas() const;
  // Written by the UI service's layout pass only.
  void SetLayoutResult(const Rect& screen_rect, Vec2 screen_scale, Vec2 size, Canvas* canvas);

 private:
  Rect screen_rect_;
  Vec2 screen_scale_{1, 1};
  Vec2 local_size_{0, 0};
  Ref<Canvas> canvas_;
};

class Canvas : public Component {
 public:
  static constexpr int kScreenSpaceOverlay = 0;
  static constexpr int kWorldSpace = 2;

  int render_mode = kScreenSpaceOverlay;
  Vec2 reference_resolution{1280, 720};
  float match_width_or_height = 0.5f;
  int sorting_order = 0;

  static void Describe(TypeBuilder<Canvas>& t);
  void OnEnable() override;
  void OnDisable() override;

  // Pixels per canvas unit for a screen of this size (screen-space canvases; world ones give 1).
  float ScaleFactor(Vec2 screen_size) const;
  bool world_space() const { return render_mode == kWorldSpace; }
};

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycast_target = true;

  static void Describe(TypeBuilder<Graphic>& t);
};

class Text : public Graphic {
 public:
  // 0..8: upper-left, upper-center, upper-right, middle-left, middle-center, middle-right,
  // lower-left, lower-center, lower-right.
  std::string text;
  int font_size = 24;
  int alignment = 0;
  bool bold = false;

  static void Describe(TypeBuilder<Text>& t);
  void SetText(std::string s) { text = std::move(s); }
  void set_text(std::string s) { text = std::move(s); }
  const std::string& get_text() const { return text; }
};

class Image : public Graphic {
 public:
  static constexpr int kSimple = 0;
  static constexpr int kFilled = 3;
  static constexpr int kFillHorizontal = 0;
  static constexpr int kFillVertical = 1;
  static constexpr int kFillRadial360 = 4;
  static constexpr int kShapeRect = 0;
  static constexpr int kShapeRoundedRect = 1;
  static constexpr int kShapeCircle = 2;

  AssetRef sprite;
  int image_type = kSimple;
  int fill_method = kFillHorizontal;
  int fill_origin = 0;
  float fill_amount = 1;  // clamped to 0..1 by set_fill_amount and by every layout pass
  bool preserve_aspect = false;
  int shape = kShapeRect;

  static void Describe(TypeBuilder<Image>& t);
  void set_fill_amount(float v);
  float get_fill_amount() const { return fill_amount; }
  void SetFillAmount(float v) { set_fill_amount(v); }
};

// A call bound in the scene: `method` is "Method" (first component of the target that has it) or
// "Type.Method"; `arg` is converted to what the method takes ("" = no argument).
struct PersistentCall {
  EntityRef target;
  std::string method;
  std::string arg;

  static void Describe(RecordBuilder<PersistentCall>& r);
  // Calls it; false (and one logged error) when the target or the method is missing.
  bool Invoke() const;
};

class Button : public Component {
 public:
  bool interactable = true;
  Color normal_color{1, 1, 1, 1};
  Color pressed_color{0.8f, 0.8f, 0.8f, 1};
  Color disabled_color{0.5f, 0.5f, 0.5f, 0.5f};
  std::vector<PersistentCall> on_click;
  std::string shortcut;

  // Code listeners; they run after the scene-bound calls.
  Event<> onClick;
  // Drawing state: a pointer is held down on this button.
  bool pressed = false;

  static void Describe(TypeBuilder<Button>& t);
  void OnDisable() override;

  Subscription AddListener(std::function<void()> fn) { return onClick.Subscribe(std::move(fn)); }
  bool RemoveListener(Subscription& sub) { return onClick.Unsubscribe(sub); }
  // Removes every code-added listener; the scene-bound calls stay.
  void RemoveAllListeners() { onClick.Clear(); }
  // Runs the scene-bound calls in order, then the code listeners; nothing when not interactable
  // or not active-and-enabled. Returns whether it ran.
  bool Click();
  void set_interactable(bool v) { interactable = v; }
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  // The state tint the button applies to its graphic: disabled, pressed or normal.
  Color TintColor() const;
  // Click() for scene-bound calls and delayed invokes (the registered method "Click").
  void ClickFromScene() { Click(); }
};

class Slider : public Component {
 public:
  static constexpr int kLeftToRight = 0;
  static constexpr int kRightToLeft = 1;
  static constexpr int kBottomToTop = 2;
  static constexpr int kTopToBottom = 3;

  float value = 0;
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  bool interactable = true;
  int direction = kLeftToRight;
  // Optional parts: the layout pass stretches the fill and places the handle along the value.
  Ref<RectTransform> fill_rect;
  Ref<RectTransform> handle_rect;

  Event<float> onValueChanged;
  // A press on the slider, and its release (or cancel).
  Event<> onPointerDown;
  Event<> onPointerUp;

  static void Describe(TypeBuilder<Slider>& t);

  // Clamps (and rounds with whole_numbers); raises onValueChanged when the value changes.
  void set_value(float v);
  float get_value() const { return value; }
  // Sets without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  float normalized_value() const;
  void set_normalized_value(float t);
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

 private:
  float Constrain(float v) const;
};

class GridLayoutGroup : public Component {
 public:
  Vec2 cell_size{100, 100};
  Vec2 spacing{0, 0};
  Vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
  int constraint_count = 0;  // 0: as many columns as fit; n: n columns
  int child_alignment = 0;   // as Text::alignment: where the block of cells sits

  static void Describe(TypeBuilder<GridLayoutGroup>& t);
  // Sets the children's rect transforms; `parent_size` is this element's size in canvas units.
  void Arrange(Vec2 parent_size) const;
  int ColumnsFor(float width, int child_count) const;
};

class EventSystem : public Component {
 public:
  static bool SceneHasEventSystem();
};

class TextMesh : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float character_size = 0.1f;
  int font_size = 32;
  int anchor = 4;
  int sorting_order = 0;

  static void Describe(TypeBuilder<TextMesh>& t);
  void OnEnable() override;
  void OnDisable() override;
  void SetText(std::string s) { text = std::move(s); }
  void set_text(std::string s) { text = std::move(s); }
};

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
  bool ClickByPath(std::string_view entity_path_or_name) {
    return ClickButton(entity_path_or_name);
  }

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
