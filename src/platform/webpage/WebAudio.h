#pragma once
// Sound in the browser build: Web Audio plays the voices, and the silent backend's clock answers
// what plays and for how long (the same answers as on the desktop). Each clip becomes one
// AudioBuffer on first use; each voice is a buffer source through its own gain into the listener's
// gain. Browsers start audio only after a touch, click or key on the page: voices before that are
// silent but keep time. Pausing suspends the audio context, so voices stop where they are.
#include <memory>

#include "platform/audio/AudioBackend.h"

namespace wk {

class WebAudio : public SilentAudio {
 public:
  WebAudio();
  ~WebAudio() override;

  int Play(const AudioClip& clip, float volume, float pitch, bool loop) override;
  void Stop(int voice) override;
  void StopAll() override;
  void SetVolume(int voice, float volume) override;
  void SetPitch(int voice, float pitch) override;
  void SetListenerVolume(float volume) override;
  void PauseAll(bool paused) override;
  void ReleaseClips() override;
};

}  // namespace wk
