/*
 * Loads WAV files from a temporary content folder into AudioLibrary and checks which clips can
 * then be found, and under which names. The library, the content path and the installed backend
 * are shared by the process, so the fixture empties or resets them around each test.
 * Paths::SetContent has to come before LoadFolder, which looks up its folder below that path.
 */
#include <gtest/gtest.h>

#include "WavBuilder.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace wk {
namespace {

using test::WavBuilder;

// A content folder of our own, so the test decides exactly which files the sound folder holds.
class AudioLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioLibrary::Clear();
    Paths::SetContent(content_.Path().string());
  }
  void TearDown() override {
    AudioLibrary::Clear();
    Paths::SetContent("");
    AudioBackend::Install(nullptr);
  }
  void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    test::WriteBytes(content_.Path() / relative, bytes);
  }
  static std::vector<uint8_t> Wav(std::vector<int16_t> samples) {
    return WavBuilder{}.Samples16(samples).Bytes();
  }

  test::TempDir content_;
};

// Names come out sorted by character code, so the capital B puts BtnDown before roar. The lookup
// is exact: another case, an added extension or a file from a subfolder finds nothing.
TEST_F(AudioLibraryTest, LoadsWavFilesDirectlyInTheFolderByNameWithoutExtension) {
  Put("sound/roar.wav", Wav({1, 2, 3}));
  Put("sound/BtnDown.wav", Wav({4}));
  Put("sound/readme.txt", {'h', 'i'});
  Put("sound/deeper/hidden.wav", Wav({5}));
  Put("other/elsewhere.wav", Wav({6}));
  Log::Capture cap;
  EXPECT_EQ(AudioLibrary::LoadFolder("sound"), 2);
  EXPECT_EQ(cap.Errors(), 0);
  EXPECT_EQ(AudioLibrary::Names(), (std::vector<std::string>{"BtnDown", "roar"}));
  const AudioClip* roar = AudioLibrary::Find("roar");
  ASSERT_NE(roar, nullptr);
  EXPECT_EQ(roar->name, "roar");
  EXPECT_EQ(roar->samples, (std::vector<int16_t>{1, 2, 3}));
  for (const char* missing : {"roar.wav", "readme", "hidden", "elsewhere", "Roar", ""}) {
    EXPECT_EQ(AudioLibrary::Find(missing), nullptr) << missing;
  }
}

TEST_F(AudioLibraryTest, ABrokenFileIsSkippedWithOneErrorAndTheRestLoad) {
  Put("sound/good.wav", Wav({1}));
  std::vector<uint8_t> cut = Wav({1, 2, 3, 4});
  // A RIFF header and a basic fmt chunk take 12 + 8 + 16 = 36 bytes, so a cut at 30 falls before
  // any samples.
  cut.resize(30);
  Put("sound/cut.wav", cut);
  Log::Capture cap;
  EXPECT_EQ(AudioLibrary::LoadFolder("sound"), 1);
  EXPECT_EQ(cap.Errors(), 1);
  EXPECT_TRUE(cap.Contains("cut.wav"));
  EXPECT_EQ(AudioLibrary::Names(), (std::vector<std::string>{"good"}));
}

// The second load returns 1 because it counts new clips only. Code elsewhere may hold a pointer to
// a clip, so a name already loaded keeps its address and samples even when its file has changed.
TEST_F(AudioLibraryTest, LoadingAgainKeepsTheFirstClipsAndTheirAddresses) {
  Put("sound/roar.wav", Wav({1, 2, 3}));
  AudioLibrary::LoadFolder("sound");
  const AudioClip* first = AudioLibrary::Find("roar");
  Put("sound/roar.wav", Wav({9, 9}));
  Put("sound/new.wav", Wav({7}));
  EXPECT_EQ(AudioLibrary::LoadFolder("sound"), 1);
  EXPECT_EQ(AudioLibrary::Find("roar"), first);
  EXPECT_EQ(first->samples, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_NE(AudioLibrary::Find("new"), nullptr);
}

// A missing folder is no error and just yields 0. A path that climbs out of the content folder or
// is absolute logs one error for each call, hence 2.
TEST_F(AudioLibraryTest, MissingOrEscapingFoldersLoadNothing) {
  Log::Capture cap;
  EXPECT_EQ(AudioLibrary::LoadFolder("nowhere"), 0);
  EXPECT_EQ(cap.Errors(), 0);
  EXPECT_EQ(AudioLibrary::LoadFolder("../sound"), 0);
  EXPECT_EQ(AudioLibrary::LoadFolder("/etc"), 0);
  EXPECT_EQ(cap.Errors(), 2);
  EXPECT_TRUE(AudioLibrary::Names().empty());
}

TEST_F(AudioLibraryTest, ClearForgetsClipsAndStopsTheirVoicesFirst) {
  Put("sound/roar.wav", Wav(std::vector<int16_t>(22050, 100)));
  AudioLibrary::LoadFolder("sound");
  auto silent = std::make_unique<SilentAudio>();
  // The raw pointer stays usable after the move, as the installed backend is the same object until
  // TearDown replaces it.
  SilentAudio* backend = silent.get();
  AudioBackend::Install(std::move(silent));
  // Looped, the voice cannot end by itself, so its stop below must come from Clear. A voice left
  // running would read samples of a clip that is gone.
  const int voice = backend->Play(*AudioLibrary::Find("roar"), 1, 1, true);
  ASSERT_TRUE(backend->IsPlaying(voice));
  AudioLibrary::Clear();
  EXPECT_FALSE(backend->IsPlaying(voice));
  EXPECT_TRUE(AudioLibrary::Names().empty());
  EXPECT_EQ(AudioLibrary::Find("roar"), nullptr);
}

// The numbers are sample rate and channel count. A clip without samples or with rate 0 has no
// usable length, so neither gets in.
TEST_F(AudioLibraryTest, AddRefusesEmptyClipsAndTakenNames) {
  EXPECT_TRUE(AudioLibrary::Add(AudioClip{"tone", 1000, 1, {1, 2}}));
  EXPECT_FALSE(AudioLibrary::Add(AudioClip{"tone", 1000, 1, {3}}));
  EXPECT_FALSE(AudioLibrary::Add(AudioClip{"empty", 1000, 1, {}}));
  EXPECT_FALSE(AudioLibrary::Add(AudioClip{"norate", 0, 1, {1}}));
  EXPECT_EQ(AudioLibrary::Names(), (std::vector<std::string>{"tone"}));
}

// Runs without the fixture because it needs the real content folder, and so it clears the library
// and resets the path itself.
TEST(GameSounds, TheShippedSoundFolderHasTheClipsTheGameAsksFor) {
  AudioLibrary::Clear();
  Paths::SetContent(WILDKIN_CONTENT_DIR);
  Log::Capture cap;
  AudioLibrary::LoadFolder("sound");
  EXPECT_EQ(cap.Errors(), 0);
  for (const char* name : {"event", "BtnDown", "attack", "hit", "death", "jump", "eat", "drink",
                           "footstep", "footstep2", "coin", "win", "lose"}) {
    const AudioClip* clip = AudioLibrary::Find(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->channels, 1) << name;
    EXPECT_EQ(clip->sample_rate, 22050) << name;
    EXPECT_GT(clip->Length(), 0.02f) << name;
    EXPECT_LT(clip->Length(), 3.0f) << name;
  }
  AudioLibrary::Clear();
  Paths::SetContent("");
}

}  // namespace
}  // namespace wk
