/*
 * Checks the synthesizer's recipes from two sides: a clip must come out byte-identical on a second
 * call and decode through the platform's own WAV reader, and the sound files in the content folder
 * must equal what the recipes produce now. Both tests walk the same recipe list, so a new recipe
 * is covered without touching this code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../../tools/synth/Synth.h"
#include "platform/audio/AudioClip.h"

namespace wk {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Synth, EveryClipIsTheSameBytesEachTimeAndDecodes) {
  for (const synth::Recipe& recipe : synth::Recipes()) {
    const std::vector<uint8_t> first = synth::ClipWav(recipe.name);
    EXPECT_EQ(first, synth::ClipWav(recipe.name)) << recipe.name;
    const WavDecode d = DecodeWav(first, recipe.name);
    ASSERT_TRUE(d) << recipe.name << ": " << d.error();
    EXPECT_EQ(d->sample_rate, synth::kRate);
    EXPECT_EQ(d->channels, 1);
    // Normalised below full scale: nothing clips.
    int16_t peak = 0;
    for (int16_t s : d->samples) peak = std::max<int16_t>(peak, int16_t(std::abs(int(s))));
    EXPECT_GT(peak, 8000) << recipe.name;
    EXPECT_LT(peak, 32000) << recipe.name;
  }
  EXPECT_TRUE(synth::ClipWav("no such clip").empty());
}

// The committed sounds are the tool's output; after changing a recipe, run `ninja sounds`.
TEST(Synth, ShippedSoundsMatchTheRecipes) {
  for (const synth::Recipe& recipe : synth::Recipes()) {
    const std::string path = std::string(WILDKIN_CONTENT_DIR) + "/sound/" + recipe.name + ".wav";
    // Compared inside EXPECT_TRUE, so a mismatch prints the path and the hint rather than raw
    // bytes. A file that cannot be opened reads as empty and fails here too.
    EXPECT_TRUE(ReadFile(path) == synth::ClipWav(recipe.name))
        << path << " differs from its recipe; regenerate with `ninja sounds`";
  }
}

}  // namespace
}  // namespace wk
