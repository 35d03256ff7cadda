/*
 * Decodes PCM WAV data into 16-bit samples and keeps the resulting clips in a process-wide library
 * by name. LoadFolder lists a content folder and passes each new file through LoadWavFile and
 * DecodeWav to Add; Find then hands out pointers to the stored clips. DecodeWav works on bytes
 * alone and returns its errors, while LoadWavFile also logs them. Clips stay in place until Clear,
 * which has the audio backend let go of them before it frees them.
 */
#include "platform/audio/AudioClip.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioBackend.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace wk {
namespace {

// Our longest clips are a few seconds; anything this big is not a game sound.
constexpr size_t kMaxWavBytes = size_t(64) << 20;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// WAV numbers are little-endian; building them from bytes works on any host. Bytes 0x44 0xAC give
// 0xAC44, which is 44100. Neither this nor the helpers below check bounds, so callers must do it
// first.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | (b[at + 1] << 8));
}

uint32_t U32(std::span<const uint8_t> b, size_t at) {
  // Each byte is widened before its shift, since shifting a promoted int by 24 could run into the
  // sign bit.
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

bool Tag(std::span<const uint8_t> b, size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

// Chunk ids go into error text; keep them printable whatever the file holds.
std::string PrintableTag(std::span<const uint8_t> b, size_t at) {
  std::string s;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t c = b[at + i];
    s += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
  }
  return s;
}

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

}  // namespace

float AudioClip::Length() const {
  // Guards the division for a clip that has no rate yet. With a rate, 22050 frames at 44100 Hz
  // give 0.5 seconds.
  if (sample_rate <= 0) return 0.0f;
  return float(double(Frames()) / double(sample_rate));
}

WavDecode DecodeWav(std::span<const uint8_t> bytes, std::string_view name) {
  // The tags and the size read next take up exactly these 12 bytes.
  if (bytes.size() < 12) return Fail("too short for a RIFF header");
  if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) return Fail("not a RIFF/WAVE file");
  const uint32_t riff_size = U32(bytes, 4);
  // The RIFF size counts from byte 8, so it includes the 4 bytes of "WAVE" and may be at most the
  // file size less 8. A 1044-byte file allows up to 1036; bytes beyond the stated size are
  // ignored.
  if (riff_size < 4 || riff_size > bytes.size() - 8) {
    return Fail("RIFF size " + std::to_string(riff_size) + " does not fit the file of " +
                std::to_string(bytes.size()) + " bytes");
  }
  const size_t end = size_t(riff_size) + 8;

  std::optional<Format> format;
  std::span<const uint8_t> data;
  bool have_data = false;
  size_t pos = 12;
  // Stops at the first data chunk, so whatever follows it is not examined. A missing pad byte can
  // put pos one past end, which this test catches before end - pos could wrap around.
  while (pos < end && !have_data) {
    if (end - pos < 8) return Fail("truncated chunk header at byte " + std::to_string(pos));
    const std::string id = PrintableTag(bytes, pos);
    const uint32_t size = U32(bytes, pos + 4);
    const size_t body = pos + 8;
    // Compared by subtraction, because body + size could overflow where size_t has 32 bits. The
    // header check above ensures that body is not past end.
    if (size > end - body) {
      return Fail("chunk '" + id + "' of " + std::to_string(size) + " bytes runs past the end");
    }
    if (Tag(bytes, pos, "fmt ")) {
      if (size < 16) return Fail("fmt chunk of " + std::to_string(size) + " bytes is too small");
      Format f;
      f.tag = U16(bytes, body);
      f.channels = U16(bytes, body + 2);
      f.rate = U32(bytes, body + 4);
      f.byte_rate = U32(bytes, body + 8);
      f.block_align = U16(bytes, body + 12);
      f.bits = U16(bytes, body + 14);
      if (f.tag == kFormatExtensible) {
        // The real format code is the first two bytes of the sub-format GUID.
        if (size < 40) return Fail("extensible fmt chunk of " + std::to_string(size) + " bytes");
        f.tag = U16(bytes, body + 24);
      }
      // The first fmt chunk counts; later ones must still be well formed but change nothing.
      if (!format) format = f;
    } else if (Tag(bytes, pos, "data")) {
      if (!format) return Fail("data chunk comes before the fmt chunk");
      data = bytes.subspan(body, size);
      have_data = true;
    }
    // Chunks are padded to an even size; the pad of the last chunk may be missing.
    pos = body + size + (size & 1u);
  }

  if (!format) return Fail("no fmt chunk");
  const Format& f = *format;
  if (f.tag != kFormatPcm) {
    return Fail("format " + std::to_string(f.tag) + " is not PCM (only 8/16-bit PCM plays)");
  }
  if (f.channels != 1 && f.channels != 2) {
    return Fail(std::to_string(f.channels) + " channels (mono or stereo only)");
  }
  if (f.bits != 8 && f.bits != 16) {
    return Fail(std::to_string(f.bits) + "-bit samples (8 or 16 only)");
  }
  if (f.rate < 1000 || f.rate > 384000) {
    return Fail("sample rate " + std::to_string(f.rate) + " Hz is out of range");
  }
  // One sample for each channel: 16-bit stereo has 4 bytes per frame. Block align and byte rate
  // must agree with this.
  const uint32_t frame_bytes = uint32_t(f.channels) * (f.bits / 8u);
  if (f.block_align != frame_bytes) {
    return Fail("block align " + std::to_string(f.block_align) + " should be " +
                std::to_string(frame_bytes));
  }
  // At 44100 Hz and 4 bytes per frame this must be 176400. The limits checked above keep the
  // product far below 32 bits.
  if (f.byte_rate != f.rate * frame_bytes) {
    return Fail("byte rate " + std::to_string(f.byte_rate) + " does not match the format");
  }
  if (!have_data) return Fail("no data chunk");
  if (data.empty()) return Fail("no samples");
  // Refuses a cut-off last frame, so the sample loops below never read half a sample.
  if (data.size() % frame_bytes != 0) {
    return Fail("data size " + std::to_string(data.size()) + " is not a whole number of frames");
  }

  AudioClip clip;
  clip.name = std::string(name);
  clip.sample_rate = int(f.rate);
  clip.channels = f.channels;
  if (f.bits == 8) {
    // 8-bit WAV is unsigned with the midpoint at 128.
    clip.samples.resize(data.size());
    // Scales to the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (size_t i = 0; i < data.size(); ++i) clip.samples[i] = int16_t((int(data[i]) - 128) * 256);
  } else {
    clip.samples.resize(data.size() / 2);
    // The cast restores the sign, so 0xFFFF becomes -1. Stereo samples stay interleaved as in the
    // file.
    for (size_t i = 0; i < clip.samples.size(); ++i) clip.samples[i] = int16_t(U16(data, i * 2));
  }
  return clip;
}

Result<AudioClip> LoadWavFile(const std::string& path, std::string_view name) {
  auto refuse = [&](const std::string& why) -> Result<AudioClip> {
    const std::string text = "Sound file '" + path + "' not loaded: " + why;
    Log::Error(text);
    return Fail(text);
  };
  // Opened without blocking and checked to be a regular file of sane size before reading.
  FileText file = ReadRegularFile(path, kMaxWavBytes, "a sound clip");
  if (!file.ok) {
    switch (file.problem) {
      case FileProblem::TooBig:
        return refuse("larger than the " + ByteSizeText(kMaxWavBytes) + " a sound clip may have");
      case FileProblem::CannotRead:
        return refuse("read failed");
      default:
        return refuse("not a readable file");
    }
  }
  std::vector<uint8_t> bytes(file.text.begin(), file.text.end());
  WavDecode decoded = DecodeWav(bytes, name);
  if (!decoded) return refuse(decoded.error());
  return decoded;
}

// The transparent std::less<> lets Find search with a string_view without building a string.
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& AudioLibrary::Clips() {
  static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
  return clips;
}

int AudioLibrary::LoadFolder(std::string_view folder) {
  // ContentPath has already said why a folder outside the content was refused.
  if (Paths::ContentPath(folder).empty()) return 0;
  int added = 0;
  for (const std::string& file : Paths::ListFolder(folder, ".wav")) {
    // The key is the file name without its folder, so a clip already loaded under that name wins,
    // even from another folder. Loading a folder again adds only what is new.
    if (Find(file)) continue;
    const std::string path = Paths::ContentPath(std::string(folder) + "/" + file + ".wav");
    if (path.empty()) continue;
    Result<AudioClip> clip = LoadWavFile(path, file);
    // A file that fails to load is not counted and does not stop the others.
    if (clip && Add(std::move(*clip))) ++added;
  }
  return added;
}

bool AudioLibrary::Add(AudioClip clip) {
  if (clip.samples.empty() || clip.channels <= 0 || clip.sample_rate <= 0) return false;
  auto& clips = Clips();
  // An existing clip is never replaced, because pointers from Find and playing voices may still
  // refer to it.
  if (clips.find(clip.name) != clips.end()) return false;
  // Copied before the clip is moved away, since the move would take the name with it.
  std::string key = clip.name;
  clips.emplace(std::move(key), std::make_unique<AudioClip>(std::move(clip)));
  return true;
}

const AudioClip* AudioLibrary::Find(std::string_view name) {
  auto& clips = Clips();
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second.get();
}

std::vector<std::string> AudioLibrary::Names() {
  std::vector<std::string> names;
  for (const auto& [name, clip] : Clips()) names.push_back(name);
  return names;
}

void AudioLibrary::Clear() {
  // Must come first: voices read the samples while they play. Pointers obtained from Find are
  // invalid after the next step.
  AudioBackend::Current().ReleaseClips();
  Clips().clear();
}

}  // namespace wk
