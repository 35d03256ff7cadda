/*
 * Checks the program cache at two levels. In memory, a file is encoded from one shared key and
 * sample binary, then decoded as it stands or after a single change to the file or the key; such a
 * change must make the decoder give nothing. On disk, the last test runs in a scratch folder where
 * the steps depend on their order: save, miss with another key, hit, overwrite with a damaged
 * file, miss, save again, hit.
 */
#include <gtest/gtest.h>

#include "platform/graphics/GlProgramCache.h"
#include "platform/storage/ScratchDir.h"

namespace {

using wk::ProgramBinary;

const std::string kKey =
    wk::ProgramCacheKey("Mesa\nllvmpipe\n4.5\n", "void main() {}", "out vec4 c;");

// The bytes hold a zero and a value above 127, so code that handled them as text would not bring
// them back whole. Each call builds an equal copy for the tests to compare with.
ProgramBinary Sample() {
  ProgramBinary b;
  b.format = 0x875F;
  b.bytes = {1, 2, 3, 250, 0, 7};
  return b;
}

TEST(GlProgramCache, AFileGivesBackTheBinaryItWasWrittenFor) {
  const std::vector<uint8_t> file = wk::EncodeProgramCache(kKey, Sample());
  const auto back = wk::DecodeProgramCache(file, kKey);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->format, Sample().format);
  EXPECT_EQ(back->bytes, Sample().bytes);
}

// One way to spoil a good file or its key: `apply` edits them in place, and `what` names the
// change in the failure message.
struct Damage {
  const char* what;
  void (*apply)(std::vector<uint8_t>& file, std::string& key);
};

class GlProgramCacheRefuses : public testing::TestWithParam<Damage> {};

TEST_P(GlProgramCacheRefuses, AFileThatDoesNotAnswerTheKeyExactly) {
  // Encoded afresh for each case, so one case's damage can't reach the next.
  std::vector<uint8_t> file = wk::EncodeProgramCache(kKey, Sample());
  std::string key = kKey;
  GetParam().apply(file, key);
  EXPECT_FALSE(wk::DecodeProgramCache(file, key).has_value()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    All, GlProgramCacheRefuses,
    testing::Values(
        Damage{"another driver",
               [](std::vector<uint8_t>&, std::string& k) {
                 // The version in the driver text is the sole difference, 4.6 for 4.5; both shader
                 // sources and the file stay as they were.
                 k = wk::ProgramCacheKey("Mesa\nllvmpipe\n4.6\n", "void main() {}", "out vec4 c;");
               }},
        Damage{"an edited shader", [](std::vector<uint8_t>&, std::string& k) { k.back() = 'd'; }},
        Damage{"a longer key", [](std::vector<uint8_t>&, std::string& k) { k += ' '; }},
        Damage{"cut in the binary", [](std::vector<uint8_t>& f, std::string&) { f.pop_back(); }},
        Damage{"cut in the key", [](std::vector<uint8_t>& f, std::string&) { f.resize(20); }},
        Damage{"cut in the header", [](std::vector<uint8_t>& f, std::string&) { f.resize(6); }},
        Damage{"empty", [](std::vector<uint8_t>& f, std::string&) { f.clear(); }},
        Damage{"grown", [](std::vector<uint8_t>& f, std::string&) { f.push_back(0); }},
        Damage{"another layout", [](std::vector<uint8_t>& f, std::string&) { f[4] = 9; }},
        Damage{"not ours", [](std::vector<uint8_t>& f, std::string&) { f[0] = 'X'; }}));

TEST(GlProgramCache, SavedProgramsLoadByTheirOwnKeyOnly) {
  wk::test::ScratchDir dir;
  const std::string folder = dir.Path() + "/shaders";  // made when first written
  std::string error;
  ASSERT_TRUE(wk::SaveProgramCache(folder, kKey, Sample(), error)) << error;
  // Differs from kKey in the last argument alone, so agreeing on the driver and the first source
  // must not be enough for a hit.
  const std::string other = wk::ProgramCacheKey("Mesa\nllvmpipe\n4.5\n", "void main() {}", "");
  EXPECT_NE(wk::ProgramCacheFileName(kKey), wk::ProgramCacheFileName(other));
  EXPECT_FALSE(wk::LoadProgramCache(folder, other).has_value());
  const auto back = wk::LoadProgramCache(folder, kKey);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->bytes, Sample().bytes);

  // A damaged file is a miss, and the next save replaces it.
  wk::test::WriteFile(folder + "/" + wk::ProgramCacheFileName(kKey), "WKPB\1");
  EXPECT_FALSE(wk::LoadProgramCache(folder, kKey).has_value());
  ASSERT_TRUE(wk::SaveProgramCache(folder, kKey, Sample(), error)) << error;
  EXPECT_TRUE(wk::LoadProgramCache(folder, kKey).has_value());
  EXPECT_FALSE(wk::LoadProgramCache("", kKey).has_value());
}

}  // namespace
