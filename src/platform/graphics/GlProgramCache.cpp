/*
 * Packs a linked program's binary together with the full key it was built from, and gives it back
 * only to a caller with the same key. Saving encodes key and binary into one buffer and hands it
 * to ReplaceFileSafely under a name hashed from the key; loading finds that name again, reads the
 * whole file and decodes it. Encoder and decoder must agree on the field order: magic, layout, key
 * size, key, format, binary size, binary. A failed check while loading yields nothing, so the
 * caller sees a plain miss.
 */
#include "platform/graphics/GlProgramCache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/FileWrite.h"

namespace wk {
namespace {

// "WKPB", then the layout's number: a file of another layout is a miss, never misread.
constexpr uint8_t kMagic[4] = {'W', 'K', 'P', 'B'};
// Raise this whenever the field order or a field's width changes, so that older files are turned
// away.
constexpr uint32_t kLayout = 1;
// Far more than any program of ours (a few tens of kB): a bigger file is not one of ours.
constexpr size_t kMaxFile = 16u << 20;

// Reads a little-endian number at `at`, moving past it; false when the file ends first.
bool GetU32(std::span<const uint8_t> in, size_t& at, uint32_t& v) {
  // Callers keep `at` within the file, so the unsigned subtraction cannot wrap.
  if (in.size() - at < 4) return false;
  v = 0;
  // Lowest byte first, whatever the machine's own order: bytes 01 02 00 00 give 1 + 2 * 256 = 513.
  for (int i = 0; i < 4; ++i) v |= uint32_t(in[at + size_t(i)]) << (8 * i);
  at += 4;
  return true;
}

}  // namespace

std::string ProgramCacheKey(std::string_view driver, std::string_view vertex,
                            std::string_view fragment) {
  std::string key;
  key.reserve(driver.size() + vertex.size() + fragment.size() + 2);
  // The zero bytes mark where each part ends; without them "ab" + "c" and "a" + "bc" would give
  // one key.
  key.append(driver).append(1, '\0').append(vertex).append(1, '\0').append(fragment);
  return key;
}

std::string ProgramCacheFileName(std::string_view key) {
  // FNV-1a: only picks the file; the file itself holds the whole key and is checked against it.
  uint64_t h = 14695981039346656037ull;
  for (char c : key) {
    // Through uint8_t, because a signed char above 127 would spread its sign over the upper bits
    // of the hash.
    h ^= uint8_t(c);
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.glbin", static_cast<unsigned long long>(h));
  return name;
}

std::vector<uint8_t> EncodeProgramCache(std::string_view key, const ProgramBinary& binary) {
  // The 16 covers four 32-bit numbers: layout, key size, format and binary size.
  std::vector<uint8_t> out(sizeof kMagic + 16 + key.size() + binary.bytes.size());
  size_t at = 0;
  auto put = [&](const void* data, size_t size) {
    if (size) std::memcpy(out.data() + at, data, size);
    at += size;
  };
  auto put_u32 = [&](uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    put(bytes, 4);
  };
  put(kMagic, sizeof kMagic);
  put_u32(kLayout);
  put_u32(uint32_t(key.size()));
  put(key.data(), key.size());
  put_u32(binary.format);
  put_u32(uint32_t(binary.bytes.size()));
  put(binary.bytes.data(), binary.bytes.size());
  return out;
}

std::optional<ProgramBinary> DecodeProgramCache(std::span<const uint8_t> file,
                                                std::string_view key) {
  if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  size_t at = sizeof kMagic;
  uint32_t layout = 0, key_size = 0, format = 0, size = 0;
  if (!GetU32(file, at, layout) || layout != kLayout) return std::nullopt;
  // The lengths are compared first, so the memcmp below stays inside the file.
  if (!GetU32(file, at, key_size) || key_size != key.size() || file.size() - at < key_size)
    return std::nullopt;
  if (std::memcmp(file.data() + at, key.data(), key.size()) != 0) return std::nullopt;
  at += key_size;
  if (!GetU32(file, at, format) || !GetU32(file, at, size)) return std::nullopt;
  // The binary must fill the rest exactly; one byte missing or left over is a miss.
  if (size == 0 || file.size() - at != size) return std::nullopt;
  ProgramBinary binary;
  binary.format = format;
  binary.bytes.assign(file.begin() + std::ptrdiff_t(at), file.end());
  return binary;
}

std::optional<ProgramBinary> LoadProgramCache(const std::string& folder, std::string_view key) {
  if (folder.empty()) return std::nullopt;
  std::ifstream in(folder + "/" + ProgramCacheFileName(key), std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1, which is caught here before the cast to an unsigned size.
  if (size <= 0 || size_t(size) > kMaxFile) return std::nullopt;
  in.seekg(0);
  std::vector<uint8_t> file(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(file.data()), size)) return std::nullopt;
  return DecodeProgramCache(file, key);
}

bool SaveProgramCache(const std::string& folder, std::string_view key, const ProgramBinary& binary,
                      std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  const std::vector<uint8_t> file = EncodeProgramCache(key, binary);
  return ReplaceFileSafely(
      folder + "/" + ProgramCacheFileName(key),
      std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), error);
}

}  // namespace wk
