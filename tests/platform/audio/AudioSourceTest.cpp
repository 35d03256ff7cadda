/*
 * Drives audio sources in a small test world and reads the result from the silent backend, which
 * keeps time for voices without making sound. A test loads a scene with a source, plays it, steps
 * the world in frames of kDt and then compares the source's own state with the backend's voices.
 * Clip library, backend, listener volume and time scale are shared by the whole process, so the
 * fixture or the test has to put back what it changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "support/TestWorld.h"

namespace {

using wk::AudioSource;

// Clips of exact lengths, so the silent backend's clock can be read in whole frames of 0.25 s.
wk::AudioClip Tone(std::string name, int frames) {
  wk::AudioClip c;
  c.name = std::move(name);
  c.sample_rate = 1000;
  c.channels = 1;
  c.samples.assign(size_t(frames), 1000);
  return c;
}

// A quarter second is exact in binary, so steps add up without rounding and a 1 s clip ends on the
// fourth frame.
constexpr float kDt = 0.25f;

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installing null brings back the silent backend, which the cast in Silent() relies on.
    wk::AudioBackend::Install(nullptr);
    wk::AudioLibrary::Add(Tone("animcomp_1s", 1000));
    wk::AudioLibrary::Add(Tone("animcomp_half", 500));
    tw_ = std::make_unique<TestWorld>();
  }
  void TearDown() override {
    // The world goes first, so its sources are torn down while the backend holding their voices is
    // still installed.
    tw_.reset();
    wk::AudioBackend::Install(nullptr);
  }

  static wk::SilentAudio& Silent() {
    return static_cast<wk::SilentAudio&>(wk::AudioBackend::Current());
  }
  // A scene with one "Speaker" holding a source of the 1 s clip, plus `extra` fields on it.
  AudioSource* LoadSpeaker(const wk::Json& extra = wk::Json::object()) {
    wk::Json source = {{"type", "AudioSource"}, {"clip", "animcomp_1s"}};
    // update overwrites equal keys, so a test can replace the default clip as well as add fields.
    source.update(extra);
    tw_->Load(wk::Json{{"entities", {{{"name", "Speaker"}, {"components", {source}}}}}}.dump());
    return tw_->Find("Speaker")->GetComponent<AudioSource>();
  }

  std::unique_ptr<TestWorld> tw_;
};

// The clip ends on the frame that reaches its length, so the count is one less than length / pitch
// / kDt. At pitch 2 the 1 s clip lasts 0.5 s, or two frames, and is still heard after one. At
// pitch 0.5 it lasts eight frames and is heard after seven.
struct PitchCase {
  float pitch;
  int frames_playing;  // whole frames of kDt the clip is still heard after
};

class AudioPitchTest : public AudioSourceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(AudioPitchTest, PlaysForTheClipLengthOverItsPitch) {
  AudioSource* s = LoadSpeaker({{"pitch", GetParam().pitch}});
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(Silent().VoicePitch(s->voice()), GetParam().pitch);
  tw_->Frames(GetParam().frames_playing, kDt);
  EXPECT_TRUE(s->is_playing());
  tw_->Frames(1, kDt);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, AudioPitchTest,
                         ::testing::Values(PitchCase{1.0f, 3}, PitchCase{2.0f, 1},
                                           PitchCase{0.5f, 7}));

// Twenty frames are 5 s, five times the clip's length. The setter must reach the voice at once,
// while a write to the pitch field is picked up during the next frame, which is why a frame runs
// before the second check.
TEST_F(AudioSourceTest, ALoopPlaysUntilStoppedAndPitchChangesReachTheVoice) {
  AudioSource* s = LoadSpeaker({{"loop", true}});
  s->Play();
  tw_->Frames(20, kDt);
  EXPECT_TRUE(s->isPlaying());
  s->set_pitch(1.5f);
  EXPECT_FLOAT_EQ(Silent().VoicePitch(s->voice()), 1.5f);
  s->pitch = 0.5f;  // footsteps write the field every frame
  tw_->Frames(1, kDt);
  EXPECT_FLOAT_EQ(Silent().VoicePitch(s->voice()), 0.5f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

// The frames add up to 2 + 1 + 1 = 4, exactly the clip's second, so muting has to change the
// volume without holding or restarting the clock.
TEST_F(AudioSourceTest, MuteKeepsPlayingSilently) {
  AudioSource* s = LoadSpeaker();
  s->Play();
  s->set_mute(true);
  EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->voice()), 0.0f);
  tw_->Frames(2, kDt);
  EXPECT_TRUE(s->isPlaying());
  s->set_mute(false);
  EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->voice()), 1.0f);
  s->set_volume(0.5f);
  EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->voice()), 0.5f);
  s->mute = true;  // written straight into the field: applied at the end of the frame
  tw_->Frames(1, kDt);
  EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->voice()), 0.0f);
  EXPECT_TRUE(s->isPlaying());
  tw_->Frames(1, kDt);  // muted or not, the clip ends on time
  EXPECT_FALSE(s->isPlaying());
}

enum class Off { Component, Entity, Destroy };

class AudioSwitchOffTest : public AudioSourceTest, public ::testing::WithParamInterface<Off> {};

// A loop does not end by itself and the half-second shot needs two frames, so a count of 0 after
// one frame can come from nothing but the switch-off. Both the main voice and the one-shot must
// stop.
TEST_P(AudioSwitchOffTest, SwitchingTheSourceOffStopsIt) {
  AudioSource* s = LoadSpeaker({{"loop", true}});
  s->Play();
  s->PlayOneShot("animcomp_half");
  ASSERT_EQ(Silent().PlayingCount(), 2);
  switch (GetParam()) {
    case Off::Component:
      s->set_enabled(false);
      break;
    case Off::Entity:
      s->entity().SetActive(false);
      break;
    case Off::Destroy:
      wk::Destroy(&s->entity());
      break;
  }
  tw_->Frames(1, kDt);
  EXPECT_EQ(Silent().PlayingCount(), 0);
  // After Destroy and a frame the entity is gone, so s must not be used any more.
  if (GetParam() == Off::Destroy) return;
  EXPECT_FALSE(s->isPlaying());
  // Playing a switched-off source is refused with one line, however often it is asked.
  s->Play();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(tw_->log().Errors(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, AudioSwitchOffTest,
                         ::testing::Values(Off::Component, Off::Entity, Off::Destroy));

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheFirstTimeTheSourceIsSwitchedOn) {
  tw_->Load(R"({"entities": [
    {"name": "Now", "components": [{"type": "AudioSource", "clip": "animcomp_1s", "loop": true,
                                    "play_on_awake": true}]},
    {"name": "Later", "active": false,
     "components": [{"type": "AudioSource", "clip": "animcomp_1s", "play_on_awake": true}]}]})");
  AudioSource* now = tw_->Find("Now")->GetComponent<AudioSource>();
  wk::Entity* later = tw_->Find("Later");
  EXPECT_TRUE(now->isPlaying());
  EXPECT_EQ(Silent().PlayingCount(), 1);

  later->SetActive(true);
  EXPECT_TRUE(later->GetComponent<AudioSource>()->isPlaying());

  // Switching on again is not a first time, so the source stays quiet even though play_on_awake is
  // set.
  now->set_enabled(false);
  now->set_enabled(true);
  EXPECT_FALSE(now->isPlaying());
}

// A one-shot makes isPlaying true but leaves voice() at 0, because voice() stands for the main
// clip. The count of 3 is two shots plus that clip. Two frames end the 0.5 s shots, and two more
// end the clip.
TEST_F(AudioSourceTest, OneShotsPlayBesideTheClip) {
  AudioSource* s = LoadSpeaker();
  s->PlayOneShot("animcomp_half", 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->voice(), 0);
  s->Play();
  s->PlayOneShot(*wk::AudioLibrary::Find("animcomp_half"));
  EXPECT_EQ(Silent().PlayingCount(), 3);
  s->set_mute(true);
  EXPECT_EQ(Silent().PlayingCount(), 3);
  tw_->Frames(2, kDt);  // the half-second shots end, the clip goes on
  EXPECT_EQ(Silent().PlayingCount(), 1);
  EXPECT_TRUE(s->isPlaying());
  tw_->Frames(2, kDt);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, AClipIsNamedOrTakenFromTheLibrary) {
  AudioSource* s = LoadSpeaker({{"clip", ""}});
  s->Play();  // no clip: nothing plays, nothing to report
  EXPECT_FALSE(s->isPlaying());

  // The sound player hands over library clips.
  const wk::AudioClip* half = wk::AudioLibrary::Find("animcomp_half");
  s->clip = half;
  EXPECT_TRUE(s->clip == half);
  EXPECT_EQ(s->clip.str(), "animcomp_half");
  s->Play();
  tw_->Frames(1, kDt);
  EXPECT_TRUE(s->isPlaying());

  // A playing source switches clips at once.
  s->set_clip("animcomp_1s");
  // One frame of the half-second clip had already played. The switch gives four more frames, so
  // the new clip starts from its beginning and does not carry on at 0.25 s.
  tw_->Frames(3, kDt);
  EXPECT_TRUE(s->isPlaying());
  tw_->Frames(1, kDt);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(tw_->log().Errors(), 0);
}

TEST_F(AudioSourceTest, AnUnknownClipLogsOnceAndPlaysNothing) {
  AudioSource* s = LoadSpeaker({{"clip", "animcomp_nope"}});
  for (int i = 0; i < 3; ++i) s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(tw_->log().Errors(), 1);
  EXPECT_EQ(tw_->log().Count("no sound clip named \"animcomp_nope\""), 1);
  // Three plays of one unknown name gave a single error, but a different name must still be
  // reported.
  s->PlayOneShot("animcomp_nope_either");
  EXPECT_EQ(tw_->log().Errors(), 2);
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

TEST_F(AudioSourceTest, TheListenerVolumeIsGlobal) {
  LoadSpeaker();
  wk::AudioListener::set_volume(0.0f);
  EXPECT_FLOAT_EQ(wk::AudioListener::volume(), 0.0f);
  EXPECT_FLOAT_EQ(wk::AudioBackend::Current().ListenerVolume(), 0.0f);
  // Listener volume outlives the test, so full volume is restored for the tests that follow.
  wk::AudioListener::set_volume(1.0f);
  EXPECT_FLOAT_EQ(wk::AudioBackend::Current().ListenerVolume(), 1.0f);
}

TEST_F(AudioSourceTest, TheServiceLoadsTheSoundFolderAndRunsInRealTime) {
  // With the library emptied, the event clip can be found below only if the sound folder is loaded
  // again.
  wk::AudioLibrary::Clear();
  wk::AudioLibrary::Add(Tone("animcomp_1s", 1000));
  AudioSource* s = LoadSpeaker({{"clip", "event"}});
  ASSERT_NE(wk::AudioLibrary::Find("event"), nullptr);
  s->clip = "animcomp_1s";
  s->Play();

  wk::Time::SetScale(0.0f);  // a paused game still finishes its sounds
  tw_->Frames(2, kDt);
  // Two frames have brought the clip to 0.5 s. The eight paused frames must add nothing, so it
  // takes two more to reach 1 s.
  wk::AudioService::SetPaused(true);  // focus lost: everything holds
  EXPECT_TRUE(wk::AudioService::Paused());
  tw_->Frames(8, kDt);
  EXPECT_TRUE(s->isPlaying());
  wk::AudioService::SetPaused(false);
  tw_->Frames(1, kDt);
  EXPECT_TRUE(s->isPlaying());
  tw_->Frames(1, kDt);
  EXPECT_FALSE(s->isPlaying());
  wk::Time::SetScale(1.0f);
}

}  // namespace
