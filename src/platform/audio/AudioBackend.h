#pragma once
// Where voices play: the silent backend in headless runs and tests, SDL's sound device on the
// desktop.
// A voice is one playing of one clip, named by an id; ids are never reused, so asking about a
// voice that ended (or never was) is safe and answers "not playing".
//
// Volumes are 0..1 and multiply with the listener volume. Pitch is a playback-rate factor (2 is an
// octave up and half as long), clamped to [kMinPitch, kMaxPitch]. Voices read their clip while they
// play: a clip must outlive its voices, or ReleaseClips must run first (AudioLibrary::Clear does).
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace wk {

class AudioBackend {
 public:
  static constexpr float kMinPitch = 0.05f;
  static constexpr float kMaxPitch = 4.0f;

  virtual ~AudioBackend() = default;

  // Starts a voice and returns its id (> 0); 0 when there is nothing to play (an empty clip).
  virtual int Play(const AudioClip& clip, float volume, float pitch, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void StopAll() = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void SetPitch(int voice, float pitch) = 0;
  // True from Play until the clip ends or the voice is stopped; a looping voice plays until
  // stopped. A paused voice still counts as playing (it resumes where it was).
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetListenerVolume(float volume) = 0;
  virtual float ListenerVolume() const = 0;
  // Pauses every voice (the window lost focus) or resumes them. Voices started while paused wait.
  virtual void PauseAll(bool paused) = 0;
  virtual bool Paused() const = 0;
  // Once per frame with the real (unscaled) frame time: a paused game still finishes its sounds.
  virtual void Update(float unscaled_dt) = 0;
  // Stops every voice and drops every copy made of any clip, before clips are freed.
  virtual void ReleaseClips() = 0;

  // Replaces the backend in use; null installs a fresh silent one.
  static void Install(std::unique_ptr<AudioBackend> backend);
  // The backend in use; a silent one until something else is installed.
  static AudioBackend& Current();

  // Clamps, turning NaN into the safe value (volume 0, pitch 1).
  static float ClampVolume(float volume);
  static float ClampPitch(float pitch);
};

// Plays nothing, but keeps time like a real device: a voice plays for its clip's length divided by
// its pitch, measured by Update, and the clock stops while paused. Headless runs and tests use it,
// and the desktop backend falls back to it when there is no sound device.
class SilentAudio : public AudioBackend {
 public:
  SilentAudio() { voices_.reserve(64); }
  int Play(const AudioClip& clip, float volume, float pitch, bool loop) override;
  void Stop(int voice) override;
  void StopAll() override;
  void SetVolume(int voice, float volume) override;
  void SetPitch(int voice, float pitch) override;
  bool IsPlaying(int voice) const override;
  void SetListenerVolume(float volume) override;
  float ListenerVolume() const override { return listener_volume_; }
  void PauseAll(bool paused) override { paused_ = paused; }
  bool Paused() const override { return paused_; }
  void Update(float unscaled_dt) override;
  void ReleaseClips() override { StopAll(); }

  // For tests: the volume and pitch a voice plays at (0 and 1 for a voice that is not playing).
  float VoiceVolume(int voice) const;
  float VoicePitch(int voice) const;
  int PlayingCount() const { return int(voices_.size()); }

 private:
  struct Voice {
    int id = 0;
    double length = 0;    // seconds of clip
    double position = 0;  // seconds into the clip
    float volume = 1;
    float pitch = 1;
    bool loop = false;
  };
  // By id, which only grows: a sound played in a fight takes a place in room kept, not a node.
  std::vector<Voice> voices_;
  Voice* Find(int voice);
  const Voice* Find(int voice) const;
  int next_id_ = 1;
  float listener_volume_ = 1;
  bool paused_ = false;
};

}  // namespace wk
