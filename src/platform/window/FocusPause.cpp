#include "platform/window/FocusPause.h"

#include "platform/audio/AudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace wk {

void FocusPause::SetFocused(bool focused) {
  if (!focused) {
    if (paused_) return;
    paused_ = true;
    saved_scale_ = Time::Scale();
    saved_audio_paused_ = AudioBackend::Current().Paused();
    Time::SetScale(0);
    AudioBackend::Current().PauseAll(true);
    Log::Info("Window lost focus: game paused");
    if (on_pause) on_pause();
    return;
  }
  if (!paused_) return;
  paused_ = false;
  // Anything but our 0 is the game's own decision made while we were away: leave it.
  if (Time::Scale() == 0) Time::SetScale(saved_scale_);
  AudioBackend::Current().PauseAll(saved_audio_paused_);
  Log::Info("Window regained focus: game resumed");
  if (on_resume) on_resume();
}

}  // namespace wk
