#pragma once
// The ad-mediation SDK as the game sees it: the few operations and events the ads manager relies
// on, so a real network can replace our simulated one without touching game code. Everything runs
// on the frame-loop thread. Events are raised from Update(), never from inside the call that caused
// them, so a handler may call the SDK again (reload after a close) without re-entering itself.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/EnumRange.h"
#include "platform/core/Event.h"

namespace wk {

// Stored by number in scene data: append new positions, never reorder.
enum class AdBannerPosition {
  kBottomCenter,
  kTopCenter,
  kBottomLeft,
  kBottomRight,
  kTopLeft,
  kTopRight
};
constexpr EnumRange EnumRangeOf(AdBannerPosition) {
  return {0, 5};
}
const char* ToString(AdBannerPosition position);

// Error codes carried by the failure events.
inline constexpr int kAdErrorNoFill = 204;          // the network had no ad for the unit
inline constexpr int kAdErrorNotInitialized = -1;   // asked before the SDK-initialised event
inline constexpr int kAdErrorAlreadyShowing = -23;  // another full-screen ad covers the screen
inline constexpr int kAdErrorNotReady = -24;        // show asked for a unit with no loaded ad

// The stored setting that holds the SDK key. It is a secret of the build: read it, pass it to
// SetSdkKey, and never log it, show it or put it into an error text.
inline constexpr const char* kAdSdkKeySetting = "ads.sdk_key";

class AdSdk {
 public:
  AdSdk() = default;
  virtual ~AdSdk() = default;
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  virtual void SetSdkKey(std::string_view key) = 0;
  // Later raises OnSdkInitialized once; loads asked before that fail with kAdErrorNotInitialized.
  virtual void Initialize() = 0;

  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  // A ready ad is displayed and later hidden when the user closes it; otherwise the display-failed
  // event follows. Once shown, the unit must be loaded again.
  virtual void ShowInterstitial(const std::string& unit) = 0;

  virtual void LoadRewarded(const std::string& unit) = 0;
  virtual bool IsRewardedReady(const std::string& unit) const = 0;
  // Displayed, then reward received when the video has played out, then hidden on close.
  virtual void ShowRewarded(const std::string& unit) = 0;

  virtual void CreateBanner(const std::string& unit, AdBannerPosition position) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;

  // Called once per frame with the unscaled frame time: ads play while game time is stopped.
  virtual void Update(float real_dt) = 0;

  Event<> OnSdkInitialized;

  Event<const std::string&> OnInterstitialLoaded;
  Event<const std::string&, int> OnInterstitialLoadFailed;
  Event<const std::string&> OnInterstitialDisplayed;
  Event<const std::string&, int> OnInterstitialDisplayFailed;
  Event<const std::string&> OnInterstitialHidden;

  Event<const std::string&> OnRewardedLoaded;
  Event<const std::string&, int> OnRewardedLoadFailed;
  Event<const std::string&> OnRewardedDisplayed;
  Event<const std::string&, int> OnRewardedDisplayFailed;
  Event<const std::string&> OnRewardedHidden;
  // unit, reward label, reward amount
  Event<const std::string&, const std::string&, int> OnRewardedReceivedReward;

  Event<const std::string&> OnBannerLoaded;
  Event<const std::string&, int> OnBannerLoadFailed;

  // The SDK the game talks to; a SimulatedAdNetwork until something else is installed. Installing
  // null puts a fresh simulated network back. The replaced SDK is kept alive until the next
  // Install, so a handler running inside its Update may replace it.
  static void Install(std::unique_ptr<AdSdk> sdk);
  static AdSdk& Current();

  // The key from the stored settings, or "" when none is stored (or no store is installed).
  static std::string StoredSdkKey();
  // 86 characters of letters, digits, '-' and '_'.
  static bool IsWellFormedKey(std::string_view key);
};

}  // namespace wk
