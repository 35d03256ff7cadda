#pragma once
// Builds WAV images field by field, so a test can break exactly one of them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace wk::test {

struct WavBuilder {
  std::string riff = "RIFF";
  std::string wave = "WAVE";
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  std::optional<uint32_t> byte_rate;    // default: the right one
  std::optional<uint16_t> block_align;  // default: the right one
  std::optional<uint32_t> riff_size;    // default: the right one
  std::optional<uint32_t> fmt_size;     // written in the header only; the body stays 16 bytes
  std::optional<uint32_t> data_size;    // written in the header only
  bool write_fmt = true;
  bool write_data = true;
  bool data_before_fmt = false;
  // Written between fmt and data, as-is.
  std::vector<uint8_t> extra;
  std::vector<uint8_t> data;

  WavBuilder& Samples16(const std::vector<int16_t>& samples) {
    bits = 16;
    data.clear();
    for (int16_t s : samples) {
      data.push_back(uint8_t(uint16_t(s) & 0xFF));
      data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return *this;
  }

  static void U16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
  }
  static void U32(std::vector<uint8_t>& out, uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
  }
  static void Tag(std::vector<uint8_t>& out, const std::string& tag) {
    for (size_t i = 0; i < 4; ++i) out.push_back(i < tag.size() ? uint8_t(tag[i]) : uint8_t(' '));
  }
  // A chunk of any id with the given body, padded to even size.
  static std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    Tag(out, id);
    U32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
    return out;
  }

  std::vector<uint8_t> Bytes() const {
    const uint16_t align = block_align.value_or(uint16_t(channels * (bits / 8)));
    std::vector<uint8_t> fmt;
    Tag(fmt, "fmt ");
    U32(fmt, fmt_size.value_or(16));
    U16(fmt, format);
    U16(fmt, channels);
    U32(fmt, rate);
    U32(fmt, byte_rate.value_or(rate * align));
    U16(fmt, align);
    U16(fmt, bits);
    std::vector<uint8_t> body;
    Tag(body, "data");
    U32(body, data_size.value_or(uint32_t(data.size())));
    body.insert(body.end(), data.begin(), data.end());

    std::vector<uint8_t> chunks;
    auto put = [&](const std::vector<uint8_t>& c) {
      chunks.insert(chunks.end(), c.begin(), c.end());
    };
    if (data_before_fmt && write_data) put(body);
    if (write_fmt) put(fmt);
    put(extra);
    if (!data_before_fmt && write_data) put(body);

    std::vector<uint8_t> out;
    Tag(out, riff);
    U32(out, riff_size.value_or(uint32_t(4 + chunks.size())));
    Tag(out, wave);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
  }
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A folder under the system temp folder, unique per test, removed with the object.
class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("wildkin-audio-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace wk::test
