// wildkin in a browser: the page's canvas with the rendered world and HUD, touch, mouse and keys,
// the frame loop driven by the browser (requestAnimationFrame), stored settings in the page's
// IndexedDB (mounted at /data by web/storage.js before main runs). The page passes its address'
// query as the command line (?scene=game&level=1 is "--scene game --level 1"). The page reads
// the game's report through window.wildkin.report() and the time of the first drawn frame from
// window.wildkin.firstFrameAt (milliseconds since the page began).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Runner.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Entity.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/webpage/WebAudio.h"
#include "platform/webpage/WebPage.h"
#include "platform/webpage/WebStorage.h"

namespace {

// Milliseconds spent in the game's frames and in drawing them, for the page's benchmark.
struct Timing {
  int frames = 0;
  double game_ms = 0;
  double draw_ms = 0;
};

struct Game {
  std::unique_ptr<Runner> runner;
  wk::WebPage page;
  int frames = 0;
  bool over = false;
  Timing timing;
};

Game* g_game = nullptr;
std::string g_report;

void Stop(Game& game) {
  if (game.over) return;
  game.over = true;
  emscripten_cancel_main_loop();
  game.runner->Commit();
  wk::AudioBackend::Current().StopAll();
  game.page.focus().on_pause = nullptr;
  game.page.Close();
  wk::Log::Info("The game has ended; reload the page to play again");
}

void Frame(void* user) {
  Game& game = *static_cast<Game*>(user);
  if (game.over) return;
  game.page.PumpEvents();
  const float dt = game.page.FrameDelta();
  const double t0 = emscripten_get_now();
  if (!game.runner->Frame(dt)) {
    Stop(game);
    return;
  }
  const double t1 = emscripten_get_now();
  const bool drawn = game.page.Draw(game.runner->world(), float(wk::Time::UnscaledNow()));
  game.timing.frames++;
  game.timing.game_ms += t1 - t0;
  game.timing.draw_ms += emscripten_get_now() - t1;
  if (drawn && game.frames++ == 0) EM_ASM({ Module.firstFrameAt = performance.now(); });
}

}  // namespace

// The game's closing report as JSON text, for the page (and the browser tests).
extern "C" EMSCRIPTEN_KEEPALIVE const char* wk_report() {
  if (!g_game || !g_game->runner) return "{}";
  g_report = g_game->runner->BuildReport(wk::Time::UnscaledNow()).dump();
  return g_report.c_str();
}

// Where the UI element at `path` ("HUD/Stick") is on the page, as JSON {x, y, w, h} in CSS pixels
// of the canvas from its top-left corner; "null" when there is no such element or it is switched
// off. For the browser
// tests, which touch the page where a player would.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wk_element_rect(const char* path) {
  g_report = "null";
  if (!g_game || !g_game->runner || !path) return g_report.c_str();
  wk::Entity* entity = g_game->runner->world().Find(path);
  if (!entity || !entity->ActiveInHierarchy()) return g_report.c_str();
  const wk::RectTransform* rect = entity->GetComponent<wk::RectTransform>();
  if (!rect) return g_report.c_str();
  double css_w = 1, css_h = 1;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  const wk::Vec2 size = g_game->page.drawable_size();
  const double sx = css_w / std::max(1.0f, size.x), sy = css_h / std::max(1.0f, size.y);
  const wk::Rect r = rect->ScreenRect();  // canvas pixels, Y up
  nlohmann::json out = {
      {"x", r.x * sx}, {"y", (size.y - r.y - r.h) * sy}, {"w", r.w * sx}, {"h", r.h * sy}};
  g_report = out.dump();
  return g_report.c_str();
}

// The stored int at `key` (`fallback` when it is missing), for the browser tests.
extern "C" EMSCRIPTEN_KEEPALIVE int wk_stored_int(const char* key, int fallback) {
  if (!key || !wk::Prefs::Installed()) return fallback;
  return wk::Prefs::GetInt(key, fallback);
}

// Frames and milliseconds in the game and in drawing since the last call, as JSON; starts over.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wk_take_timing() {
  if (!g_game) return "{}";
  const Timing t = g_game->timing;
  g_game->timing = Timing{};
  g_report =
      nlohmann::json{{"frames", t.frames}, {"game_ms", t.game_ms}, {"draw_ms", t.draw_ms}}.dump();
  return g_report.c_str();
}

// Stores what is pending now (the page is going away).
extern "C" EMSCRIPTEN_KEEPALIVE void wk_commit() {
  if (g_game && g_game->runner) g_game->runner->Commit();
}

int main(int argc, char** argv) {
  RunOptions options;
  int exit_code = 0;
  if (!ParseOptionsOrUsage(argc, argv, "wildkin", options, exit_code)) return exit_code;
  if (options.data_dir.empty()) options.data_dir = wk::WebStorage::kMountPoint;

  g_game = new Game();  // lives as long as the page
  Game& game = *g_game;
  wk::SqliteStoreOptions store;
  store.committed = [] { wk::WebStorage::Flush(); };
  game.runner = std::make_unique<Runner>(options, /*headless=*/false, store);
  // A damaged store moved aside or restored at open is kept too.
  wk::WebStorage::Flush();
  if (!game.page.Open(wk::PageConfig{})) {
    std::fprintf(stderr, "wildkin: the browser cannot show the game (no WebGL 2)\n");
    EM_ASM({
      Module.wildkinFailed&& Module.wildkinFailed(
          "This browser cannot show the game: it has no WebGL 2.");
    });
    return 1;
  }
  wk::AudioBackend::Install(std::make_unique<wk::WebAudio>());
  // A player who switches away may never come back: keep what was stored.
  game.page.focus().on_pause = [] { g_game->runner->Commit(); };
  if (!game.runner->Start()) {
    std::fprintf(stderr, "wildkin: %s\n", game.runner->start_error().c_str());
    EM_ASM({ Module.wildkinFailed&& Module.wildkinFailed("The game could not start."); });
    return 1;
  }
  emscripten_set_main_loop_arg(Frame, &game, 0, false);
  return 0;
}
