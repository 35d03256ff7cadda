#pragma once
// Linked shader programs kept between runs in the driver's own binary form, one file each.
// Compiling the first shader of a run makes Mesa build its whole library of GLSL built-in
// functions (about 7 MB, held until the process ends); a program loaded from its binary never
// wakes the compiler. A file answers only the exact key it was written for (the driver's names
// and both sources), so a new driver or an edited shader simply misses and is compiled again.
// No GL here: the renderer hands the bytes to the driver and back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct ProgramBinary {
  uint32_t format = 0;  // the driver's binary format enum
  std::vector<uint8_t> bytes;
};

// The key of a program: the driver's vendor, renderer and version strings and both sources.
std::string ProgramCacheKey(std::string_view driver, std::string_view vertex,
                            std::string_view fragment);
// The file's name inside the cache folder for `key`: 16 hex digits and ".glbin".
std::string ProgramCacheFileName(std::string_view key);

std::vector<uint8_t> EncodeProgramCache(std::string_view key, const ProgramBinary& binary);
// Nothing for a file of another key or layout, or one cut short or grown.
std::optional<ProgramBinary> DecodeProgramCache(std::span<const uint8_t> file,
                                                std::string_view key);

// The file of `key` in `folder`, when there is one that answers it.
std::optional<ProgramBinary> LoadProgramCache(const std::string& folder, std::string_view key);
// Writes (or replaces) the file of `key`; false with `error` when it could not.
bool SaveProgramCache(const std::string& folder, std::string_view key, const ProgramBinary& binary,
                      std::string& error);

}  // namespace wk
