#pragma once
// SDL keys and controller buttons as the game's key names.
#include <SDL.h>

#include "platform/input/Input.h"

namespace wk {

// Key::None for keys the game has no name for.
Key KeyFromSdl(SDL_Keycode key);
// Controller buttons press the keys the on-screen buttons take as shortcuts: A = Space, X = J,
// Y = E, B = F, Back = G, Start = Escape. Key::None for the others.
Key KeyFromControllerButton(Uint8 button);

}  // namespace wk
