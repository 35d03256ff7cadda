/*
 * Turns a Heightfield into a checksummed block of bytes and back, with thin file wrappers around
 * both directions. Encoding maps the heights' own range onto 16-bit steps, so a decoded height can
 * differ slightly from the one given. Decoding trusts no field before checking it: sizes are
 * bounded before they are multiplied, and the exact length and checksum are settled before
 * anything is allocated for the points. Every refusal travels back as a message, to which the file
 * reader adds the path.
 */
#include "platform/physics/TerrainFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

namespace wk {
namespace {

constexpr char kMagic[4] = {'W', 'K', 'T', 'R'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHasRegions = 1u;
constexpr size_t kHeaderBytes = 32;

// Each byte is mixed in by xor before the multiplication; the other order would give a different
// hash. The unsigned product wraps modulo 2^32 by design.
uint32_t Fnv1a(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Shifting fixes the byte order whatever the host's is: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  PutU32(out, std::bit_cast<uint32_t>(f));
}
// There is no bounds check here, so the caller must know that at + 4 lies within the span. The
// casts come before the shifts because a plain byte would promote to int, and shifting it by 24
// could reach the sign bit.
uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
float GetF32(std::span<const uint8_t> b, size_t at) {
  return std::bit_cast<float>(GetU32(b, at));
}

Failure Refuse(std::string why) {
  return Fail(std::move(why));
}

}  // namespace

std::vector<uint8_t> EncodeTerrain(const Heightfield& field) {
  const size_t n = size_t(field.columns) * size_t(field.rows);
  const bool regions = !field.regions.empty();
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + n * (regions ? 3 : 2) + 4);
  for (char c : kMagic) out.push_back(uint8_t(c));
  PutU32(out, kVersion);
  PutU32(out, uint32_t(field.columns));
  PutU32(out, uint32_t(field.rows));
  PutF32(out, field.cell_size);
  float lo = 0, hi = 0;
  if (!field.heights.empty()) {
    auto [a, b] = std::minmax_element(field.heights.begin(), field.heights.end());
    lo = *a;
    hi = *b;
  }
  // The lowest height maps to 0 and the highest to 65535: a range of 0 to 65.535 gives a step of
  // about 0.001, so height 10 is stored as 10000. A flat field takes step 1, since 0 would divide
  // by zero below and be refused by DecodeTerrain.
  const float step = hi > lo ? (hi - lo) / 65535.0f : 1.0f;
  PutF32(out, lo);
  PutF32(out, step);
  PutU32(out, regions ? kHasRegions : 0u);
  for (size_t i = 0; i < n; ++i) {
    const float h = i < field.heights.size() ? field.heights[i] : lo;
    const long q = std::lround(double(h - lo) / double(step));
    // Clamping comes before the narrowing cast, which would otherwise wrap an out-of-range value
    // to an unrelated height.
    const uint16_t v = uint16_t(std::clamp(q, 0L, 65535L));
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  if (regions)
    for (size_t i = 0; i < n; ++i) out.push_back(i < field.regions.size() ? field.regions[i] : 0);
  // The hash is computed as an argument, before PutU32 appends to the buffer, so it covers
  // everything except itself.
  PutU32(out, Fnv1a(out));
  return out;
}

TerrainFileResult DecodeTerrain(std::span<const uint8_t> b) {
  // Room for the header and checksum makes the fixed-offset reads below valid.
  if (b.size() < kHeaderBytes + 4) return Refuse("too short for a terrain file");
  if (std::memcmp(b.data(), kMagic, 4) != 0) return Refuse("not a terrain file (no WKTR header)");
  if (const uint32_t v = GetU32(b, 4); v != kVersion)
    return Refuse("terrain file version " + std::to_string(v) + ", this build reads " +
                  std::to_string(kVersion));
  // Bounding both sides keeps the size arithmetic small: 4097 × 4097 points with regions need
  // 50,356,263 bytes, which is still under kMaxTerrainFileBytes.
  const uint32_t cols = GetU32(b, 8), rows = GetU32(b, 12);
  if (cols < 2 || rows < 2 || cols > uint32_t(kMaxTerrainFilePoints) ||
      rows > uint32_t(kMaxTerrainFilePoints))
    return Refuse(std::to_string(cols) + " × " + std::to_string(rows) +
                  " points is outside 2..4097 each way");
  const float cell = GetF32(b, 16), base = GetF32(b, 20), step = GetF32(b, 24);
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
  if (!(cell > 0) || !std::isfinite(cell)) return Refuse("cell size is not above 0");
  // The largest stored value is 65535, so if the heights at both ends of the range are finite,
  // those between them are as well.
  if (!std::isfinite(base) || !(step > 0) || !std::isfinite(step) ||
      !std::isfinite(base + step * 65535.0f))
    return Refuse("height range is not a finite range of numbers");
  const uint32_t flags = GetU32(b, 28);
  if (flags & ~kHasRegions) return Refuse("unknown flags " + std::to_string(flags));
  const size_t n = size_t(cols) * size_t(rows);
  const bool regions = flags & kHasRegions;
  const size_t want = kHeaderBytes + n * (regions ? 3 : 2) + 4;
  // The length must match exactly, so both cut-off files and trailing bytes are refused: 2 × 2
  // points without regions need 32 + 8 + 4 = 44.
  if (b.size() != want)
    return Refuse(std::to_string(b.size()) + " bytes where " + std::to_string(cols) + " × " +
                  std::to_string(rows) + " points need " + std::to_string(want));
  if (Fnv1a(b.first(want - 4)) != GetU32(b, want - 4))
    return Refuse("checksum does not match: the file is damaged");

  Heightfield f;
  f.columns = int(cols);
  f.rows = int(rows);
  f.cell_size = cell;
  f.heights.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // The low byte comes first: bytes 04 01 make 260, which with base 10 and step 0.5 is a height
    // of 140.
    const uint16_t v = uint16_t(b[kHeaderBytes + 2 * i] | b[kHeaderBytes + 2 * i + 1] << 8);
    f.heights[i] = base + float(v) * step;
  }
  if (regions) {
    const uint8_t* ids = b.data() + kHeaderBytes + 2 * n;
    f.regions.assign(ids, ids + n);
    // A matching checksum only shows that the bytes are as written, so the ids still need their
    // own range check; 31 is the highest accepted.
    for (size_t i = 0; i < n; ++i)
      if (f.regions[i] >= kMaxTerrainRegions)
        return Refuse("region id " + std::to_string(f.regions[i]) + " at point " +
                      std::to_string(i) + " is not below " + std::to_string(kMaxTerrainRegions));
  }
  return f;
}

TerrainFileResult ReadTerrainFile(const std::string& path) {
  // Opening at the end lets tellg give the size, which is checked against the cap before the
  // buffer is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Refuse("cannot open \"" + path + "\"");
  const std::streamoff size = in.tellg();
  if (size < 0) return Refuse("cannot read \"" + path + "\"");
  if (size_t(size) > kMaxTerrainFileBytes)
    return Refuse("\"" + path + "\" is " + std::to_string(size) + " bytes, above the cap of " +
                  std::to_string(kMaxTerrainFileBytes));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    return Refuse("cannot read \"" + path + "\"");
  TerrainFileResult decoded = DecodeTerrain(bytes);
  if (!decoded.ok()) return Refuse("\"" + path + "\": " + decoded.error());
  return decoded;
}

bool WriteTerrainFile(const std::string& path, const Heightfield& field, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeTerrain(field);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Buffered bytes may only reach the disk on close, so closing before the final test lets a late
  // failure be reported as well.
  if (out) out.close();
  if (!out) {
    if (error) *error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace wk
