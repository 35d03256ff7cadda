#pragma once
// The desktop's channels of sound, mixed into the device's buffer: each channel plays one run of
// 16-bit samples (interleaved in the device's layout) once or looping, at a volume of 0..128, and
// the channels are summed with clipping, the way SDL's own mixing does it. The samples are not
// owned: a channel must be halted before its samples go.
//
// Not thread-safe: the sound device calls Mix on its own thread, so every call is made under the
// device's lock.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wk {

class ChannelMixer {
 public:
  static constexpr int kMaxVolume = 128;

  int channels() const { return int(channels_.size()); }
  // Grows or shrinks to `count` channels (those cut off stop).
  void SetChannels(int count);
  // Starts `count` samples on `channel` from their first one, replacing what it played.
  void Play(int channel, const int16_t* samples, size_t count, bool loop);
  void Halt(int channel);
  void HaltAll();
  // 0..kMaxVolume, clamped.
  void SetVolume(int channel, int volume);
  bool Playing(int channel) const;
  // Fills `out` with the sum of every playing channel (silence when none), and moves them on;
  // a channel that reaches its end stops there, or starts again when it loops.
  void Mix(int16_t* out, size_t count);

 private:
  struct Channel {
    const int16_t* samples = nullptr;
    size_t count = 0;
    size_t position = 0;
    int volume = kMaxVolume;
    bool loop = false;
    bool playing = false;
  };
  std::vector<Channel> channels_;
};

}  // namespace wk
