/*
 * Drives the WAV decoder with byte images built in memory: good ones whose samples must come back
 * exactly, and a table of spoiled ones whose refusal must give the expected reason. The table
 * feeds two parameterized tests, one decoding the bytes directly and one going through a file in a
 * temporary folder, where a failure must also log a single error. Two sweeps then cut and corrupt
 * a good image to reach damage the table does not list.
 */
#include <gtest/gtest.h>

#include <functional>

#include "WavBuilder.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace wk {
namespace {

using test::WavBuilder;

TEST(WavDecode, SixteenBitMonoKeepsSamples) {
  // Both ends of the int16 range are included, so a decoder that rescales or clamps would show.
  const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
  const WavDecode d = DecodeWav(WavBuilder{}.Samples16(samples).Bytes(), "beep");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->name, "beep");
  EXPECT_EQ(d->sample_rate, 22050);
  EXPECT_EQ(d->channels, 1);
  EXPECT_EQ(d->samples, samples);
  EXPECT_FLOAT_EQ(d->Length(), 5.0f / 22050.0f);
}

TEST(WavDecode, SixteenBitStereoIsInterleavedFrames) {
  WavBuilder b;
  b.channels = 2;
  b.rate = 44100;
  b.Samples16({1, -1, 2, -2, 3, -3, 4, -4});
  const WavDecode d = DecodeWav(b.Bytes(), "st");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->channels, 2);
  EXPECT_EQ(d->Frames(), 4);
  EXPECT_EQ(d->samples, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 4, -4}));
  // Length counts frames, not samples: eight samples in two channels last 4/44100 s, not 8/44100
  // s.
  EXPECT_FLOAT_EQ(d->Length(), 4.0f / 44100.0f);
}

TEST(WavDecode, EightBitIsUnsignedAroundTheMiddle) {
  for (uint16_t channels : {1, 2}) {
    WavBuilder b;
    b.bits = 8;
    b.channels = channels;
    b.rate = 8000;
    b.data = {0, 128, 255, 64};
    const WavDecode d = DecodeWav(b.Bytes(), "old");
    ASSERT_TRUE(d) << d.error();
    // Each byte b becomes (b - 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 127 * 256 =
    // 32512 and 64 gives -64 * 256 = -16384.
    EXPECT_EQ(d->samples, (std::vector<int16_t>{-32768, 0, 32512, -16384}));
    EXPECT_EQ(d->Frames(), 4 / channels);
  }
}

TEST(WavDecode, SkipsOtherChunksIncludingOddSizedOnes) {
  WavBuilder b;
  // Three bytes of body make Chunk add a pad byte that the size field does not count. A reader
  // that forgets it would look for the next header one byte too early.
  b.extra = WavBuilder::Chunk("LIST", {'a', 'b', 'c'});
  const auto more = WavBuilder::Chunk("fact", {1, 0, 0, 0});
  b.extra.insert(b.extra.end(), more.begin(), more.end());
  b.Samples16({7, 8});
  const WavDecode d = DecodeWav(b.Bytes(), "x");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->samples, (std::vector<int16_t>{7, 8}));
}

TEST(WavDecode, AcceptsExtensiblePcmAndTrailingBytesAfterTheRiff) {
  // An extensible fmt chunk: 40 bytes, sub-format GUID starting with the PCM code.
  WavBuilder b;
  // The builder's own fmt chunk is always 16 bytes, so it is switched off and the longer one goes
  // in through extra, which Bytes() writes ahead of the data.
  b.write_fmt = false;
  std::vector<uint8_t> fmt;
  WavBuilder::U16(fmt, 0xFFFE);
  WavBuilder::U16(fmt, 1);
  WavBuilder::U32(fmt, 22050);
  WavBuilder::U32(fmt, 44100);
  WavBuilder::U16(fmt, 2);
  WavBuilder::U16(fmt, 16);
  WavBuilder::U16(fmt, 22);  // extension size
  WavBuilder::U16(fmt, 16);  // valid bits
  WavBuilder::U32(fmt, 4);   // channel mask
  WavBuilder::U16(fmt, 1);   // sub-format: PCM
  // The fields above fill 26 bytes; the remaining 14, the rest of the GUID, become zero.
  fmt.resize(40, 0);
  b.extra = WavBuilder::Chunk("fmt ", fmt);
  b.Samples16({5, 6});
  std::vector<uint8_t> bytes = b.Bytes();
  bytes.push_back(0xAA);  // some writers leave junk after the RIFF chunk
  const WavDecode d = DecodeWav(bytes, "ext");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->samples, (std::vector<int16_t>{5, 6}));
}

struct Broken {
  const char* label;
  // A function rather than stored bytes, so each test builds its own image when it runs.
  std::function<std::vector<uint8_t>()> bytes;
  const char* error;  // a piece of the reason
};

std::vector<uint8_t> Good() {
  return WavBuilder{}.Samples16({1, 2, 3, 4}).Bytes();
}

// The edit runs before Bytes(), so the derived fields that it leaves unset follow it. With
// channels set to 6, the block align becomes 12 and the byte rate 22050 * 12 = 264600, and neither
// contradicts the channel count under test.
template <class Edit>
std::function<std::vector<uint8_t>()> With(Edit edit) {
  return [edit] {
    WavBuilder b;
    b.Samples16({1, 2, 3, 4});
    edit(b);
    return b.Bytes();
  };
}

const Broken kBroken[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "too short"},
    {"eleven bytes",
     [] {
       auto v = Good();
       // One byte short of the twelve that the RIFF tag, the size and the WAVE tag take together.
       v.resize(11);
       return v;
     },
     "too short"},
    {"not RIFF", With([](WavBuilder& b) { b.riff = "RIFX"; }), "not a RIFF/WAVE"},
    {"not WAVE", With([](WavBuilder& b) { b.wave = "AVI "; }), "not a RIFF/WAVE"},
    {"riff size past the end", With([](WavBuilder& b) { b.riff_size = 1000; }), "RIFF size 1000"},
    {"riff size too small", With([](WavBuilder& b) { b.riff_size = 3; }), "RIFF size 3"},
    {"truncated file",
     [] {
       auto v = Good();
       // The image shrinks from 52 bytes to 49 while its RIFF size still says 44, which needs 8 +
       // 44 = 52. The outer size is therefore expected to be reported, not the data chunk that is
       // cut as well.
       for (int i = 0; i < 3; ++i) v.pop_back();  // the last sample and a half
       return v;
     },
     "RIFF size"},
    {"data size past the end", With([](WavBuilder& b) { b.data_size = 9; }), "chunk 'data'"},
    {"huge data size", With([](WavBuilder& b) { b.data_size = 0xFFFFFFFFu; }), "runs past the end"},
    {"fmt size past the end", With([](WavBuilder& b) { b.fmt_size = 0x7FFFFFF0u; }),
     "chunk 'fmt '"},
    {"fmt too small", With([](WavBuilder& b) {
       b.write_fmt = false;
       // Two bytes short of the 16 that the basic format fields need.
       b.extra = WavBuilder::Chunk("fmt ", std::vector<uint8_t>(14, 1));
     }),
     "too small"},
    {"no fmt", With([](WavBuilder& b) { b.write_fmt = false; }), "before the fmt"},
    {"no chunks at all", With([](WavBuilder& b) {
       b.write_fmt = false;
       b.write_data = false;
     }),
     "no fmt"},
    {"data before fmt", With([](WavBuilder& b) { b.data_before_fmt = true; }), "before the fmt"},
    {"float samples", With([](WavBuilder& b) { b.format = 3; }), "not PCM"},
    {"ADPCM", With([](WavBuilder& b) { b.format = 2; }), "not PCM"},
    {"no channels", With([](WavBuilder& b) { b.channels = 0; }), "0 channels"},
    {"six channels", With([](WavBuilder& b) { b.channels = 6; }), "6 channels"},
    {"24-bit", With([](WavBuilder& b) { b.bits = 24; }), "24-bit"},
    {"0-bit", With([](WavBuilder& b) { b.bits = 0; }), "0-bit"},
    {"rate 0", With([](WavBuilder& b) { b.rate = 0; }), "sample rate 0"},
    {"rate absurd", With([](WavBuilder& b) { b.rate = 4000000000u; }), "out of range"},
    {"block align wrong", With([](WavBuilder& b) { b.block_align = 3; }), "block align 3"},
    {"byte rate wrong", With([](WavBuilder& b) { b.byte_rate = 12345; }), "byte rate 12345"},
    {"no data", With([](WavBuilder& b) { b.write_data = false; }), "no data chunk"},
    {"empty data", With([](WavBuilder& b) { b.data.clear(); }), "no samples"},
    {"half a frame", With([](WavBuilder& b) { b.data.resize(7); }), "not a whole number of frames"},
    {"stereo data of one sample", With([](WavBuilder& b) {
       b.channels = 2;
       // Six bytes are three 16-bit samples, and a stereo frame takes four bytes, so this is one
       // frame and a half.
       b.data.resize(6);
     }),
     "not a whole number"},
    {"chunk header cut short", With([](WavBuilder& b) {
       b.write_data = false;
       // A chunk header is eight bytes, a tag and a size; these three end inside the tag.
       b.extra = {'d', 'a', 't'};
     }),
     "truncated chunk header"},
    {"extensible too small", With([](WavBuilder& b) {
       b.write_fmt = false;
       // Eighteen bytes are enough for the basic fields but end before the sub-format. The first
       // two bytes hold 0xFFFE in little-endian order, which marks the format as extensible.
       std::vector<uint8_t> fmt(18, 0);
       fmt[0] = 0xFE;
       fmt[1] = 0xFF;
       b.extra = WavBuilder::Chunk("fmt ", fmt);
     }),
     "extensible"},
};

class BrokenWav : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenWav, IsRefusedWithItsReason) {
  const std::vector<uint8_t> bytes = GetParam().bytes();
  // Exactly sized, so a read past the end is caught by the address sanitizer.
  const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
  const WavDecode d = DecodeWav(exact, "bad");
  EXPECT_FALSE(d);
  // Only a piece of the message is matched, so the wording around it can change without touching
  // the table.
  EXPECT_NE(d.error().find(GetParam().error), std::string::npos) << d.error();
}

TEST_P(BrokenWav, FromAFileLogsOneErrorNamingTheFile) {
  test::TempDir dir;
  const auto path = dir.Path() / "growl.wav";
  test::WriteBytes(path, GetParam().bytes());
  // Capturing starts once the file is written, so the counts below cover the load alone.
  Log::Capture cap;
  EXPECT_FALSE(LoadWavFile(path.string(), "growl"));
  EXPECT_EQ(cap.Errors(), 1);
  EXPECT_EQ(cap.Lines().size(), 1u);
  EXPECT_TRUE(cap.Contains(path.string()));
}

// gtest allows only letters, digits and underscores in these names, so "24-bit" becomes "24_bit".
// Names must also be unique: two labels that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Headers, BrokenWav, ::testing::ValuesIn(kBroken), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.label)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
});

TEST(WavDecode, EveryPrefixOfAGoodFileIsRefused) {
  const std::vector<uint8_t> good = WavBuilder{}.Samples16({1, 2, 3, 4, 5, 6}).Bytes();
  // The full image is 44 + 12 = 56 bytes, so the prefixes run from 0 to 55 bytes. Each is either
  // shorter than the RIFF header or shorter than its RIFF size of 48 promises.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> prefix(good.begin(), good.begin() + long(n));
    EXPECT_FALSE(DecodeWav(prefix, "cut")) << n << " bytes";
  }
}

TEST(WavDecode, CorruptedHeaderBytesNeverCrash) {
  const std::vector<uint8_t> good = WavBuilder{}.Samples16({1, 2, 3, 4, 5, 6}).Bytes();
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so a failing round comes back on the next run. The upper
  // half of the state is returned because the low bits of such a generator repeat after short
  // cycles.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + int(next() % 4);
    // The first 44 bytes are the headers: 12 for RIFF, 24 for fmt and 8 for data. The samples
    // behind them stay as they were.
    for (int i = 0; i < flips; ++i) bytes[next() % 44] = uint8_t(next());
    const WavDecode d = DecodeWav(bytes, "noise");
    // Either outcome is allowed, since a flip may write the value that was already there or change
    // a harmless field such as a letter of no consequence to the sizes.
    if (d) {
      // Whatever was accepted must be self-consistent.
      ASSERT_GT(d->channels, 0);
      ASSERT_EQ(d->samples.size() % size_t(d->channels), 0u);
      // Even 8-bit data yields one sample per byte, so more samples than bytes would mean reading
      // beyond the image.
      ASSERT_LE(d->samples.size(), bytes.size());
    } else {
      ASSERT_FALSE(d.error().empty());
    }
  }
}

TEST(WavFile, MissingFileOrFolderLogsOneError) {
  test::TempDir dir;
  // The second path is the folder itself, which exists but cannot be read as a sound.
  for (const auto& path : {dir.Path() / "nothing.wav", dir.Path()}) {
    Log::Capture cap;
    EXPECT_FALSE(LoadWavFile(path.string(), "x"));
    EXPECT_EQ(cap.Errors(), 1);
    EXPECT_TRUE(cap.Contains(path.string()));
  }
}

TEST(WavFile, GoodFileLoadsUnderTheGivenName) {
  test::TempDir dir;
  test::WriteBytes(dir.Path() / "ok.wav", Good());
  Log::Capture cap;
  const auto clip = LoadWavFile((dir.Path() / "ok.wav").string(), "ok");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, "ok");
  EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(cap.Lines().size(), 0u);
}

}  // namespace
}  // namespace wk
