/*
 * Holds the one ad SDK the game talks to, creating a simulated network on first use when none was
 * installed, and reads and checks the SDK key. Install and Current share a single registry of the
 * active SDK and the one before it.
 */
#include "platform/ads/AdSdk.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

constexpr std::size_t kSdkKeyLength = 86;

struct Registry {
  std::unique_ptr<AdSdk> current;
  std::unique_ptr<AdSdk> previous;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

}  // namespace

const char* ToString(AdBannerPosition position) {
  switch (position) {
    case AdBannerPosition::kBottomCenter:
      return "BottomCenter";
    case AdBannerPosition::kTopCenter:
      return "TopCenter";
    case AdBannerPosition::kBottomLeft:
      return "BottomLeft";
    case AdBannerPosition::kBottomRight:
      return "BottomRight";
    case AdBannerPosition::kTopLeft:
      return "TopLeft";
    case AdBannerPosition::kTopRight:
      return "TopRight";
  }
  return "BottomCenter";  // a number outside the enum read from scene data
}

void AdSdk::Install(std::unique_ptr<AdSdk> sdk) {
  Registry& r = Reg();
  // The order keeps the replaced SDK alive: with A and then B installed, installing C destroys A,
  // holds B as previous and makes C current.
  r.previous = std::move(r.current);
  r.current = sdk ? std::move(sdk) : std::make_unique<SimulatedAdNetwork>();
}

AdSdk& AdSdk::Current() {
  Registry& r = Reg();
  if (!r.current) r.current = std::make_unique<SimulatedAdNetwork>();
  return *r.current;
}

std::string AdSdk::StoredSdkKey() {
  if (!Prefs::Installed()) return "";
  return Prefs::GetString(kAdSdkKeySetting, "");
}

bool AdSdk::IsWellFormedKey(std::string_view key) {
  if (key.size() != kSdkKeyLength) return false;
  for (char c : key) {
    // Plain ASCII ranges keep the result independent of the locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace wk
