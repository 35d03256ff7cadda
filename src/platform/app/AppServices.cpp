#include "platform/app/AppServices.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

extern char** environ;

namespace wk {
namespace {

constexpr const char* kDefaultIdentifier = "com.vornhaleapp.wildkin";
#ifdef WILDKIN_DEVELOPMENT_BUILD
constexpr bool kDevelopmentByDefault = true;
#else
constexpr bool kDevelopmentByDefault = false;
#endif

struct AppState {
  bool quit = false;
  bool headless = false;
  std::vector<std::string> opened;
  // Handlers we started and have not reaped yet. xdg-open returns quickly once it has handed the
  // address on; each later call collects the ones that have finished, so none stays a zombie.
  std::vector<pid_t> children;
};

AppState& State() {
  static AppState state;
  return state;
}

void ReapChildren() {
  auto& children = State().children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [](pid_t pid) {
                                  int status = 0;
                                  const pid_t r = waitpid(pid, &status, WNOHANG);
                                  // Reaped, or no longer ours to wait for (ECHILD).
                                  return r == pid || r < 0;
                                }),
                 children.end());
}

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The scheme in lower case, or nothing when the address does not start with a valid one.
std::optional<std::string> SchemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  constexpr size_t kMaxScheme = 32;
  if (colon > kMaxScheme || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!IsSchemeChar(c)) return std::nullopt;
    scheme += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

bool HasControlCharacter(std::string_view url) {
  return std::any_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

#ifdef __EMSCRIPTEN__
// In a browser the address opens in a new tab, which gets no handle back to the game's page.
EM_JS(int, OpenInNewTab, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  // With noopener the browser returns null even when it opened the tab; a blocked pop-up is not
  // told apart, so the address counts as handed on.
  return 1;
});

bool Spawn(const std::string& url) {
  return OpenInNewTab(url.c_str()) != 0;
}
#else
bool Spawn(const std::string& url) {
  // An argument vector, never a shell: whatever the address holds stays one argument. The
  // scheme check already makes sure it cannot start with '-' and pass for an option.
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error(std::string("Could not start xdg-open to open an address: ") + std::strerror(rc));
    return false;
  }
  State().children.push_back(pid);
  return true;
}
#endif

}  // namespace

std::string App::Identifier() {
  if (SettingsStore* store = Prefs::Installed()) {
    std::string id = store->GetString("app.identifier", "");
    if (!id.empty()) return id;
  }
  return kDefaultIdentifier;
}

bool App::IsDevelopmentBuild() {
  if (SettingsStore* store = Prefs::Installed()) {
    if (store->HasKey("app.development_build"))
      return store->GetInt("app.development_build", kDevelopmentByDefault ? 1 : 0) != 0;
  }
  return kDevelopmentByDefault;
}

void App::Quit() {
  State().quit = true;
}
bool App::QuitRequested() {
  return State().quit;
}
void App::ClearQuit() {
  State().quit = false;
}

bool App::OpenURL(std::string_view url) {
  ReapChildren();
  // Refusals name the scheme at most: the rest of a refused address is not ours to repeat.
  if (url.empty()) {
    Log::Error("Refused to open an empty address");
    return false;
  }
  const std::optional<std::string> scheme = SchemeOf(url);
  if (!scheme) {
    Log::Error("Refused to open address without a valid scheme");
    return false;
  }
  if (HasControlCharacter(url)) {
    Log::Error("Refused to open address with scheme \"" + *scheme + "\": control characters");
    return false;
  }
  if (*scheme != "https" && *scheme != "http" && *scheme != "mailto" && *scheme != "market") {
    Log::Error("Refused to open address with scheme \"" + *scheme + "\"");
    return false;
  }
  std::string address(url);
  if (State().headless) {
    Log::Info("Open URL: " + address);
  } else if (!Spawn(address)) {
    return false;
  }
  State().opened.push_back(std::move(address));
  return true;
}

void App::SetHeadless(bool headless) {
  State().headless = headless;
}
bool App::Headless() {
  return State().headless;
}
const std::vector<std::string>& App::OpenedUrls() {
  return State().opened;
}
void App::ClearOpenedUrls() {
  State().opened.clear();
}

}  // namespace wk
