/*
 * Mixes short sample arrays through ChannelMixer and compares the output sample by sample.
 * Channels must first be made with SetChannels; Play then hands a channel a pointer and a length,
 * and successive Mix calls carry on from where the last one ended. The vectors outlive the mixing
 * in every test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/ChannelMixer.h"

namespace wk {
namespace {

std::vector<int16_t> Mixed(ChannelMixer& mixer, size_t count) {
  // The non-zero fill shows that Mix overwrites the buffer: adding to it, or skipping it when
  // nothing plays, would leave 12345 behind.
  std::vector<int16_t> out(count, 12345);  // whatever the device's buffer held before
  mixer.Mix(out.data(), out.size());
  return out;
}

struct SumCase {
  int16_t a, b;
  int volume_a, volume_b;
  int16_t expected;
};

class ChannelMixerSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(ChannelMixerSum, ChannelsAddAtTheirVolumesAndClip) {
  const SumCase& c = GetParam();
  const std::vector<int16_t> a(4, c.a), b(4, c.b);
  ChannelMixer mixer;
  mixer.SetChannels(2);
  mixer.Play(0, a.data(), a.size(), false);
  mixer.Play(1, b.data(), b.size(), false);
  mixer.SetVolume(0, c.volume_a);
  mixer.SetVolume(1, c.volume_b);
  EXPECT_EQ(Mixed(mixer, 4), std::vector<int16_t>(4, c.expected));
}

// Volume 128 is full. 1001 at 64 gives 500.5 and -1001 gives -500.5, both cut toward zero to 500
// and -500. Sums beyond 16 bits stick at 32767 or -32768 and do not wrap. Volume 300 counts as
// 128, and -5 as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelMixerSum,
    ::testing::Values(SumCase{1000, 2000, 128, 128, 3000}, SumCase{1001, 0, 64, 128, 500},
                      SumCase{-1001, 0, 64, 128, -500}, SumCase{30000, 30000, 128, 128, 32767},
                      SumCase{-30000, -30000, 128, 128, -32768}, SumCase{1000, 1000, 0, 300, 1000},
                      SumCase{1000, 1000, -5, 128, 1000}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ChannelMixer, AOneShotEndsInsideTheBufferAndALoopGoesRound) {
  const std::vector<int16_t> once{1, 2, 3}, loop{10, 20};
  ChannelMixer mixer;
  mixer.SetChannels(3);
  mixer.Play(0, once.data(), once.size(), false);
  mixer.Play(1, loop.data(), loop.size(), true);
  // The sums are 1+10, 2+20 and 3+10; then the one-shot is over and the loop goes on alone with
  // 20, 10.
  EXPECT_EQ(Mixed(mixer, 5), (std::vector<int16_t>{11, 22, 13, 20, 10}));
  EXPECT_FALSE(mixer.Playing(0));
  EXPECT_TRUE(mixer.Playing(1));
  EXPECT_FALSE(mixer.Playing(2));
  // The loop goes on where it was.
  EXPECT_EQ(Mixed(mixer, 3), (std::vector<int16_t>{20, 10, 20}));
  mixer.Halt(1);
  EXPECT_EQ(Mixed(mixer, 2), (std::vector<int16_t>{0, 0}));
}

TEST(ChannelMixer, ChannelsCutOffOrOutOfRangeAreIgnoredSafely) {
  const std::vector<int16_t> s{7, 7};
  ChannelMixer mixer;
  mixer.SetChannels(2);
  mixer.Play(1, s.data(), s.size(), true);
  mixer.SetChannels(1);
  EXPECT_FALSE(mixer.Playing(1));
  mixer.Play(5, s.data(), s.size(), false);
  mixer.Play(-1, s.data(), s.size(), false);
  // A null pointer must be refused even though the length claims ten samples.
  mixer.Play(0, nullptr, 10, false);
  mixer.SetVolume(7, 10);
  mixer.Halt(-3);
  EXPECT_FALSE(mixer.Playing(0));
  EXPECT_EQ(Mixed(mixer, 2), (std::vector<int16_t>{0, 0}));
  // Grown again, the channel starts empty.
  mixer.SetChannels(2);
  EXPECT_FALSE(mixer.Playing(1));
}

}  // namespace
}  // namespace wk
