#pragma once
// Whether a window the player can see could be opened here. SDL falls back to its offscreen
// driver when DISPLAY names no X server, and a game started there runs forever where nobody sees
// it; only screenshots and benchmarks, which never show a window, may use that driver.
#include <string>

namespace wk {

// True when SDL's video starts on a driver fit for the run; otherwise false with `why` set to a
// short reason ("DISPLAY=:99 has no X server (SDL chose offscreen)").
bool ProbeDisplay(bool offscreen_is_enough, std::string* why);

}  // namespace wk
