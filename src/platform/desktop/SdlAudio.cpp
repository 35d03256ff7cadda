#include "platform/desktop/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace wk {
namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kChunkFrames = 2048;
constexpr int kFirstChannels = 16;
// Quarter semitones: close enough that a pitch following the walking speed sounds smooth, coarse
// enough that the cache of resampled copies stays small.
constexpr double kStepsPerOctave = 48.0;

int PitchStep(float pitch) {
  return int(std::lround(std::log2(double(pitch)) * kStepsPerOctave));
}
double StepPitch(int step) {
  return std::exp2(double(step) / kStepsPerOctave);
}

}  // namespace

SdlAudio::Pcm::~Pcm() {
  if (chunk) Mix_FreeChunk(chunk);
}

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("No sound device (") + SDL_GetError() + "); the game plays silently");
    return;
  }
  if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, kDeviceChannels, kChunkFrames) != 0) {
    Log::Info(std::string("No sound device (") + Mix_GetError() + "); the game plays silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  // The device may have taken another rate or channel count than asked; clips convert to it.
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || rate <= 0 || channels <= 0) {
    Log::Info("No usable sound device format; the game plays silently");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  out_rate_ = rate;
  out_channels_ = channels;
  out_format_ = format;
  out_frame_bytes_ = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  channel_voice_.assign(size_t(Mix_AllocateChannels(kFirstChannels)), 0);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  ReleaseClips();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SdlAudio::Pcm* SdlAudio::Converted(const AudioClip& clip, int pitch_step) {
  auto key = std::make_pair(&clip, pitch_step);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second.get();

  // Playing faster is the same as pretending the clip was recorded at a higher rate and
  // resampling it to the device's rate.
  const int source_rate =
      std::max(1, int(std::lround(double(clip.sample_rate) * StepPitch(pitch_step))));
  auto pcm = std::make_unique<Pcm>();
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(clip.channels), source_rate,
                                               out_format_, Uint8(out_channels_), out_rate_);
  if (stream) {
    const int bytes = int(clip.samples.size() * sizeof(int16_t));
    if (SDL_AudioStreamPut(stream, clip.samples.data(), bytes) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
      const int available = SDL_AudioStreamAvailable(stream);
      pcm->bytes.resize(size_t(std::max(0, available)));
      const int got = SDL_AudioStreamGet(stream, pcm->bytes.data(), available);
      pcm->bytes.resize(size_t(std::max(0, got)) / size_t(out_frame_bytes_) *
                        size_t(out_frame_bytes_));
    }
    SDL_FreeAudioStream(stream);
  }
  if (!pcm->bytes.empty()) {
    pcm->chunk = Mix_QuickLoad_RAW(pcm->bytes.data(), Uint32(pcm->bytes.size()));
  }
  if (!pcm->chunk) {
    Log::Error("Sound '" + clip.name +
               "' could not be converted for the sound device: " + SDL_GetError());
  }
  // Cached even when it failed, so a broken clip logs once rather than on every play.
  return cache_.emplace(key, std::move(pcm)).first->second.get();
}

int SdlAudio::FreeChannel() {
  for (size_t ch = 0; ch < channel_voice_.size(); ++ch) {
    const int owner = channel_voice_[ch];
    if (owner == 0) return int(ch);
    auto it = voices_.find(owner);
    if (it == voices_.end()) return int(ch);
    if (Finished(it->second)) {
      voices_.erase(it);
      channel_voice_[ch] = 0;
      return int(ch);
    }
  }
  const size_t first_new = channel_voice_.size();
  const int count = Mix_AllocateChannels(int(first_new * 2));
  channel_voice_.resize(size_t(std::max(count, 0)), 0);
  return channel_voice_.size() > first_new ? int(first_new) : -1;
}

bool SdlAudio::Start(int id, Voice& v) {
  const Pcm* pcm = Converted(*v.clip, v.pitch_step);
  if (!pcm->chunk) return false;
  Mix_Chunk* chunk = pcm->chunk;
  const size_t frames = pcm->bytes.size() / size_t(out_frame_bytes_);
  const size_t skip = std::min(
      frames - 1, size_t(std::max(0.0, std::floor(v.position / v.length * double(frames)))));
  v.own.reset();
  if (skip > 0) {
    const size_t offset = skip * size_t(out_frame_bytes_);
    v.own = std::make_unique<Pcm>();
    if (v.loop) {
      // A loop entered mid-way is the same loop rotated, which keeps it seamless.
      v.own->bytes.resize(pcm->bytes.size());
      std::memcpy(v.own->bytes.data(), pcm->bytes.data() + offset, pcm->bytes.size() - offset);
      std::memcpy(v.own->bytes.data() + (pcm->bytes.size() - offset), pcm->bytes.data(), offset);
      v.own->chunk = Mix_QuickLoad_RAW(v.own->bytes.data(), Uint32(v.own->bytes.size()));
    } else {
      // The tail of the cached copy; nothing to copy.
      v.own->chunk = Mix_QuickLoad_RAW(const_cast<Uint8*>(pcm->bytes.data()) + offset,
                                       Uint32(pcm->bytes.size() - offset));
    }
    if (!v.own->chunk) return false;
    chunk = v.own->chunk;
  }
  const int ch = FreeChannel();
  if (ch < 0) return false;
  v.channel = ch;
  ApplyVolume(v);
  if (Mix_PlayChannel(ch, chunk, v.loop ? -1 : 0) < 0) {
    v.channel = -1;
    return false;
  }
  channel_voice_[size_t(ch)] = id;
  return true;
}

void SdlAudio::Halt(Voice& v) {
  if (v.channel >= 0) {
    Mix_HaltChannel(v.channel);
    channel_voice_[size_t(v.channel)] = 0;
    v.channel = -1;
  }
  v.own.reset();
}

void SdlAudio::ApplyVolume(const Voice& v) {
  if (v.channel < 0) return;
  Mix_Volume(v.channel, int(std::lround(MIX_MAX_VOLUME * v.volume * listener_volume_)));
}

bool SdlAudio::Finished(const Voice& v) const {
  // A voice without a channel is waiting to start or restart, not finished.
  return v.channel >= 0 && !Mix_Playing(v.channel);
}

int SdlAudio::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
  if (!open_) return fallback_.Play(clip, volume, pitch, loop);
  if (!(clip.Length() > 0.0f)) return 0;
  const int id = next_id_++;
  Voice v;
  v.clip = &clip;
  v.volume = ClampVolume(volume);
  v.pitch = ClampPitch(pitch);
  v.pitch_step = PitchStep(v.pitch);
  v.loop = loop;
  v.length = clip.Length();
  if (!paused_ && !Start(id, v)) return 0;
  voices_.emplace(id, std::move(v));
  return id;
}

void SdlAudio::Stop(int voice) {
  if (!open_) return fallback_.Stop(voice);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Halt(it->second);
  voices_.erase(it);
}

void SdlAudio::StopAll() {
  if (!open_) return fallback_.StopAll();
  for (auto& [id, v] : voices_) Halt(v);
  voices_.clear();
}

void SdlAudio::SetVolume(int voice, float volume) {
  if (!open_) return fallback_.SetVolume(voice, volume);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = ClampVolume(volume);
  ApplyVolume(it->second);
}

void SdlAudio::SetPitch(int voice, float pitch) {
  if (!open_) return fallback_.SetPitch(voice, pitch);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  v.pitch = ClampPitch(pitch);
  const int step = PitchStep(v.pitch);
  if (step == v.pitch_step) return;
  v.pitch_step = step;
  if (v.channel < 0) return;  // waiting; starts on the new copy
  if (Finished(v)) return;    // Update reaps it
  Halt(v);
  if (!paused_ && !Start(voice, v)) voices_.erase(it);
}

bool SdlAudio::IsPlaying(int voice) const {
  if (!open_) return fallback_.IsPlaying(voice);
  auto it = voices_.find(voice);
  return it != voices_.end() && !Finished(it->second);
}

void SdlAudio::SetListenerVolume(float volume) {
  if (!open_) return fallback_.SetListenerVolume(volume);
  listener_volume_ = ClampVolume(volume);
  for (const auto& [id, v] : voices_) ApplyVolume(v);
}

float SdlAudio::ListenerVolume() const {
  return open_ ? listener_volume_ : fallback_.ListenerVolume();
}

void SdlAudio::PauseAll(bool paused) {
  if (!open_) return fallback_.PauseAll(paused);
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    Mix_Pause(-1);
    return;
  }
  Mix_Resume(-1);
  // Voices started or re-pitched while paused begin now.
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (it->second.channel < 0 && !Start(it->first, it->second)) {
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SdlAudio::Paused() const {
  return open_ ? paused_ : fallback_.Paused();
}

void SdlAudio::Update(float unscaled_dt) {
  if (!open_) return fallback_.Update(unscaled_dt);
  if (paused_) return;
  const double dt = unscaled_dt > 0.0f ? double(unscaled_dt) : 0.0;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    if (Finished(v)) {
      Halt(v);
      it = voices_.erase(it);
      continue;
    }
    // Only an estimate of where the mixer is (it runs a buffer ahead), used to restart a voice
    // near the same place after a pitch change.
    v.position += dt * StepPitch(v.pitch_step);
    if (v.position >= v.length) {
      v.position = v.loop ? std::fmod(v.position, v.length) : v.length;
    }
    ++it;
  }
}

void SdlAudio::ReleaseClips() {
  if (!open_) return fallback_.ReleaseClips();
  StopAll();
  Mix_HaltChannel(-1);
  cache_.clear();
}

}  // namespace wk
