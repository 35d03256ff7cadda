#include "platform/desktop/DesktopWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/desktop/SdlKeys.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/HudDraw.h"
#include "platform/graphics/RenderScale.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/input/Input.h"
#include "platform/render/Gl.h"
#include "platform/render/GlProgram.h"
#include "platform/render/HudRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "platform/window/CodePages.h"
#include "platform/window/HeldKeys.h"
#include "platform/window/PausedSign.h"
#include "platform/window/ScreenshotName.h"

namespace wk {
namespace {

// The compiler's memory is freed in the middle of the heap: hand the pages back at once.
void ReleaseShaderCompiler() {
  if (!GlProgram::ReleaseCompiler()) return;
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// The stored setting "Multisampling" (samples per pixel), overridden by WILDKIN_MULTISAMPLING for a
// single run; anything outside 0..16 reads as off.
int MultisamplesWanted(int configured) {
  int samples = configured;
  if (Prefs::Installed()) samples = Prefs::GetInt("Multisampling", samples);
  if (const char* env = std::getenv("WILDKIN_MULTISAMPLING"); env && *env) samples = std::atoi(env);
  return samples >= 2 && samples <= 16 ? samples : 0;
}

// The stored setting "RenderScale": a percent (50..100) of the window's size the world is drawn
// at, or auto (0, or nothing stored; see RenderScale.h). WILDKIN_RENDER_SCALE overrides it for
// one run ("auto" or a percent).
int RenderScaleSetting() {
  int setting = kRenderScaleAuto;
  if (Prefs::Installed()) setting = Prefs::GetInt("RenderScale", kRenderScaleAuto);
  if (const char* env = std::getenv("WILDKIN_RENDER_SCALE"); env && *env)
    setting = ParseRenderScale(env);
  return setting;
}

// The mouse is pointer 0; fingers get 1, 2, ... while they touch, so a finger never shares an id
// with the mouse or with another finger.
constexpr int kMousePointer = 0;

}  // namespace

struct DesktopWindow::Impl {
  WindowConfig config;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdl_started = false;
  bool imgui_started = false;
  Renderer renderer;
  HudRenderer hud;
  SceneCollector collector;
  SceneDrawList scene;
  HudList hud_list;
  FocusPause focus;
  // Code that ran once (start-up, a scene's load, the software driver's code generator) need not
  // stay resident: CodePages.h.
  CodeReleaseGate code_gate;
  void ReleaseCode(std::initializer_list<std::string_view> libraries) {
    ReleaseCodePages(libraries);
    code_gate.Released(ResidentBytes());
  }
  int code_released_scene = -1;
  Uint64 last_counter = 0;
  bool mouse_down = false;
  std::map<SDL_FingerID, int> fingers;
  HeldKeys held;  // keys down now, released when focus goes
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  bool screenshot_requested = false;
  double hud_ms = 0;  // the last HUD's drawing, with WindowConfig::time_hud
  int drawn_w = 0, drawn_h = 0;
  // The share of the window the world is drawn at, and when the last frame began.
  RenderScaleGovernor scale;
  Uint64 frame_began = 0;
  // F3: a small frames-per-second readout, refreshed twice a second.
  bool show_fps = false;
  // The scene last drawn (the instance id of its first root: ids are never reused), and whether
  // this frame's drawing was held back.
  int drawn_scene = -1;
  bool held_back = false;
  Uint64 fps_since = 0;
  int fps_frames = 0;
  char fps_text[48] = "";

  // Signs the window itself puts over the HUD: "Paused" while focus is away, the F3 readout.
  void AddOverlay(Vec2 screen) {
    if (show_fps) {
      const Uint64 now = SDL_GetPerformanceCounter();
      ++fps_frames;
      const double held = double(now - fps_since) / double(SDL_GetPerformanceFrequency());
      if (fps_since == 0 || held > 5.0) {
        fps_since = now;
        fps_frames = 0;
      } else if (held >= 0.5) {
        std::snprintf(fps_text, sizeof fps_text, "%.0f fps  %d draws", double(fps_frames) / held,
                      renderer.stats().draw_calls);
        fps_since = now;
        fps_frames = 0;
      }
      const float px = std::max(13.0f, screen.y * 0.022f);
      HudCommand t;
      t.kind = HudCommand::Kind::Text;
      t.box_min = {0, screen.y - px * 1.6f};
      t.box_max = {screen.x - px * 0.6f, screen.y - px * 0.3f};
      t.text = fps_text;
      t.font_px = px;
      t.bold = true;
      t.alignment = 8;
      t.color = {1, 1, 0.85f, 0.95f};
      t.shadow = true;
      t.wrap = false;
      hud_list.commands.push_back(t);
    }
    if (focus.paused()) AddPausedSign(hud_list, screen);
  }

  Vec2 Drawable() const {
    int w = 0, h = 0;
    if (window) SDL_GL_GetDrawableSize(window, &w, &h);
    return {float(w), float(h)};
  }
  // Mouse positions come in window points; the UI works in drawable pixels.
  Vec2 MouseToPixels(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Vec2 d = Drawable();
    return {float(x) * d.x / float(std::max(ww, 1)), float(y) * d.y / float(std::max(wh, 1))};
  }
  // Nothing stays pressed while the window is away: keys up, stick centred, pointers let go.
  void ReleaseInput() {
    held.ReleaseAll();
    Input::SetGamepadAxes(0, 0);
    if (UiService* ui = UiService::Get()) ui->QueueCancelPointers();
    mouse_down = false;
    fingers.clear();
  }
  void UpdateStick() {
    float x = 0, y = 0;
    for (const auto& [id, pad] : controllers) {
      const float ax = float(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f;
      const float ay = float(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f;
      if (std::abs(ax) + std::abs(ay) > std::abs(x) + std::abs(y)) {
        x = ax;
        y = ay;
      }
    }
    // SDL's stick Y grows downward; the game's "Vertical" axis grows forward.
    Input::SetGamepadAxes(std::clamp(x, -1.0f, 1.0f), std::clamp(-y, -1.0f, 1.0f));
  }
  void OpenController(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (controllers.count(id)) {
      SDL_GameControllerClose(pad);
      return;
    }
    controllers[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    Log::Info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
  }
  void CloseController(SDL_JoystickID id) {
    auto it = controllers.find(id);
    if (it == controllers.end()) return;
    SDL_GameControllerClose(it->second);
    controllers.erase(it);
    UpdateStick();
  }
  void SetFocused(bool focused) {
    if (!focused) ReleaseInput();
    if (config.pause_on_focus_loss) focus.SetFocused(focused);
  }
  void HandleWindowEvent(const SDL_WindowEvent& w);
};

DesktopWindow::DesktopWindow() : impl_(std::make_unique<Impl>()) {}
DesktopWindow::~DesktopWindow() {
  Close();
}

bool DesktopWindow::is_open() const {
  return impl_->window != nullptr;
}
FocusPause& DesktopWindow::focus() {
  return impl_->focus;
}
const RenderStats& DesktopWindow::stats() const {
  return impl_->renderer.stats();
}
double DesktopWindow::hud_ms() const {
  return impl_->hud_ms;
}
int DesktopWindow::hud_vertices() const {
  return impl_->hud.rendered_vertices();
}
Vec2 DesktopWindow::drawable_size() const {
  return impl_->Drawable();
}

bool DesktopWindow::Open(const WindowConfig& config) {
  Impl& im = *impl_;
  im.config = config;
  // Touches must not also arrive as mouse clicks (and the mouse not as touches), or every tap on
  // a phone or a touch screen would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Error(std::string("Cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  im.sdl_started = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    Log::Info(std::string("No sound device: ") + SDL_GetError());

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Multisampling smooths the edges of the low-poly shapes, at a price on weak machines: off unless
  // asked for, and without it where the driver refuses.
  const int wanted = MultisamplesWanted(config.multisamples);
  if (wanted > 0) Log::Info("Multisampling: " + std::to_string(wanted) + " samples asked for");
  for (int samples : {wanted, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // Without multisampling the world draws through a target of its own with its own depth, so
    // the window needs none (and a software renderer copies onto a window without one fastest).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, samples > 0 ? 24 : 0);
    im.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!im.window) continue;
    im.context = SDL_GL_CreateContext(im.window);
    if (im.context) break;
    SDL_DestroyWindow(im.window);
    im.window = nullptr;
  }
  if (!im.window || !im.context) {
    Log::Error(std::string("Cannot open an OpenGL 3.3 core window: ") + SDL_GetError());
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(im.window, im.context);
  std::string missing;
  if (!gl::Load(SDL_GL_GetProcAddress, &missing)) {
    Log::Error("OpenGL 3.3 is needed; the driver lacks " + missing);
    Close();
    return false;
  }
  if (gl::Version() < 33) {
    Log::Error("OpenGL 3.3 is needed, the driver offers " + std::to_string(gl::Version()));
    Close();
    return false;
  }
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* video = SDL_GetCurrentVideoDriver();
  Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            " on " + (gl_renderer ? gl_renderer : "?") + ", SDL video driver " +
            (video ? video : "?"));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini or log in the player's working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(im.window, im.context);
  // The HUD renderer draws ImGui's lists itself (and builds the fonts it needs): ImGui's GL
  // backend, its program and its RGBA copy of a default atlas are not needed. It can draw meshes
  // past 65,536 vertices in parts.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  im.imgui_started = true;
  // Programs linked by an earlier start load from there without waking the GLSL compiler.
  GlProgram::SetCacheFolder(Paths::DataDir() + "/shaders");
  im.hud.EnsureFonts(im.Drawable());

  const int scale_setting = RenderScaleSetting();
  im.scale.Configure(scale_setting, gl_renderer && IsSoftwareRenderer(gl_renderer));
  if (im.scale.adaptive())
    Log::Info("RenderScale: auto on a software renderer, the world's size follows the frame time");
  else if (im.scale.percent() < 100)
    Log::Info("RenderScale: the world is drawn at " + std::to_string(im.scale.percent()) +
              " % of the window's size");
  im.frame_began = 0;
  if (!im.renderer.Init()) {
    Close();
    return false;
  }
  // Every program the first frames draw with is built by now: the compiler's memory goes before
  // the scene loads into the heap after it.
  im.hud.EnsurePrograms();
  ReleaseShaderCompiler();
  // Starting ran the loader, SDL, the display's libraries and the GL driver (its code generator,
  // and its GLSL compiler on a start without stored programs): that code need not stay resident
  // while the scene loads. What the frames use maps again as they run it.
  im.ReleaseCode({kEveryLibrary});
  for (int i = 0; i < SDL_NumJoysticks(); ++i) im.OpenController(i);
  im.last_counter = 0;
  return true;
}

void DesktopWindow::Close() {
  Impl& im = *impl_;
  if (im.context) SDL_GL_MakeCurrent(im.window, im.context);
  im.hud.ReleaseTextures();
  im.renderer.Shutdown();
  if (im.imgui_started) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    im.imgui_started = false;
  }
  for (auto& [id, pad] : im.controllers) SDL_GameControllerClose(pad);
  im.controllers.clear();
  if (im.context) SDL_GL_DeleteContext(im.context);
  if (im.window) SDL_DestroyWindow(im.window);
  im.context = nullptr;
  im.window = nullptr;
  if (im.sdl_started) SDL_Quit();
  im.sdl_started = false;
}

void DesktopWindow::Impl::HandleWindowEvent(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      SetFocused(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      SetFocused(true);
      break;
    default:
      break;
  }
}

bool DesktopWindow::PumpEvents() {
  Impl& im = *impl_;
  if (!im.window) return false;
  bool open = true;
  UiService* ui = UiService::Get();
  const Vec2 drawable = im.Drawable();
  if (ui && drawable.x > 0 && drawable.y > 0) ui->SetScreenSize(drawable.x, drawable.y);
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        im.HandleWindowEvent(ev.window);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        im.SetFocused(false);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        im.SetFocused(true);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (ev.key.repeat) break;
        const bool down = ev.type == SDL_KEYDOWN;
        const SDL_Keycode sym = ev.key.keysym.sym;
        if (down && sym == SDLK_F11) ToggleFullscreen();
        if (down && sym == SDLK_F3) {
          im.show_fps = !im.show_fps;
          im.fps_since = 0;
          std::snprintf(im.fps_text, sizeof im.fps_text, "... fps");
        }
        if (down && sym == SDLK_F12) im.screenshot_requested = true;
        // Shortcut keys of on-screen buttons are clicked by the UI service from these key edges.
        im.held.Set(KeyFromSdl(sym), down);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        im.mouse_down = true;
        if (ui) ui->QueuePointerDown(im.MouseToPixels(ev.button.x, ev.button.y), kMousePointer);
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID || !im.mouse_down) break;
        if (ui) ui->QueuePointerMove(im.MouseToPixels(ev.motion.x, ev.motion.y), kMousePointer);
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        if (im.mouse_down && ui)
          ui->QueuePointerUp(im.MouseToPixels(ev.button.x, ev.button.y), kMousePointer);
        im.mouse_down = false;
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        // Finger positions are 0..1 of the window.
        const Vec2 p{ev.tfinger.x * drawable.x, ev.tfinger.y * drawable.y};
        auto it = im.fingers.find(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
          int id = 1;
          while (std::any_of(im.fingers.begin(), im.fingers.end(),
                             [id](const auto& kv) { return kv.second == id; }))
            ++id;
          im.fingers[ev.tfinger.fingerId] = id;
          if (ui) ui->QueuePointerDown(p, id);
        } else if (it != im.fingers.end()) {
          if (ev.type == SDL_FINGERMOTION) {
            if (ui) ui->QueuePointerMove(p, it->second);
          } else {
            if (ui) ui->QueuePointerUp(p, it->second);
            im.fingers.erase(it);
          }
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        im.OpenController(ev.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        im.CloseController(ev.cdevice.which);
        break;
      case SDL_CONTROLLERAXISMOTION:
        im.UpdateStick();
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        im.held.Set(KeyFromControllerButton(ev.cbutton.button),
                    ev.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      default:
        break;
    }
  }
  // Minimised, nothing is drawn and swaps may not wait for the screen: do not spin.
  if (SDL_GetWindowFlags(im.window) & SDL_WINDOW_MINIMIZED) SDL_Delay(20);
  return open;
}

float DesktopWindow::FrameDelta() {
  Impl& im = *impl_;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (im.last_counter == 0) {
    im.last_counter = now;
    return 0;
  }
  const double dt = double(now - im.last_counter) / double(SDL_GetPerformanceFrequency());
  im.last_counter = now;
  return ClampFrameDelta(dt);
}

void DesktopWindow::Draw(World& world, float time) {
  Impl& im = *impl_;
  if (!im.window) return;
  const Vec2 size = im.Drawable();
  const int w = int(size.x), h = int(size.y);
  im.drawn_w = w;
  im.drawn_h = h;
  im.held_back = false;
  if (w <= 0 || h <= 0) return;  // minimised
  // A scene loaded at the end of this frame has not run its first frame yet: its objects still
  // stand where the file put them, before the game places them. Keep the last picture (the
  // loading backdrop) on screen one frame longer instead of showing that.
  const auto& roots = world.active_scene().roots();
  const int scene = roots.empty() ? 0 : roots.front()->instance_id();
  if (scene != im.drawn_scene) {
    const bool first = im.drawn_scene < 0;
    im.drawn_scene = scene;
    if (!first) {
      im.held_back = true;
      return;
    }
  }

  // The scene's load is done: so is its code (reading files, building entities).
  if (im.code_released_scene != scene) {
    im.code_released_scene = scene;
    im.ReleaseCode({kEveryLibrary});
  }
  const Camera* camera = Camera::Main();
  im.collector.Collect(world, camera, size.x / size.y, im.scene);
  // The whole frame, start to start, steers the world's size under auto.
  const Uint64 began = SDL_GetPerformanceCounter();
  if (im.frame_began)
    im.scale.Observe(1000.0 * double(began - im.frame_began) /
                     double(SDL_GetPerformanceFrequency()));
  im.frame_began = began;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  im.renderer.DrawWorld(im.scene, w, h, time, im.scale.percent());

  // The HUD's lists are built while the world is rasterised: the stretch after them waits for
  // the world's picture.
  im.hud.EnsureFonts(size);
  ImGui_ImplSDL2_NewFrame();
  // We draw in drawable pixels: tell ImGui the screen is that size, at scale 1.
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(size.x, size.y);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  ImGui::NewFrame();
  im.hud.BuildUiHud(im.scene, size, im.hud_list);
  im.AddOverlay(size);
  im.hud.Draw(im.hud_list, ImGui::GetBackgroundDrawList());
  ImGui::Render();
  im.renderer.FinishWorld();
  // Benchmarks time the HUD alone: the world finished first, the HUD finished after.
  std::chrono::steady_clock::time_point hud_start;
  if (im.config.time_hud) {
    glFinish();
    hud_start = std::chrono::steady_clock::now();
  }
  im.hud.Render(ImGui::GetDrawData());
  if (im.config.time_hud) {
    glFinish();
    im.hud_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - hud_start)
            .count();
  }

  if (im.screenshot_requested) {
    im.screenshot_requested = false;
    SaveScreenshotToDataDir();
  }
  // A program first needed in play (the particles') may have woken the compiler.
  ReleaseShaderCompiler();
  // The first frames, and any that meets a new shader state, run the driver's code generator (the
  // rest of the frame's code is in use every frame).
  if (im.code_gate.Due(ResidentBytes())) im.ReleaseCode({"libLLVM"});
}

void DesktopWindow::Present() {
  if (impl_->window && !impl_->held_back) SDL_GL_SwapWindow(impl_->window);
}

bool DesktopWindow::SaveScreenshot(const std::string& path) {
  Impl& im = *impl_;
  if (!im.window) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  return SaveFramebufferPng(path, im.drawn_w, im.drawn_h);
}

std::string DesktopWindow::SaveScreenshotToDataDir() {
  const std::string path = NextScreenshotPath(Paths::DataDir());
  if (path.empty() || !SaveScreenshot(path)) return {};
  return path;
}

void DesktopWindow::ToggleFullscreen() {
  Impl& im = *impl_;
  if (!im.window) return;
  const bool full = (SDL_GetWindowFlags(im.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(im.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Log::Error(std::string("Cannot switch full screen: ") + SDL_GetError());
}

}  // namespace wk
