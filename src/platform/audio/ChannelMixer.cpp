/*
 * Sums the playing channels into a buffer of 16-bit samples. Play sets a channel's run and rewinds
 * it, and each Mix carries on from the stored position. Calls naming a channel out of range do
 * nothing.
 */
#include "platform/audio/ChannelMixer.h"

#include <algorithm>
#include <cstring>

namespace wk {

void ChannelMixer::SetChannels(int count) {
  channels_.resize(size_t(std::max(count, 0)));
}

void ChannelMixer::Play(int channel, const int16_t* samples, size_t count, bool loop) {
  if (channel < 0 || channel >= channels()) return;
  Channel& c = channels_[size_t(channel)];
  c.samples = samples;
  // A null pointer counts as an empty run, which leaves the channel stopped. Volume is not reset,
  // so the last SetVolume still holds.
  c.count = samples ? count : 0;
  c.position = 0;
  c.loop = loop;
  c.playing = c.count > 0;
}

void ChannelMixer::Halt(int channel) {
  if (channel < 0 || channel >= channels()) return;
  channels_[size_t(channel)].playing = false;
}

void ChannelMixer::HaltAll() {
  for (Channel& c : channels_) c.playing = false;
}

void ChannelMixer::SetVolume(int channel, int volume) {
  if (channel < 0 || channel >= channels()) return;
  channels_[size_t(channel)].volume = std::clamp(volume, 0, kMaxVolume);
}

bool ChannelMixer::Playing(int channel) const {
  return channel >= 0 && channel < channels() && channels_[size_t(channel)].playing;
}

void ChannelMixer::Mix(int16_t* out, size_t count) {
  std::memset(out, 0, count * sizeof(int16_t));
  for (Channel& c : channels_) {
    size_t done = 0;
    // A looping run shorter than the buffer wraps within one call: 3 samples into 8 are copied as
    // 3, 3 and 2, leaving position 2. Play refuses empty runs, so n is never 0.
    while (c.playing && done < count) {
      const size_t n = std::min(count - done, c.count - c.position);
      const int16_t* in = c.samples + c.position;
      int16_t* to = out + done;
      for (size_t i = 0; i < n; ++i) {
        const int sum = int(to[i]) + int(in[i]) * c.volume / kMaxVolume;
        // Clamped after each channel: 30000 plus 10000 is held at 32767 before the next is added.
        to[i] = int16_t(std::clamp(sum, -32768, 32767));
      }
      done += n;
      c.position += n;
      if (c.position >= c.count) {
        c.position = 0;
        c.playing = c.loop;
      }
    }
  }
}

}  // namespace wk
