/*
 * Checks the silent backend, which counts down the playing time of voices without any sound
 * device. Play returns an id, Update moves time forward, and IsPlaying tells whether that voice
 * still has time left. The helpers step time in kStep, so expected durations are compared with a
 * tolerance of two steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/AudioBackend.h"

namespace wk {
namespace {

constexpr float kStep = 0.01f;

// A one-second clip at 1 kHz keeps the arithmetic obvious.
AudioClip Second() {
  return AudioClip{"second", 1000, 1, std::vector<int16_t>(1000, 0)};
}

// Seconds of Update until the voice stops, at 0.01 s per frame; -1 if it outlives `limit`.
float PlayTime(SilentAudio& audio, int voice, float limit = 60.0f) {
  float t = 0;
  while (audio.IsPlaying(voice)) {
    // Without this limit a voice that does not end, such as a loop, would hang the test.
    if (t > limit) return -1;
    audio.Update(kStep);
    t += kStep;
  }
  return t;
}

void Advance(AudioBackend& audio, float seconds) {
  // Stopping half a step early absorbs the rounding error that builds up in t. For 0.5 s the bound
  // is 0.495, which gives 50 steps and not a possible 51st.
  for (float t = 0; t < seconds - kStep / 2; t += kStep) audio.Update(kStep);
}

TEST(SilentAudio, AVoicePlaysForItsClipsLength) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int voice = audio.Play(clip, 1, 1, false);
  EXPECT_GT(voice, 0);
  EXPECT_TRUE(audio.IsPlaying(voice));
  Advance(audio, 0.95f);
  EXPECT_TRUE(audio.IsPlaying(voice));
  Advance(audio, 0.1f);
  EXPECT_FALSE(audio.IsPlaying(voice));
}

struct PitchCase {
  float pitch;
  float seconds;
};

class SilentPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SilentPitch, PlaysForLengthDividedByClampedPitch) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int voice = audio.Play(clip, 1, GetParam().pitch, false);
  EXPECT_NEAR(PlayTime(audio, voice), GetParam().seconds, 0.02f);
}

// Pitch is first clamped to kMinPitch..kMaxPitch, so 100 plays at the maximum, while 0 and -2 play
// at the minimum and still come to an end. NaN counts as normal pitch and gives the full second.
INSTANTIATE_TEST_SUITE_P(Pitches, SilentPitch,
                         ::testing::Values(PitchCase{1.0f, 1.0f}, PitchCase{2.0f, 0.5f},
                                           PitchCase{0.5f, 2.0f}, PitchCase{0.75f, 1.0f / 0.75f},
                                           PitchCase{100.0f, 1.0f / AudioBackend::kMaxPitch},
                                           PitchCase{0.0f, 1.0f / AudioBackend::kMinPitch},
                                           PitchCase{-2.0f, 1.0f / AudioBackend::kMinPitch},
                                           PitchCase{std::numeric_limits<float>::quiet_NaN(),
                                                     1.0f}));

TEST(SilentAudio, APitchChangeMidwayOnlyChangesWhatIsLeft) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int voice = audio.Play(clip, 1, 1, false);
  Advance(audio, 0.5f);
  audio.SetPitch(voice, 2);
  EXPECT_FLOAT_EQ(audio.VoicePitch(voice), 2);
  // Half a second of the clip is left, and at pitch 2 it takes 0.25 s.
  EXPECT_NEAR(PlayTime(audio, voice), 0.25f, 0.02f);
}

TEST(SilentAudio, ALoopPlaysUntilStopped) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int loop = audio.Play(clip, 1, 3, true);
  const int once = audio.Play(clip, 1, 1, false);
  Advance(audio, 10);
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_FALSE(audio.IsPlaying(once));
  audio.Stop(loop);
  EXPECT_FALSE(audio.IsPlaying(loop));
  audio.Stop(loop);  // stopping twice, or a voice that never was, is harmless
  audio.Stop(12345);
  EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST(SilentAudio, StopAllEndsEveryVoice) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int a = audio.Play(clip, 1, 1, true);
  const int b = audio.Play(clip, 1, 1, false);
  audio.StopAll();
  EXPECT_FALSE(audio.IsPlaying(a));
  EXPECT_FALSE(audio.IsPlaying(b));
}

// The early voice has 0.5 s behind it when the pause begins, and the 5 s that follow count for
// neither voice. After 0.55 s more it has passed its one second, while the late voice has 0.45 s
// left.
TEST(SilentAudio, TimeStandsStillWhilePausedAndVoicesStartedThenWait) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int early = audio.Play(clip, 1, 1, false);
  Advance(audio, 0.5f);
  audio.PauseAll(true);
  EXPECT_TRUE(audio.Paused());
  const int late = audio.Play(clip, 1, 1, false);
  Advance(audio, 5);
  EXPECT_TRUE(audio.IsPlaying(early));
  EXPECT_TRUE(audio.IsPlaying(late));
  audio.PauseAll(false);
  Advance(audio, 0.55f);
  EXPECT_FALSE(audio.IsPlaying(early));
  EXPECT_TRUE(audio.IsPlaying(late));
  EXPECT_NEAR(PlayTime(audio, late), 0.45f, 0.02f);
}

// A caller may keep the id of a voice that has ended. If ids were used again, that old id would
// suddenly refer to someone else's sound.
TEST(SilentAudio, IdsArePositiveAndNeverReused) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int a = audio.Play(clip, 1, 1, false);
  audio.Stop(a);
  const int b = audio.Play(clip, 1, 1, false);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_FALSE(audio.IsPlaying(a));
  EXPECT_FALSE(audio.IsPlaying(0));
  EXPECT_FALSE(audio.IsPlaying(-1));
}

// Play returns 0 when no voice was started, an id that IsPlaying reports as not playing. A looped
// clip of no length would have no end to count down to.
TEST(SilentAudio, AnEmptyClipDoesNotPlayEvenLooped) {
  SilentAudio audio;
  EXPECT_EQ(audio.Play(AudioClip{"none", 1000, 1, {}}, 1, 1, true), 0);
  EXPECT_EQ(audio.Play(AudioClip{"norate", 0, 1, {1, 2}}, 1, 1, true), 0);
  EXPECT_EQ(audio.PlayingCount(), 0);
}

// Neither a negative step nor NaN may touch the time left, so the voice still lasts its full
// second.
TEST(SilentAudio, BadFrameTimesAreIgnored) {
  SilentAudio audio;
  const AudioClip clip = Second();
  const int voice = audio.Play(clip, 1, 1, false);
  audio.Update(-5);
  audio.Update(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(PlayTime(audio, voice), 1.0f, 0.02f);
}

TEST(SilentAudio, VolumesAreClampedToZeroToOne) {
  SilentAudio audio;
  EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Pairs of input and expected volume. NaN becomes 0 here, unlike a NaN pitch, which becomes 1.
  const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-1, 0}, {2, 1}, {nan, 0}, {0, 0}};
  const AudioClip clip = Second();
  const int voice = audio.Play(clip, 0.5f, 1, true);
  EXPECT_FLOAT_EQ(audio.VoiceVolume(voice), 0.5f);
  for (auto [in, out] : cases) {
    audio.SetListenerVolume(in);
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), out) << in;
    audio.SetVolume(voice, in);
    EXPECT_FLOAT_EQ(audio.VoiceVolume(voice), out) << in;
  }
  // A silent listener does not stop the clock: the game may ask whether a sound still plays.
  EXPECT_TRUE(audio.IsPlaying(voice));
}

TEST(AudioBackend, CurrentIsSilentUntilAnotherIsInstalled) {
  // Undoes whatever backend an earlier test may have left installed.
  AudioBackend::Install(nullptr);
  EXPECT_NE(dynamic_cast<SilentAudio*>(&AudioBackend::Current()), nullptr);
  auto mine = std::make_unique<SilentAudio>();
  AudioBackend* raw = mine.get();
  AudioBackend::Install(std::move(mine));
  EXPECT_EQ(&AudioBackend::Current(), raw);
  AudioBackend::Install(nullptr);
  // The pointer is compared but not followed, since Install has taken its backend out of use.
  EXPECT_NE(&AudioBackend::Current(), raw);
  EXPECT_NE(dynamic_cast<SilentAudio*>(&AudioBackend::Current()), nullptr);
}

}  // namespace
}  // namespace wk
