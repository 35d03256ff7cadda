#include <algorithm>
#include <cmath>

#include "platform/audio/AudioBackend.h"

namespace wk {
namespace {

std::unique_ptr<AudioBackend>& Installed() {
  static std::unique_ptr<AudioBackend> backend;
  return backend;
}

}  // namespace

void AudioBackend::Install(std::unique_ptr<AudioBackend> backend) {
  if (!backend) backend = std::make_unique<SilentAudio>();
  Installed() = std::move(backend);
}

AudioBackend& AudioBackend::Current() {
  if (!Installed()) Installed() = std::make_unique<SilentAudio>();
  return *Installed();
}

float AudioBackend::ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return std::min(volume, 1.0f);
}

float AudioBackend::ClampPitch(float pitch) {
  if (std::isnan(pitch)) return 1.0f;
  return std::clamp(pitch, kMinPitch, kMaxPitch);
}

int SilentAudio::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
  const double length = clip.Length();
  if (!(length > 0.0)) return 0;
  const int id = next_id_++;
  voices_[id] = Voice{length, 0.0, ClampVolume(volume), ClampPitch(pitch), loop};
  return id;
}

void SilentAudio::Stop(int voice) {
  voices_.erase(voice);
}

void SilentAudio::StopAll() {
  voices_.clear();
}

void SilentAudio::SetVolume(int voice, float volume) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.volume = ClampVolume(volume);
}

void SilentAudio::SetPitch(int voice, float pitch) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.pitch = ClampPitch(pitch);
}

bool SilentAudio::IsPlaying(int voice) const {
  return voices_.count(voice) != 0;
}

void SilentAudio::SetListenerVolume(float volume) {
  listener_volume_ = ClampVolume(volume);
}

float SilentAudio::VoiceVolume(int voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0f : it->second.volume;
}

float SilentAudio::VoicePitch(int voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 1.0f : it->second.pitch;
}

void SilentAudio::Update(float unscaled_dt) {
  if (paused_ || !(unscaled_dt > 0.0f)) return;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    // Position is kept in clip time so a pitch change mid-play only changes what is left.
    v.position += double(unscaled_dt) * v.pitch;
    if (v.position >= v.length) {
      if (!v.loop) {
        it = voices_.erase(it);
        continue;
      }
      v.position = std::fmod(v.position, v.length);
    }
    ++it;
  }
}

}  // namespace wk
