#pragma once
// Pausing the game while its window is in the background. Losing focus stops game time (time
// scale 0) and every sound, and commits the stored settings (a player who switches away may never
// come back); regaining it puts back exactly what was there before. The game's own pause is kept:
// a game that stood at time scale 0 (or had paused its sound) before focus went stays paused.
// Repeated events (window managers send focus-lost, minimised and hidden in a row) count once.
//
// While focus is away the frames keep running (UI and real-time routines go on), so the game may
// change the time scale itself; a scale it set while we held it at 0 is kept on return.
#include <functional>

namespace wk {

class FocusPause {
 public:
  // Called on every focus loss that pauses (not on repeats): the loop commits settings here.
  std::function<void()> on_pause;
  std::function<void()> on_resume;

  // The window's focus changed; `focused` is the new state.
  void SetFocused(bool focused);
  void FocusLost() { SetFocused(false); }
  void FocusGained() { SetFocused(true); }
  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
  float saved_scale_ = 1;
  bool saved_audio_paused_ = false;
};

}  // namespace wk
