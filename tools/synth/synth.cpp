// wildkin-synth OUT_DIR [CLIP...]: writes OUT_DIR/<clip>.wav for the named clips, or for all of
// them. `ninja sounds` runs it on content/sound.
#include "Synth.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Written beside and renamed, so a failed run never leaves half a clip in the content.
  std::filesystem::path temp = path;
  // Appends to the whole name, so hit.wav is written as hit.wav.tmp in the same directory and the
  // rename stays within one file system.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
      return false;
    }
  }
  // The block above has closed the stream by now, so the rename sees a finished file.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

// Exits with 2 for bad arguments and 1 for file errors. Each name is checked before the first
// write, so a mistyped clip leaves the directory untouched.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wildkin-synth OUT_DIR [CLIP...]\nclips:");
    for (const auto& r : wk::synth::Recipes()) std::fprintf(stderr, " %s", r.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    if (!wk::synth::FindRecipe(argv[i])) {
      std::fprintf(stderr, "wildkin-synth: no clip named '%s'\n", argv[i]);
      return 2;
    }
    names.emplace_back(argv[i]);
  }
  if (names.empty()) {
    for (const auto& r : wk::synth::Recipes()) names.emplace_back(r.name);
  }
  std::error_code ec;
  // An existing directory is no error here, though the call then returns false, so ec is tested
  // instead.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "wildkin-synth: cannot create %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  size_t total = 0;
  for (const std::string& name : names) {
    const std::vector<uint8_t> wav = wk::synth::ClipWav(name);
    const std::filesystem::path path = dir / (name + ".wav");
    // Stops at the first failure; clips already written stay in place.
    if (!WriteFile(path, wav)) {
      std::fprintf(stderr, "wildkin-synth: cannot write %s\n", path.c_str());
      return 1;
    }
    total += wav.size();
    std::printf("%s (%zu bytes)\n", path.c_str(), wav.size());
  }
  std::printf("%zu clips, %zu bytes\n", names.size(), total);
  return 0;
}
