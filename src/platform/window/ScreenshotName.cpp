/*
 * Builds a file name from a calendar time and tries numbered variants against a caller-supplied
 * check until one is free. The one-argument overload feeds it the local clock and the file system.
 */
#include "platform/window/ScreenshotName.h"

#include <cstdio>
#include <filesystem>

namespace wk {

std::string ScreenshotFileName(const std::tm& t, int copy) {
  char buf[64];
  // tm counts years from 1900 and months from 0, so 124 and 0 print as 2024-01.
  std::snprintf(buf, sizeof buf, "wildkin_%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = buf;
  if (copy > 1) name += "_" + std::to_string(copy);
  return name + ".png";
}

std::string NextScreenshotPath(const std::string& dir, const std::tm& t,
                               const std::function<bool(const std::string&)>& exists) {
  // An empty dir stays empty, which gives a relative path instead of one at the root.
  const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (int copy = 1; copy < 1000; ++copy) {
    std::string path = folder + ScreenshotFileName(t, copy);
    if (!exists(path)) return path;
  }
  return {};
}

std::string NextScreenshotPath(const std::string& dir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return NextScreenshotPath(dir, local, [](const std::string& p) {
    std::error_code ec;
    // With an error_code the query reports failure as false instead of throwing, so the name then
    // counts as free.
    return std::filesystem::exists(p, ec);
  });
}

}  // namespace wk
