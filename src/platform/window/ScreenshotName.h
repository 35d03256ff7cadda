#pragma once
// Names of the screenshots F12 saves into the data folder: "wildkin_YYYY-MM-DD_HH-MM-SS.png",
// with "_2", "_3"... when several are taken within one second.
#include <ctime>
#include <functional>
#include <string>

namespace wk {

// `copy` 1 gives the plain name, 2 and up the numbered ones.
std::string ScreenshotFileName(const std::tm& local_time, int copy = 1);
// dir + "/" + the first name for which `exists` is false (empty after 999 tries).
std::string NextScreenshotPath(const std::string& dir, const std::tm& local_time,
                               const std::function<bool(const std::string&)>& exists);
// The same for the current local time, checking the file system.
std::string NextScreenshotPath(const std::string& dir);

}  // namespace wk
