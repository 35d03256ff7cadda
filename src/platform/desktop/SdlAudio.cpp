#include "platform/desktop/SdlAudio.h"

#include <SDL.h>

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

// The device's thread reads the mixer under this lock: every change is made holding it.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("No sound device (") + SDL_GetError() + "); the game plays silently");
    return;
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = kDeviceChannels;
  want.samples = kChunkFrames;
  want.callback = &SdlAudio::Fill;
  want.userdata = this;
  // The device may take another rate or channel count than asked (clips convert to it); the
  // samples stay 16-bit, SDL converts them if the device wants others.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0 || have.freq <= 0 || have.channels <= 0) {
    Log::Info(std::string("No sound device (") + (device_ ? "no usable format" : SDL_GetError()) +
              "); the game plays silently");
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  out_rate_ = have.freq;
  out_channels_ = have.channels;
  // The device starts paused: nothing reads the mixer yet.
  mixer_.SetChannels(kFirstChannels);
  channel_voice_.assign(size_t(kFirstChannels), 0);
  open_ = true;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  ReleaseClips();
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Fill(void* self, uint8_t* stream, int bytes) {
  // SDL holds the device's lock around this call.
  static_cast<SdlAudio*>(self)->mixer_.Mix(reinterpret_cast<int16_t*>(stream),
                                           size_t(std::max(bytes, 0)) / sizeof(int16_t));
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
                                               AUDIO_S16SYS, Uint8(out_channels_), out_rate_);
  if (stream) {
    const int bytes = int(clip.samples.size() * sizeof(int16_t));
    if (SDL_AudioStreamPut(stream, clip.samples.data(), bytes) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
      const int available = std::max(0, SDL_AudioStreamAvailable(stream));
      pcm->samples.resize(size_t(available) / sizeof(int16_t));
      const int got = SDL_AudioStreamGet(stream, pcm->samples.data(), available);
      const size_t whole = size_t(std::max(0, got)) / sizeof(int16_t) / size_t(out_channels_);
      pcm->samples.resize(whole * size_t(out_channels_));
    }
    SDL_FreeAudioStream(stream);
  }
  if (!pcm->samples.empty()) {
    pcm->data = pcm->samples.data();
    pcm->count = pcm->samples.size();
  } else {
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
  {
    DeviceLock lock(device_);
    mixer_.SetChannels(int(first_new * 2));
  }
  channel_voice_.resize(first_new * 2, 0);
  return int(first_new);
}

bool SdlAudio::Start(int id, Voice& v) {
  const Pcm* pcm = Converted(*v.clip, v.pitch_step);
  if (!pcm->data) return false;
  const int16_t* data = pcm->data;
  size_t count = pcm->count;
  const size_t width = size_t(out_channels_);
  const size_t frames = count / width;
  const size_t skip = std::min(
      frames - 1, size_t(std::max(0.0, std::floor(v.position / v.length * double(frames)))));
  v.own.reset();
  if (skip > 0) {
    const size_t offset = skip * width;
    v.own = std::make_unique<Pcm>();
    if (v.loop) {
      // A loop entered mid-way is the same loop rotated, which keeps it seamless.
      v.own->samples.resize(count);
      std::rotate_copy(data, data + offset, data + count, v.own->samples.begin());
      v.own->data = v.own->samples.data();
      v.own->count = count;
    } else {
      // The tail of the cached copy; nothing to copy.
      v.own->data = data + offset;
      v.own->count = count - offset;
    }
    data = v.own->data;
    count = v.own->count;
  }
  const int ch = FreeChannel();
  if (ch < 0) return false;
  v.channel = ch;
  {
    DeviceLock lock(device_);
    mixer_.SetVolume(ch, Volume(v));
    mixer_.Play(ch, data, count, v.loop);
  }
  channel_voice_[size_t(ch)] = id;
  return true;
}

void SdlAudio::Halt(Voice& v) {
  if (v.channel >= 0) {
    {
      DeviceLock lock(device_);
      mixer_.Halt(v.channel);
    }
    channel_voice_[size_t(v.channel)] = 0;
    v.channel = -1;
  }
  v.own.reset();
}

int SdlAudio::Volume(const Voice& v) const {
  return int(std::lround(ChannelMixer::kMaxVolume * v.volume * listener_volume_));
}

void SdlAudio::ApplyVolume(const Voice& v) {
  if (v.channel < 0) return;
  DeviceLock lock(device_);
  mixer_.SetVolume(v.channel, Volume(v));
}

bool SdlAudio::Finished(const Voice& v) const {
  // A voice without a channel is waiting to start or restart, not finished.
  if (v.channel < 0) return false;
  DeviceLock lock(device_);
  return !mixer_.Playing(v.channel);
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
  // A paused device plays silence and leaves every channel where it was.
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  if (paused) return;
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
  {
    DeviceLock lock(device_);
    mixer_.HaltAll();
  }
  cache_.clear();
}

}  // namespace wk
