#pragma once
// The landscape's ground on disk: heights and region ids of a Heightfield in one small binary
// file under content/, written by the world generator and read by the terrain collider.
//
// Layout, little-endian, no padding:
//   0  "WKTR"                 4 bytes
//   4  version                u32 (1)
//   8  columns, rows          u32 each, 2..4097
//   16 cell_size              f32, above 0
//   20 height_base            f32, metres
//   24 height_step            f32, metres per unit of a stored height, above 0
//   28 flags                  u32, bit 0: a region id per point follows the heights
//   32 heights                u16 × rows × columns, row-major: height = base + value × step
//   .. regions                u8 × rows × columns (when flagged), each below kMaxTerrainRegions
//   .. checksum               u32, FNV-1a of every byte before it
// Heights are stored to a 65536th of the landscape's height range (about a millimetre on a
// hundred-metre range), so what the generator places props on must be the decoded heights.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/physics/Heightfield.h"

namespace wk {

constexpr int kMaxTerrainFilePoints = 4097;  // per side, as the terrain collider allows
constexpr int kMaxTerrainRegions = 32;
constexpr size_t kMaxTerrainFileBytes = size_t(64) << 20;

// The field (origin left at 0; the collider places it), or why the data was refused.
using TerrainFileResult = Result<Heightfield>;

// The file's bytes for `field` (its heights quantised, its regions when it has them). The field
// must be well formed: 2..4097 points a side, finite heights, a region per point or none.
std::vector<uint8_t> EncodeTerrain(const Heightfield& field);

// Decodes and checks the bytes of a terrain file; a refusal says what is wrong.
TerrainFileResult DecodeTerrain(std::span<const uint8_t> bytes);

// Reads and decodes `path` (a file system path), refusing files above kMaxTerrainFileBytes; an
// error names the file.
TerrainFileResult ReadTerrainFile(const std::string& path);

// Writes EncodeTerrain(field) to `path`; false with `error` set when it cannot.
bool WriteTerrainFile(const std::string& path, const Heightfield& field, std::string* error);

}  // namespace wk
