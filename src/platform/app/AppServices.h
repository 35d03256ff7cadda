#pragma once
// What the game asks of the application around it: who it is, whether this is a development
// build, quitting, and opening web, mail and store addresses.
#include <string>
#include <string_view>
#include <vector>

namespace wk {

class App {
 public:
  // "com.vornhaleapp.wildkin" unless the stored setting "app.identifier" says otherwise.
  static std::string Identifier();
  // On in Debug builds; the stored setting "app.development_build" (0/1) overrides.
  static bool IsDevelopmentBuild();

  // Asks the frame loop to stop after the current frame.
  static void Quit();
  static bool QuitRequested();
  static void ClearQuit();

  // Opens an address with the system's handler. Only https, http, mailto and market schemes are
  // opened; anything else is refused with one logged error. Headless runs log the address instead.
  // Returns true when the address was accepted (opened or logged).
  static bool OpenURL(std::string_view url);

  // Headless (and tests): addresses are logged, never opened.
  static void SetHeadless(bool headless);
  static bool Headless();
  // Every address accepted by OpenURL, for tests and the headless report.
  static const std::vector<std::string>& OpenedUrls();
  static void ClearOpenedUrls();
};

}  // namespace wk
