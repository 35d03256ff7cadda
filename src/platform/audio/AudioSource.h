#pragma once
// Audio sources and the listener, as scenes and game code know them ("AudioSource",
// "AudioListener"). A source plays clips of the AudioLibrary (named by file, "event", "BtnDown")
// on the current AudioBackend; volume, pitch and mute can change while it plays.
//
// - Mute keeps the voice running at volume 0, so unmuting resumes in the middle of the sound.
// - Switching the source or its entity off stops it. play_on_awake starts it the first time it is
//   switched on, never again.
// - Fields written directly (`step_snd->pitch = p`) reach the playing voice at the end of the
//   frame; the set_ methods apply at once. `loop` applies from the next Play.
// - A clip name the library does not have logs one error per source and name, and plays nothing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace wk {

class AudioService;

// The name of a library clip. Scene files hold the name; code may assign a name or a clip the
// library owns (its name is taken), and compare with either.
class AudioClipName {
 public:
  AudioClipName() = default;
  AudioClipName(std::string name) : name_(std::move(name)) {}
  AudioClipName(const char* name) : name_(name ? name : "") {}
  AudioClipName(std::string_view name) : name_(name) {}
  AudioClipName(const AudioClip* clip) : name_(clip ? clip->name : std::string()) {}

  const std::string& str() const { return name_; }
  operator const std::string&() const { return name_; }
  bool empty() const { return name_.empty(); }
  // Null when the library holds no clip of this name.
  const AudioClip* Find() const { return AudioLibrary::Find(name_); }

  friend bool operator==(const AudioClipName& a, const AudioClipName& b) {
    return a.name_ == b.name_;
  }

 private:
  std::string name_;
};

template <>
struct Codec<AudioClipName> {
  static constexpr FieldKind kKind = FieldKind::String;
  static void Read(AudioClipName& v, const Json& j, LoadContext& ctx) {
    std::string s;
    Codec<std::string>::Read(s, j, ctx);
    v = AudioClipName(std::move(s));
  }
  static Json Write(const AudioClipName& v, SaveContext&) { return v.str(); }
  static void Remap(AudioClipName&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return Codec<std::string>::Sample(seed, variant); }
};

class AudioSource : public Component {
 public:
  AudioClipName clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool mute = false;
  bool loop = false;
  bool play_on_awake = false;

  static void Describe(TypeBuilder<AudioSource>& t);

  void OnEnable() override;
  void OnDisable() override;

  // Starts `clip` from the beginning (a sound already playing is cut off). Ignored, with one
  // logged error, while the source is switched off.
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // The clip, or a one-shot, is playing (a muted one counts).
  bool isPlaying() const;
  bool is_playing() const { return isPlaying(); }

  // An extra voice at volume × volume_scale that does not cut what the source plays; it follows
  // the source's mute, volume and pitch. The clip must outlive the voice (library clips do).
  void PlayOneShot(const AudioClip& one_shot, float volume_scale = 1.0f);
  void PlayOneShot(std::string_view clip_name, float volume_scale = 1.0f);

  // A source that is playing switches to the new clip at once, from its start.
  void set_clip(AudioClipName name);
  void set_volume(float value);
  void set_pitch(float value);
  void set_mute(bool value);
  void set_loop(bool value) { loop = value; }

  // The backend voice of the clip (0 when none), for tests and tools.
  int voice() const { return voice_; }

 private:
  friend class AudioService;

  struct OneShot {
    int voice = 0;
    float scale = 1.0f;
  };

  const AudioClip* Resolve(const AudioClipName& name);
  float VoiceVolume(float scale) const;
  // Brings the playing voices up to the fields (the service calls it once a frame).
  void Sync();
  void StopVoices();

  int voice_ = 0;
  std::vector<OneShot> one_shots_;
  std::string playing_clip_;  // the clip voice_ plays
  float applied_volume_ = 1.0f;
  float applied_pitch_ = 1.0f;
  bool applied_mute_ = false;
  bool played_on_awake_ = false;
  bool logged_off_ = false;
  std::string logged_missing_;  // the last unknown clip name reported
  int service_slot_ = -1;
};

// The ears of the scene. There is one listener volume for the whole game (ads mute everything
// through it); the component itself only marks where the listener is.
class AudioListener : public Component {
 public:
  static void Describe(TypeBuilder<AudioListener>&) {}
  static float volume();
  static void set_volume(float value);
};

}  // namespace wk
