/*
 * Checks how Sounder spreads sound calls over a small fixed set of audio sources. Two made-up
 * clips of known length play on a silent backend, so what is playing depends only on simulated
 * time. The tests follow a call from the clip name, through the choice of a source, to the voice
 * that the backend gives it. A voice number changes whenever a source starts a clip, which is how
 * they tell which source was used.
 */
#include <set>
#include <string>
#include <vector>

#include "../core/CoreFixture.h"
#include "hud/Sounder.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace {

// Clips of exact lengths at 1000 frames a second, so the silent clock reads in plain seconds.
wk::AudioClip Tone(std::string name, int frames) {
  // With one frame per millisecond the frame count is the length in milliseconds: 250 frames last
  // 0.25 second.
  wk::AudioClip c;
  c.name = std::move(name);
  c.sample_rate = 1000;
  c.channels = 1;
  c.samples.assign(size_t(frames), 1000);
  return c;
}

class SounderTest : public CoreTest {
 protected:
  void SetUp() override {
    // Installed before the base fixture builds the world, so that everything in it plays through
    // the silent backend. Silent() relies on this.
    wk::AudioBackend::Install(nullptr);
    CoreTest::SetUp();
    wk::AudioLibrary::Add(Tone("hud_long", 1000));
    wk::AudioLibrary::Add(Tone("hud_short", 250));
    StaticData::Init();  // the clip table, as the main controller fills it on creation
  }
  void TearDown() override {
    CoreTest::TearDown();
    wk::AudioBackend::Install(nullptr);
  }
  // The cast holds only while no other backend is installed, which SetUp() takes care of.
  static wk::SilentAudio& Silent() {
    return static_cast<wk::SilentAudio&>(wk::AudioBackend::Current());
  }
  // A "Sound" entity with a Sounder and the given children.
  Sounder* LoadSounder(const wk::Json& children = wk::Json::array()) {
    // The doubled braces wrap the entity and its component in lists of one entry each.
    tw->Load(wk::Json{
        {"entities",
         {{{"name", "Sound"}, {"components", {{{"type", "Sounder"}}}}, {"children", children}}}}}
                 .dump());
    return tw->Find("Sound")->GetComponent<Sounder>();
  }
  static std::vector<std::string> ClipsOf(const Sounder& s) {
    std::vector<std::string> out;
    // A source can vanish while its handle remains in the list, so the handle is tested before the
    // clip is read.
    for (const auto& src : s.sources) out.push_back(src ? src->clip.str() : "(gone)");
    return out;
  }
};

// One layout of children under the Sounder. Whether they are kept depends on the total number of
// children, with or without a source, while expected_sources counts only the active ones that
// carry a source.
struct RefreshCase {
  const char* label;
  int audio_children;  // children carrying an audio source
  int plain_children;  // children without one
  int inactive_audio;  // of the audio children, how many are switched off
  bool kept;           // the scene's children survive
  int expected_sources;
};

class SounderRefreshTest : public SounderTest, public ::testing::WithParamInterface<RefreshCase> {};

// SourcesCount is 5 here. Exactly five children are kept as they are, and any other number is
// replaced by five new ones, Source1 to Source5.
TEST_P(SounderRefreshTest, KeepsExactlySourcesCountChildrenElseMakesFreshOnes) {
  const RefreshCase& c = GetParam();
  wk::Json children = wk::Json::array();
  // The switched-off children come last: with five children and one inactive, Mine0 to Mine3 are
  // on and Mine4 is off.
  for (int i = 0; i < c.audio_children; ++i)
    children.push_back({{"name", "Mine" + std::to_string(i)},
                        {"active", i < c.audio_children - c.inactive_audio},
                        {"components", {{{"type", "AudioSource"}}}}});
  for (int i = 0; i < c.plain_children; ++i) children.push_back({{"name", "Plain"}});
  Sounder* s = LoadSounder(children);
  wk::Entity& e = s->entity();

  // Stops the test on a mismatch, because the checks below index into the list.
  ASSERT_EQ(int(s->sources.size()), c.expected_sources);
  if (c.kept) {
    EXPECT_EQ(e.child(0)->name(), "Mine0");
    EXPECT_EQ(e.child_count(), 5);
    for (const auto& src : s->sources) EXPECT_TRUE(src->entity().active_self());
    // The random pick stays among the kept sources even when they are fewer than SourcesCount.
    for (int i = 0; i < 3 * c.expected_sources; ++i) s->Play("hud_long");
    // With four sources, twelve calls fill all four and then cut off busy ones. A pick made among
    // five would reach past the end of the list.
    EXPECT_EQ(Silent().PlayingCount(), c.expected_sources);
    // The remaining checks concern newly made children only.
    return;
  }
  ASSERT_EQ(e.child_count(), 5);
  for (int i = 0; i < 5; ++i) {
    wk::Entity* child = e.child(i);
    EXPECT_EQ(child->name(), "Source" + std::to_string(i + 1));
    EXPECT_EQ(child->transform().local_position(), wk::Vec3(0, 0, 0));
    ASSERT_EQ(child->GetComponentsInChildren<wk::AudioSource>(true).size(), 1u);
    // The source list follows the order of the children, so index 0 belongs to Source1.
    EXPECT_EQ(s->sources[size_t(i)].Get(), child->GetComponent<wk::AudioSource>());
    EXPECT_FALSE(s->sources[size_t(i)]->loop);
    EXPECT_FALSE(s->sources[size_t(i)]->play_on_awake);
    EXPECT_FALSE(s->sources[size_t(i)]->isPlaying());
  }
  // Creating the sources must not start any of them.
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SounderRefreshTest,
    ::testing::Values(RefreshCase{"none", 0, 0, 0, false, 5},
                      RefreshCase{"three", 3, 0, 0, false, 5},
                      RefreshCase{"six", 6, 0, 0, false, 5}, RefreshCase{"five", 5, 0, 0, true, 5},
                      // Five children, but only the active ones' sources are taken.
                      RefreshCase{"five_one_off", 5, 0, 1, true, 4},
                      RefreshCase{"four_and_a_plain_one", 4, 1, 0, true, 4}),
    [](const auto& info) { return std::string(info.param.label); });

// Time does not advance in this test, so no clip ends and every source stays busy after the first
// five calls.
TEST_F(SounderTest, FiveCallsUseFiveSourcesAndASixthCutsOffARandomOne) {
  Sounder* s = LoadSounder();
  for (int i = 0; i < 5; ++i) s->Play("hud_long");
  EXPECT_EQ(Silent().PlayingCount(), 5);
  std::set<int> voices;
  for (const auto& src : s->sources) {
    EXPECT_TRUE(src->isPlaying());
    voices.insert(src->voice());
  }
  // Five different voices show that no call restarted a source already in use.
  EXPECT_EQ(voices.size(), 5u);

  // Every further call replaces one busy source; over many calls the pick moves around.
  std::set<size_t> picked;
  for (int round = 0; round < 40; ++round) {
    // Remembers each source's voice, so that the one replaced by the next call can be found by
    // comparison.
    std::vector<int> before;
    for (const auto& src : s->sources) before.push_back(src->voice());
    s->Play("hud_short", 0.5f);
    // Still five: the replaced sound is cut off, not left to play alongside the new one.
    EXPECT_EQ(Silent().PlayingCount(), 5);
    int changed = 0;
    for (size_t i = 0; i < s->sources.size(); ++i)
      if (s->sources[i]->voice() != before[i]) {
        ++changed;
        picked.insert(i);
        EXPECT_EQ(s->sources[i]->clip.str(), "hud_short");
        EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->sources[i]->voice()), 0.5f);
      }
    EXPECT_EQ(changed, 1) << "round " << round;
  }
  // The pick is random, so the test asks only for more than one source in 40 rounds; with an even
  // choice among five, hitting the same one each time is practically impossible.
  EXPECT_GT(picked.size(), 1u);
}

// The long clip takes source 0 and the short one source 1. After 0.5 second only the 0.25-second
// clip has ended, so the next call must return to source 1 and leave the unused source 2 alone.
TEST_F(SounderTest, TheFirstIdleSourceIsReusedOnceItsClipEnds) {
  Sounder* s = LoadSounder();
  s->Play("hud_long");
  s->Play("hud_short");
  EXPECT_EQ(ClipsOf(*s)[1], "hud_short");
  tw->Advance(0.5, 0.05f);  // the short clip has ended, the long one plays on
  EXPECT_TRUE(s->IsPlaying("hud_long"));
  EXPECT_FALSE(s->IsPlaying("hud_short"));
  s->Play("hud_long", 0.25f);
  EXPECT_EQ(ClipsOf(*s)[1], "hud_long");
  EXPECT_FLOAT_EQ(Silent().VoiceVolume(s->sources[1]->voice()), 0.25f);
  EXPECT_FALSE(s->sources[2]->isPlaying());
}

TEST_F(SounderTest, KnownClipsPlayByNameFromScenesAndTheSoundFolder) {
  Sounder* s = LoadSounder();
  // Stops here if the table lacks the button clip, since the checks below depend on it.
  ASSERT_TRUE(StaticData::Audio.count("BtnDown"));
  s->PlayButtonSound();
  EXPECT_TRUE(s->IsPlaying("BtnDown"));
  // The first call takes source 0. The clip is still playing when "event" is requested, so that
  // one goes to source 1.
  EXPECT_EQ(ClipsOf(*s)[0], "BtnDown");
  // Buttons call it by name with the clip as the argument.
  EXPECT_EQ(s->entity().SendMessage("Play", std::string("event")), 1);
  EXPECT_TRUE(s->IsPlaying("event"));
  EXPECT_EQ(ClipsOf(*s)[1], "event");
  EXPECT_FALSE(s->IsPlaying("hud_long"));
  EXPECT_EQ(Sounder::Instance(), s);
  EXPECT_EQ(tw->log().Errors(), 0);
}

// The name is looked up before a source is chosen, so a wrong one neither interrupts the running
// clip nor takes an idle source.
TEST_F(SounderTest, AnUnknownClipIsLoggedOnceAndPlaysNothing) {
  Sounder* s = LoadSounder();
  s->Play("hud_long");
  const int voice = s->sources[0]->voice();
  for (int i = 0; i < 3; ++i) s->Play("no_such_clip", 1.0f);
  // Three calls leave a single log line. The count is kept per name, so another missing clip
  // further down gets a line of its own.
  EXPECT_EQ(tw->log().Count("no sound clip named \"no_such_clip\""), 1);
  EXPECT_EQ(Silent().PlayingCount(), 1);
  EXPECT_EQ(s->sources[0]->voice(), voice);
  EXPECT_FALSE(s->IsPlaying("no_such_clip"));
  s->Play("also_missing");
  EXPECT_EQ(tw->log().Count("no sound clip named"), 2);
}

// B is loaded after A and takes over as the instance. Destroying B leaves none, even though A
// still exists, so callers have to expect null.
TEST_F(SounderTest, TheLastSounderCreatedIsTheInstance) {
  tw->Load(R"({"entities":[{"name":"A","components":[{"type":"Sounder","SourcesCount":2}]},
    {"name":"B","components":[{"type":"Sounder","SourcesCount":2}]}]})");
  Sounder* b = tw->Find("B")->GetComponent<Sounder>();
  EXPECT_EQ(Sounder::Instance(), b);
  // SourcesCount from the scene replaces the five sources seen in the other tests.
  EXPECT_EQ(b->sources.size(), 2u);
  tw->world().DestroyImmediate(&b->entity());
  EXPECT_EQ(Sounder::Instance(), nullptr);
}

}  // namespace
