/*
 * Holds the installed backend and implements SilentAudio, which plays nothing audible but keeps
 * time for its voices. Play adds a voice with the clip's length, Update moves its position on, and
 * a voice counts as playing for as long as it is in the list.
 */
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
  // Created on first use, so callers get a backend even when Install was never called.
  if (!Installed()) Installed() = std::make_unique<SilentAudio>();
  return *Installed();
}

float AudioBackend::ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return std::min(volume, 1.0f);
}

float AudioBackend::ClampPitch(float pitch) {
  // Tested first because std::clamp would hand NaN straight back.
  if (std::isnan(pitch)) return 1.0f;
  return std::clamp(pitch, kMinPitch, kMaxPitch);
}

int SilentAudio::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
  const double length = clip.Length();
  // An empty clip gets no voice, which the caller sees as 0.
  if (!(length > 0.0)) return 0;
  const int id = next_id_++;
  voices_.push_back(Voice{id, length, 0.0, ClampVolume(volume), ClampPitch(pitch), loop});
  return id;
}

SilentAudio::Voice* SilentAudio::Find(int voice) {
  // Binary search works because ids only grow, Play appends, and removals keep the order. The
  // pointer returned is good until the list next changes.
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice ? &*it : nullptr;
}

const SilentAudio::Voice* SilentAudio::Find(int voice) const {
  return const_cast<SilentAudio*>(this)->Find(voice);
}

void SilentAudio::Stop(int voice) {
  if (Voice* v = Find(voice)) voices_.erase(voices_.begin() + (v - voices_.data()));
}

void SilentAudio::StopAll() {
  voices_.clear();
}

void SilentAudio::SetVolume(int voice, float volume) {
  if (Voice* v = Find(voice)) v->volume = ClampVolume(volume);
}

void SilentAudio::SetPitch(int voice, float pitch) {
  if (Voice* v = Find(voice)) v->pitch = ClampPitch(pitch);
}

bool SilentAudio::IsPlaying(int voice) const {
  return Find(voice) != nullptr;
}

void SilentAudio::SetListenerVolume(float volume) {
  listener_volume_ = ClampVolume(volume);
}

float SilentAudio::VoiceVolume(int voice) const {
  const Voice* v = Find(voice);
  return v ? v->volume : 0.0f;
}

float SilentAudio::VoicePitch(int voice) const {
  const Voice* v = Find(voice);
  return v ? v->pitch : 1.0f;
}

void SilentAudio::Update(float unscaled_dt) {
  // While paused, positions stand still and no voice ends, so IsPlaying stays true.
  if (paused_ || !(unscaled_dt > 0.0f)) return;
  size_t kept = 0;
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    // Position is kept in clip time so a pitch change mid-play only changes what is left.
    v.position += double(unscaled_dt) * v.pitch;
    if (v.position >= v.length) {
      // A voice that is skipped here is not copied down, and the resize at the end drops it.
      if (!v.loop) continue;
      // Keeps the overshoot, even across several loops: position 5.5 in a clip of 2 seconds
      // becomes 1.5.
      v.position = std::fmod(v.position, v.length);
    }
    voices_[kept++] = v;
  }
  voices_.resize(kept);
}

}  // namespace wk
