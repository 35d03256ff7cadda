/*
 * Starts SDL's video subsystem if it is not already up, reads which driver SDL chose, and turns
 * that into a yes or a reason that begins with the display variables found.
 */
#include "platform/desktop/DisplayProbe.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace wk {

bool ProbeDisplay(bool offscreen_is_enough, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where;
  if (display && *display) where = std::string("DISPLAY=") + display;
  if (wayland && *wayland)
    where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  if (where.empty()) where = "no DISPLAY";

  // A start made here is undone below, while video the caller had already started is left running.
  const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!was_up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(where + ": no video driver starts (" + SDL_GetError() + ")");
  // Copied into a string before the subsystem quits, because SDL reports no current driver after
  // that.
  const char* driver_name = SDL_GetCurrentVideoDriver();
  const std::string driver = driver_name ? driver_name : "";
  if (!was_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);

  // "dummy" has no GL context at all; "offscreen" draws where nobody can see it.
  if (driver.empty() || driver == "dummy") return fail(where + ": no usable video driver");
  if (driver == "offscreen" && !offscreen_is_enough)
    return fail(where + ": only SDL's offscreen driver starts, which shows no window");
  if (why) why->clear();
  return true;
}

}  // namespace wk
