/*
 * Runs the game inside a browser page: it creates the WebGL 2 context, turns page events into
 * engine input and draws each frame as the 3D scene with the HUD on top. Open builds the parts in
 * order and registers static callbacks that get the Impl as their user pointer, so events and
 * drawing share one canvas size, mouse state and finger table. The callbacks queue pointers on the
 * UI and set held keys. PumpEvents has to come before Draw, because it refreshes the sizes that
 * drawing and pointer conversion read. Close takes everything down again and does nothing without
 * a context.
 */
#include "platform/webpage/WebPage.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/HudDraw.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/input/Input.h"
#include "platform/render/Gl.h"
#include "platform/render/HudRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/ui/Ui.h"
#include "platform/window/HeldKeys.h"
#include "platform/window/PausedSign.h"

namespace wk {
namespace {

// The mouse is pointer 0; fingers get 1, 2, ... while they touch, so a finger never shares an id
// with the mouse or with another finger (as on the desktop).
constexpr int kMousePointer = 0;

// KeyboardEvent.code names the key's place, whatever the layout prints on it.
Key KeyFromCode(const char* code) {
  const std::string_view c(code);
  // "KeyC" gives 'C' - 'A' = 2, so Key::A + 2. This relies on the letters being consecutive in
  // Key, as the digits and F1 to F12 must be below.
  if (c.size() == 4 && c.substr(0, 3) == "Key" && c[3] >= 'A' && c[3] <= 'Z')
    return Key(int(Key::A) + (c[3] - 'A'));
  if (c.size() == 6 && c.substr(0, 5) == "Digit" && c[5] >= '0' && c[5] <= '9')
    return Key(int(Key::Num0) + (c[5] - '0'));
  if (c.size() >= 2 && c.size() <= 3 && c[0] == 'F') {
    // "F5" parses to 5 and becomes Key::F1 + 4. "F13" fails the range check, matches no name below
    // and ends as Key::None.
    const int n = std::atoi(code + 1);
    if (n >= 1 && n <= 12) return Key(int(Key::F1) + n - 1);
  }
  // Left and right modifiers map to one Key, so the game can't tell the two sides apart.
  static const std::pair<std::string_view, Key> kNamed[] = {
      {"Space", Key::Space},
      {"Enter", Key::Return},
      {"NumpadEnter", Key::Return},
      {"Escape", Key::Escape},
      {"Tab", Key::Tab},
      {"Backspace", Key::Backspace},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ShiftLeft", Key::LeftShift},
      {"ShiftRight", Key::LeftShift},
      {"ControlLeft", Key::LeftControl},
      {"ControlRight", Key::LeftControl},
  };
  for (const auto& [name, key] : kNamed)
    if (c == name) return key;
  return Key::None;
}

}  // namespace

// Listen hands the browser a raw pointer to this object, so it must stay at one address and
// outlive the registration.
struct WebPage::Impl {
  PageConfig config;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  bool imgui_started = false;
  Renderer renderer;
  HudRenderer hud;
  SceneCollector collector;
  SceneDrawList scene;
  HudList hud_list;
  FocusPause focus;
  // 0 means that no frame has been timed since Open.
  double last_ms = 0;
  // Set only by a left press on the canvas. The window-wide move and release handlers check it to
  // ignore presses that began elsewhere.
  bool mouse_down = false;
  std::map<long, int> fingers;  // Touch.identifier -> pointer id
  HeldKeys held;
  int width = 0, height = 0;  // canvas pixels
  double css_w = 1, css_h = 1;
  // Id of the scene last seen by Draw; -1 until the first call, which is how Draw knows its very
  // first picture.
  int drawn_scene = -1;

  const char* Canvas() const { return config.canvas.c_str(); }

  // Event positions come in CSS pixels of the canvas; the UI works in canvas pixels.
  Vec2 ToPixels(long x, long y) const {
    // On a canvas 400 CSS pixels wide with 800 canvas pixels, x = 100 becomes 100 * 800 / 400 =
    // 200. The lower bound of 1 avoids dividing by zero when the element has no size.
    return {float(double(x) * width / std::max(css_w, 1.0)),
            float(double(y) * height / std::max(css_h, 1.0))};
  }
  // Nothing stays pressed while the page is away: keys up, pointers let go.
  void ReleaseInput() {
    held.ReleaseAll();
    if (UiService* ui = UiService::Get()) ui->QueueCancelPointers();
    mouse_down = false;
    // With the table empty, a late move or end of a finger that was down finds no entry in OnTouch
    // and is dropped, so the UI gets no release after the cancel.
    fingers.clear();
  }
  void SetVisible(bool visible) {
    // Input is let go even when pause_when_hidden is off, since the key and pointer releases may
    // never reach a hidden page.
    if (!visible) ReleaseInput();
    if (config.pause_when_hidden) focus.SetFocused(visible);
  }
  void FitCanvas() {
    // Refreshed even if the pixel size stays the same, because ToPixels divides by these values.
    emscripten_get_element_css_size(Canvas(), &css_w, &css_h);
    // A page zoomed out below a ratio of 1 still gets one canvas pixel per CSS pixel. std::clamp
    // needs max_pixel_ratio to be at least 1. With a limit of 2, a 390 x 844 element at ratio 3
    // gets 780 x 1688 pixels.
    const double ratio =
        std::clamp(emscripten_get_device_pixel_ratio(), 1.0, config.max_pixel_ratio);
    const int w = std::max(1, int(std::lround(css_w * ratio)));
    const int h = std::max(1, int(std::lround(css_h * ratio)));
    // Setting a canvas' size clears its picture, even to the same values, so it is done only on a
    // real change.
    if (w != width || h != height) {
      emscripten_set_canvas_element_size(Canvas(), w, h);
      width = w;
      height = h;
    }
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& im = *static_cast<Impl*>(user);
    UiService* ui = UiService::Get();
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      // The list also carries fingers that did not cause this event; handling those would queue
      // moves or releases they never made.
      if (!t.isChanged) continue;
      const Vec2 p = im.ToPixels(t.targetX, t.targetY);
      auto it = im.fingers.find(t.identifier);
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (it != im.fingers.end()) continue;
        // Takes the lowest free id: with fingers 1 and 2 down, lifting the first frees 1 and the
        // next touch gets it. Counting from 1 keeps clear of the mouse.
        int id = 1;
        while (std::any_of(im.fingers.begin(), im.fingers.end(),
                           [id](const auto& kv) { return kv.second == id; }))
          ++id;
        im.fingers[t.identifier] = id;
        if (ui) ui->QueuePointerDown(p, id);
      } else if (it != im.fingers.end()) {
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
          // Lifts and cancels both take the other branch, which frees the pointer id for the next
          // touch.
          if (ui) ui->QueuePointerMove(p, it->second);
        } else {
          if (ui) ui->QueuePointerUp(p, it->second);
          im.fingers.erase(it);
        }
      }
    }
    // Handled: no scrolling or zooming of the page, and no mouse events made up from the touch
    // (a tap would count twice).
    return EM_TRUE;
  }
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& im = *static_cast<Impl*>(user);
    UiService* ui = UiService::Get();
    const Vec2 p = im.ToPixels(e->targetX, e->targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0) return EM_FALSE;
        im.mouse_down = true;
        if (ui) ui->QueuePointerDown(p, kMousePointer);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        // Hovering is not reported: the UI sees mouse moves only during a press. The event is left
        // to the page either way.
        if (im.mouse_down && ui) ui->QueuePointerMove(p, kMousePointer);
        return EM_FALSE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button != 0 || !im.mouse_down) return EM_FALSE;
        im.mouse_down = false;
        if (ui) ui->QueuePointerUp(p, kMousePointer);
        return EM_TRUE;
      default:
        return EM_FALSE;
    }
  }
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& im = *static_cast<Impl*>(user);
    const Key k = KeyFromCode(e->code);
    if (k == Key::None) return EM_FALSE;  // the browser's own keys (reload, devtools) stay its own
    // Auto-repeat does not touch the held state, but the event is still consumed so that the
    // browser doesn't scroll on a held arrow or space.
    if (!e->repeat) im.held.Set(k, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
  }
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<Impl*>(user)->SetVisible(!e->hidden);
    return EM_FALSE;
  }
  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    // Losing focus alone drops the input but does not pause; only a visibility change reaches
    // FocusPause.
    static_cast<Impl*>(user)->ReleaseInput();
    return EM_FALSE;
  }

  // Registers or removes the whole set: a null callback unregisters the handler of that event and
  // target. Both directions share one list, so a handler added here is also removed by Close.
  void Listen(bool on) {
    void* self = on ? this : nullptr;
    const char* c = Canvas();
    emscripten_set_touchstart_callback(c, self, true, on ? OnTouch : nullptr);
    emscripten_set_touchmove_callback(c, self, true, on ? OnTouch : nullptr);
    emscripten_set_touchend_callback(c, self, true, on ? OnTouch : nullptr);
    emscripten_set_touchcancel_callback(c, self, true, on ? OnTouch : nullptr);
    emscripten_set_mousedown_callback(c, self, true, on ? OnMouse : nullptr);
    // Moves and releases outside the canvas still belong to a press that began on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true,
                                      on ? OnMouse : nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true,
                                    on ? OnMouse : nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true,
                                    on ? OnKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, on ? OnKey : nullptr);
    emscripten_set_visibilitychange_callback(self, true, on ? OnVisibility : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, on ? OnBlur : nullptr);
  }
};

WebPage::WebPage() : impl_(std::make_unique<Impl>()) {}
WebPage::~WebPage() {
  // The body runs before impl_ is destroyed, so the callbacks are gone before their user pointer
  // dangles.
  Close();
}

FocusPause& WebPage::focus() {
  return impl_->focus;
}
const RenderStats& WebPage::stats() const {
  return impl_->renderer.stats();
}
Vec2 WebPage::drawable_size() const {
  return {float(impl_->width), float(impl_->height)};
}

bool WebPage::Open(const PageConfig& config) {
  Impl& im = *impl_;
  // Stored first, because Canvas() reads the selector from it for every call below.
  im.config = config;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // Without an alpha channel the page behind can't shine through where the game writes alpha below
  // 1.
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  im.context = emscripten_webgl_create_context(im.Canvas(), &attrs);
  if (im.context <= 0) {
    Log::Error("This browser offers no WebGL 2 on the page's canvas");
    return false;
  }
  emscripten_webgl_make_context_current(im.context);
  im.FitCanvas();
  const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info(std::string("WebGL 2: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            " on " + (gl_renderer ? gl_renderer : "?"));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplOpenGL3_Init("#version 300 es");
  // Our HUD renderer builds the fonts it needs; the backend's default atlas is not used.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  // Tells Close that the ImGui backend and context exist and need shutting down.
  im.imgui_started = true;
  // Needs the canvas size, so it follows FitCanvas.
  im.hud.EnsureFonts(drawable_size());
  if (!im.renderer.Init()) {
    Close();
    return false;
  }
  // Comes after the last step that can fail, so a false return leaves no handler registered.
  im.Listen(true);
  // A page opened again starts with a delta of 0 instead of the time it spent closed.
  im.last_ms = 0;
  return true;
}

void WebPage::Close() {
  Impl& im = *impl_;
  if (!im.context) return;
  im.Listen(false);
  // The releases below delete GL objects, which acts on the current context, so ours has to be
  // current and still alive.
  emscripten_webgl_make_context_current(im.context);
  im.hud.ReleaseTextures();
  im.renderer.Shutdown();
  if (im.imgui_started) {
    // The backend keeps its data in the ImGui context, so it goes first.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    im.imgui_started = false;
  }
  emscripten_webgl_destroy_context(im.context);
  im.context = 0;
}

void WebPage::PumpEvents() {
  Impl& im = *impl_;
  im.FitCanvas();
  if (UiService* ui = UiService::Get()) ui->SetScreenSize(float(im.width), float(im.height));
}

float WebPage::FrameDelta() {
  Impl& im = *impl_;
  const double now = emscripten_get_now();
  if (im.last_ms == 0) {
    im.last_ms = now;
    return 0;
  }
  // Milliseconds to seconds: 1000 then 1016 gives 0.016, while a stall of 5 s is cut to kMaxDelta,
  // 0.1.
  const double dt = (now - im.last_ms) / 1000.0;
  im.last_ms = now;
  return ClampFrameDelta(dt);
}

bool WebPage::Draw(World& world, float time) {
  Impl& im = *impl_;
  if (!im.context) return false;
  const Vec2 size = drawable_size();
  // A scene loaded at the end of this frame has not run its first frame yet: its objects still
  // stand where the file put them. Drawing nothing keeps the last picture (the loading backdrop)
  // on the page one frame longer.
  const auto& roots = world.active_scene().roots();
  // The first root's instance id stands for the scene, with 0 for an empty one. A different first
  // root therefore counts as a new scene.
  const int scene = roots.empty() ? 0 : roots.front()->instance_id();
  if (scene != im.drawn_scene) {
    const bool first = im.drawn_scene < 0;
    // Stored before returning, so only one frame is held back and the next call draws.
    im.drawn_scene = scene;
    if (!first) return false;
  }

  // FitCanvas keeps both sides at 1 or more, so the aspect ratio never divides by zero.
  im.collector.Collect(world, Camera::Main(), size.x / size.y, im.scene);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  im.renderer.Render(im.scene, im.width, im.height, time);

  // Comes before ImGui::NewFrame, which locks the font atlas until the frame ends.
  im.hud.EnsureFonts(size);
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(size.x, size.y);
  // DisplaySize is already in canvas pixels, so no further scaling applies.
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  im.hud.BuildUiHud(im.scene, size, im.hud_list);
  // Seen when the page comes back, before the first frame resumes the game.
  if (im.focus.paused()) AddPausedSign(im.hud_list, size);
  // The background list needs no ImGui window and lies beneath any that are open.
  im.hud.Draw(im.hud_list, ImGui::GetBackgroundDrawList());
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  return true;
}

}  // namespace wk
