#pragma once
// Sound clips: decoded PCM held in memory, and the library of clips loaded from content folders.
// Clips are decoded once at load; backends read the samples and may cache converted copies, so a
// clip must stay where it is while any voice plays it (the library never moves the clips it owns).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"

namespace wk {

struct AudioClip {
  std::string name;
  int sample_rate = 0;
  int channels = 0;
  // Interleaved frames: channels samples per frame.
  std::vector<int16_t> samples;

  // Seconds; 0 for an empty clip.
  float Length() const;
  int Frames() const { return channels > 0 ? int(samples.size() / size_t(channels)) : 0; }
};

// Outcome of a decode: the clip, or the reason it was refused.
using WavDecode = Result<AudioClip>;

// Decodes a RIFF/WAVE image holding 8- or 16-bit PCM, mono or stereo. Anything else (compressed
// formats, other bit depths, sizes that disagree with the bytes) is refused with the reason in
// `error`. Logs nothing; never reads outside `bytes`.
WavDecode DecodeWav(std::span<const uint8_t> bytes, std::string_view name);

// Reads and decodes one file. A failure logs one error naming the file, and returns it.
Result<AudioClip> LoadWavFile(const std::string& path, std::string_view name);

// Every clip the game has loaded, by name. Pointers returned by Find stay valid until Clear.
class AudioLibrary {
 public:
  // Loads every ".wav" directly inside the content folder `folder` (e.g. "sound"); the clip is
  // named by its file name without the extension. A name already loaded keeps its first clip, so
  // loading a folder again is cheap and never invalidates pointers. Returns the clips added.
  static int LoadFolder(std::string_view folder);
  // Adds a clip made in code; refused (false) when the name is taken or the clip is empty.
  static bool Add(AudioClip clip);
  static const AudioClip* Find(std::string_view name);
  // Sorted.
  static std::vector<std::string> Names();
  // Frees every clip. The current audio backend first drops whatever it holds of them.
  static void Clear();

 private:
  static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& Clips();
};

}  // namespace wk
