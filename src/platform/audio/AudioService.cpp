#include "platform/audio/AudioService.h"

#include <algorithm>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"

namespace wk {

void AudioService::LoadSounds() {
  if (sounds_loaded_) return;
  sounds_loaded_ = true;
  // Clips already in the library are kept (LoadFolder skips their names), so pointers that the
  // game holds into it stay good.
  AudioLibrary::LoadFolder("sound");
}

void AudioService::SceneLoaded(Scene&) {
  // Before the scene's entities wake, so play_on_awake finds its clips.
  LoadSounds();
}

void AudioService::BeginFrame() {
  AudioBackend::Current().Update(Time::UnscaledDelta());
}

void AudioService::EndFrame() {
  for (AudioSource* s : sources_) s->Sync();
}

void AudioService::SetPaused(bool paused) {
  AudioBackend::Current().PauseAll(paused);
}

bool AudioService::Paused() {
  return AudioBackend::Current().Paused();
}

void AudioService::Register(AudioSource* source) {
  if (source->service_slot_ >= 0) return;
  source->service_slot_ = int(sources_.size());
  sources_.push_back(source);
}

void AudioService::Unregister(AudioSource* source) {
  const int slot = source->service_slot_;
  source->service_slot_ = -1;
  if (slot < 0 || size_t(slot) >= sources_.size() || sources_[size_t(slot)] != source) return;
  // Order does not matter here: move the last one into the gap.
  sources_[size_t(slot)] = sources_.back();
  sources_[size_t(slot)]->service_slot_ = slot;
  sources_.pop_back();
}

}  // namespace wk
