#pragma once
// The desktop's sound: voices are channels of our own mixer (ChannelMixer), fed to the SDL sound
// device from its callback, playing clips converted to the device's format. A channel cannot
// change a clip's rate while it plays, so pitch is done by resampling the whole clip once per
// distinct pitch (quarter-semitone steps, cached) and a pitch change restarts the voice at the
// same place on the other copy. Without a sound device it behaves as SilentAudio.
// Create it after SDL_Init and uninstall it (AudioBackend::Install(nullptr)) before SDL_Quit.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/ChannelMixer.h"

namespace wk {

class SdlAudio : public AudioBackend {
 public:
  // Opens the device (44.1 kHz stereo, 2048-frame buffers) or logs one line and stays silent.
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool HasDevice() const { return open_; }

  int Play(const AudioClip& clip, float volume, float pitch, bool loop) override;
  void Stop(int voice) override;
  void StopAll() override;
  void SetVolume(int voice, float volume) override;
  void SetPitch(int voice, float pitch) override;
  bool IsPlaying(int voice) const override;
  void SetListenerVolume(float volume) override;
  float ListenerVolume() const override;
  void PauseAll(bool paused) override;
  bool Paused() const override;
  void Update(float unscaled_dt) override;
  void ReleaseClips() override;

 private:
  // Device-format PCM (16-bit, interleaved), owned or a view of the tail of a cached copy.
  struct Pcm {
    std::vector<int16_t> samples;
    const int16_t* data = nullptr;
    size_t count = 0;  // samples, all channels
  };
  struct Voice {
    const AudioClip* clip = nullptr;
    int channel = -1;  // -1 while waiting to start (paused, or restarting)
    float volume = 1;
    float pitch = 1;
    int pitch_step = 0;
    bool loop = false;
    double position = 0;  // seconds into the clip
    double length = 0;
    // A chunk that starts mid-clip (after a pitch change); empty when the cached one is played.
    std::unique_ptr<Pcm> own;
  };

  const Pcm* Converted(const AudioClip& clip, int pitch_step);
  bool Start(int id, Voice& v);
  void Halt(Voice& v);
  int Volume(const Voice& v) const;  // the mixer's 0..128
  void ApplyVolume(const Voice& v);
  bool Finished(const Voice& v) const;
  int FreeChannel();
  // Runs on the device's thread.
  static void Fill(void* self, uint8_t* stream, int bytes);

  SilentAudio fallback_;
  bool open_ = false;
  bool paused_ = false;
  float listener_volume_ = 1;
  uint32_t device_ = 0;  // SDL_AudioDeviceID
  int out_rate_ = 0;
  int out_channels_ = 0;
  ChannelMixer mixer_;  // read by the device's thread: changed only under its lock
  int next_id_ = 1;
  std::map<std::pair<const AudioClip*, int>, std::unique_ptr<Pcm>> cache_;
  std::unordered_map<int, Voice> voices_;
  std::vector<int> channel_voice_;  // voice id per mixer channel, 0 = free
};

}  // namespace wk
