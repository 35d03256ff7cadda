/*
 * Turns the fields of a source into voices on the current backend: one for the clip and a list of
 * one-shots that sound beside it. Play and PlayOneShot start voices at the volume VoiceVolume
 * gives and keep their numbers, where 0 means no voice. The applied_ members and playing_clip_
 * hold what Play or Sync last took from the fields; Sync compares them with the fields and passes
 * on what differs. OnDisable stops the voices and takes the source off the service's list.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace wk {
namespace {

// Null when no World is current, so callers test the result before using it.
AudioService* CurrentService() {
  World* w = World::TryCurrent();
  return w ? w->GetService<AudioService>() : nullptr;
}

}  // namespace

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop)
      .Field("play_on_awake", &AudioSource::play_on_awake)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

void AudioSource::OnEnable() {
  if (AudioService* s = CurrentService()) s->Register(this);
  // The flag is set before the attempt, so a clip that cannot be found is not tried again on the
  // next enable.
  if (play_on_awake && !played_on_awake_) {
    played_on_awake_ = true;
    Play();
  }
}

void AudioSource::OnDisable() {
  StopVoices();
  if (AudioService* s = CurrentService()) s->Unregister(this);
}

const AudioClip* AudioSource::Resolve(const AudioClipName& name) {
  // An empty name means no clip was chosen: silence without an error.
  if (name.empty()) return nullptr;
  const AudioClip* found = name.Find();
  if (!found) {
    // Made by code before any scene loaded: the folder may not be in the library yet.
    if (AudioService* s = CurrentService()) {
      s->LoadSounds();
      found = name.Find();
    }
  }
  // Comparing with the last name reported keeps a source that retries the same missing clip from
  // filling the log.
  if (!found && logged_missing_ != name.str()) {
    logged_missing_ = name.str();
    Log::Error("AudioSource on \"" + entity().Path() + "\": no sound clip named \"" + name.str() +
               "\"");
  }
  return found;
}

// Mute overrides the product: volume 0.5 and scale 0.5 give 0.25, or 0 while muted.
float AudioSource::VoiceVolume(float scale) const {
  return mute ? 0.0f : volume * scale;
}

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    // The flag is shared with PlayOneShot and never cleared, so a source logs this once in its
    // life.
    if (!logged_off_) {
      logged_off_ = true;
      Log::Error("AudioSource on \"" + entity().Path() + "\" is switched off; Play ignored");
    }
    return;
  }
  AudioBackend& backend = AudioBackend::Current();
  if (voice_) backend.Stop(voice_);
  voice_ = 0;
  // Recorded before the lookup, so the name is kept even when no clip is found; voice_ is then 0
  // and Sync does not retry.
  playing_clip_ = clip.str();
  applied_volume_ = volume;
  applied_pitch_ = pitch;
  applied_mute_ = mute;
  const AudioClip* c = Resolve(clip);
  if (!c) return;
  voice_ = backend.Play(*c, VoiceVolume(1.0f), pitch, loop);
}

void AudioSource::StopVoices() {
  AudioBackend& backend = AudioBackend::Current();
  if (voice_) backend.Stop(voice_);
  voice_ = 0;
  for (const OneShot& o : one_shots_) backend.Stop(o.voice);
  one_shots_.clear();
}

void AudioSource::Stop() {
  StopVoices();
}

bool AudioSource::isPlaying() const {
  const AudioBackend& backend = AudioBackend::Current();
  // A nonzero voice_ may belong to a sound that has ended since the last Sync, so the backend is
  // asked.
  if (voice_ && backend.IsPlaying(voice_)) return true;
  for (const OneShot& o : one_shots_)
    if (backend.IsPlaying(o.voice)) return true;
  return false;
}

void AudioSource::PlayOneShot(const AudioClip& one_shot, float volume_scale) {
  if (!IsActiveAndEnabled()) {
    if (!logged_off_) {
      logged_off_ = true;
      Log::Error("AudioSource on \"" + entity().Path() + "\" is switched off; PlayOneShot ignored");
    }
    return;
  }
  AudioBackend& backend = AudioBackend::Current();
  // Forget the ones that ended, so a source fired every few frames keeps a short list.
  std::erase_if(one_shots_, [&](const OneShot& o) { return !backend.IsPlaying(o.voice); });
  const int v = backend.Play(one_shot, VoiceVolume(volume_scale), pitch, false);
  // A 0 from the backend means nothing started. The scale is kept because Sync needs it to work
  // out the volume again.
  if (v) one_shots_.push_back({v, volume_scale});
}

void AudioSource::PlayOneShot(std::string_view clip_name, float volume_scale) {
  if (const AudioClip* c = Resolve(AudioClipName(clip_name))) PlayOneShot(*c, volume_scale);
}

void AudioSource::set_clip(AudioClipName name) {
  clip = std::move(name);
  // Setting the name already playing leaves the voice running, and a source whose clip has ended
  // stays quiet until Play.
  if (voice_ && playing_clip_ != clip.str() && AudioBackend::Current().IsPlaying(voice_)) Play();
}

void AudioSource::set_volume(float value) {
  volume = value;
  Sync();
}

void AudioSource::set_pitch(float value) {
  pitch = value;
  Sync();
}

void AudioSource::set_mute(bool value) {
  mute = value;
  Sync();
}

void AudioSource::Sync() {
  AudioBackend& backend = AudioBackend::Current();
  // Ended voices go first: otherwise a new clip name on a source that has finished would start it
  // playing below.
  if (voice_ && !backend.IsPlaying(voice_)) voice_ = 0;
  if (!one_shots_.empty())
    std::erase_if(one_shots_, [&](const OneShot& o) { return !backend.IsPlaying(o.voice); });
  if (voice_ && playing_clip_ != clip.str()) {
    Play();  // a clip written straight into the field while playing
    return;
  }
  // Volume and mute are tested together because both feed VoiceVolume; unmuting sends the current
  // volume again.
  const bool volume_changed = volume != applied_volume_ || mute != applied_mute_;
  const bool pitch_changed = pitch != applied_pitch_;
  if (!volume_changed && !pitch_changed) return;
  applied_volume_ = volume;
  applied_mute_ = mute;
  applied_pitch_ = pitch;
  if (voice_) {
    if (volume_changed) backend.SetVolume(voice_, VoiceVolume(1.0f));
    if (pitch_changed) backend.SetPitch(voice_, pitch);
  }
  for (const OneShot& o : one_shots_) {
    if (volume_changed) backend.SetVolume(o.voice, VoiceVolume(o.scale));
    if (pitch_changed) backend.SetPitch(o.voice, pitch);
  }
}

float AudioListener::volume() {
  return AudioBackend::Current().ListenerVolume();
}

void AudioListener::set_volume(float value) {
  AudioBackend::Current().SetListenerVolume(value);
}

}  // namespace wk
