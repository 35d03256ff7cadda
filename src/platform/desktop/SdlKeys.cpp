/*
 * Translates SDL's key codes and controller buttons into the game's keys, by offset for letters,
 * digits and F1 to F12 and by switch for the rest.
 */
#include "platform/desktop/SdlKeys.h"

namespace wk {

Key KeyFromSdl(SDL_Keycode k) {
  // Needs Key's letters to be consecutive, as SDL's are: SDLK_c is 2 past SDLK_a, so it gives the
  // key 2 after Key::A. The digits and function keys below rely on the same.
  if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    // Either Shift reports as LeftShift, so the game cannot tell the two apart; Ctrl works alike.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::LeftShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Key::LeftControl;
    default:
      return Key::None;
  }
}

Key KeyFromControllerButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::Space;
    case SDL_CONTROLLER_BUTTON_X:
      return Key::J;
    case SDL_CONTROLLER_BUTTON_Y:
      return Key::E;
    case SDL_CONTROLLER_BUTTON_B:
      return Key::F;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Key::G;
    case SDL_CONTROLLER_BUTTON_START:
      return Key::Escape;
    default:
      return Key::None;
  }
}

}  // namespace wk
