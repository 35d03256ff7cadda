#include "platform/core/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppFolder = "wildkin";

struct PathsState {
  std::string data_dir_override;
  std::string content_override;
  // The data folder last made sure of, so a failing mkdir is reported once, not on every call.
  std::string data_dir_checked;
};

PathsState& State() {
  static PathsState state;
  return state;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // Services and some sandboxes run without HOME; the password database still knows it.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0]) return pw->pw_dir;
  return {};
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// Names coming from data may hold control bytes; keep the log line one readable line.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Why `relative` may not be used under the content folder, or nullptr when it may.
const char* RefusalReason(std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos) return "contains a NUL";
  if (relative.find('\\') != std::string_view::npos) return "contains a backslash";
  if (!relative.empty() && relative.front() == '/') return "is absolute";
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return "contains a '..' segment";
    start = end + 1;
  }
  return nullptr;
}

}  // namespace

std::string Paths::DataDir() {
  PathsState& s = State();
  std::string dir = s.data_dir_override;
  if (dir.empty()) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and must be ignored.
    const std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
      dir = Join(xdg, kAppFolder);
    } else {
      const std::string home = HomeDir();
      if (home.empty()) {
        std::error_code ec;
        dir = fs::absolute(fs::path("wildkin-data"), ec).string();
        if (ec || dir.empty()) dir = "wildkin-data";
        if (s.data_dir_checked != dir) {
          Log::Error("no home folder known; keeping player data in " + dir);
        }
      } else {
        dir = Join(Join(home, ".local/share"), kAppFolder);
      }
    }
  }
  if (s.data_dir_checked != dir) {
    s.data_dir_checked = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) Log::Error("cannot create data folder " + dir + ": " + ec.message());
  }
  return dir;
}

void Paths::SetDataDir(std::string dir) {
  // Made absolute now: the flag was given relative to where the game was started.
  if (!dir.empty()) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(dir), ec);
    if (!ec) dir = abs.lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  }
  State().data_dir_override = std::move(dir);
}

std::string Paths::SettingsFile() {
  return Join(DataDir(), "settings.db");
}
std::string Paths::LogFile() {
  return Join(DataDir(), "wildkin.log");
}

std::string Paths::Content() {
  const PathsState& s = State();
  if (!s.content_override.empty()) return s.content_override;
  std::string env = Env("WILDKIN_CONTENT");
  if (!env.empty()) return env;
  return WILDKIN_CONTENT_DIR;
}

void Paths::SetContent(std::string dir) {
  State().content_override = std::move(dir);
}

std::string Paths::ContentPath(std::string_view relative) {
  if (const char* reason = RefusalReason(relative)) {
    Log::Error("refused content path \"" + Printable(relative) + "\": it " + reason);
    return {};
  }
  if (relative.empty()) return Content();
  return Join(Content(), relative);
}

std::vector<std::string> Paths::ListFolder(std::string_view relative_folder,
                                           std::string_view extension) {
  std::vector<std::string> names;
  const std::string folder = ContentPath(relative_folder);
  if (folder.empty()) return names;

  std::string suffix(extension);
  if (!suffix.empty() && suffix.front() != '.') suffix.insert(suffix.begin(), '.');

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return names;  // A missing folder simply has nothing in it.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::string name = it->path().filename().string();
    if (suffix.empty()) {
      names.push_back(std::move(name));
    } else if (name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.resize(name.size() - suffix.size());
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace wk
