#pragma once
// Our stand-in for an ad network: ads "load" after a delay with a chance of no fill, and a shown ad
// covers the screen with a panel the HUD draws from Panel() until the user presses its close
// control. Timing is in real seconds from Update(), so ads run while the game is paused. Loading
// needs the SDK-initialised event first, as with a real network.
//
// Closing: an interstitial may be closed once kDefaultInterstitialSkipAfter seconds have passed;
// a rewarded video only when it has played out, which is also when it grants its reward. Headless
// runs have no one to press close, so there (by default) a panel closes itself at the end of its
// countdown.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/AdSdk.h"

namespace wk {

struct AdPanel {
  bool visible = false;
  std::string kind;  // "interstitial" or "rewarded"
  std::string unit;
  float remaining = 0.f;  // real seconds of the countdown left
  bool can_close = false;
  std::string title;
};

struct AdBannerPanel {
  bool visible = false;  // loaded and asked to show
  std::string unit;
  AdBannerPosition position = AdBannerPosition::kBottomCenter;
  std::string title;
};

class SimulatedAdNetwork final : public AdSdk {
 public:
  static constexpr float kDefaultLoadDelay = 1.5f;
  static constexpr float kDefaultFillRate = 0.9f;
  static constexpr float kDefaultInterstitialSeconds = 5.f;
  static constexpr float kDefaultRewardedSeconds = 8.f;
  static constexpr float kDefaultInterstitialSkipAfter = 2.f;
  static constexpr std::uint32_t kDefaultSeed = 0x5eed;

  enum class AutoClose { kWhenHeadless, kAlways, kNever };

  SimulatedAdNetwork();

  void SetSeed(std::uint32_t seed) { rng_.seed(seed); }
  void SetLoadDelay(float seconds);
  void SetFillRate(float rate);  // clamped to [0, 1]
  void SetInterstitialSeconds(float seconds);
  void SetRewardedSeconds(float seconds);
  void SetInterstitialSkipAfter(float seconds);
  void SetAutoClose(AutoClose mode) { auto_close_ = mode; }
  void SetReward(std::string label, int amount);

  void SetSdkKey(std::string_view key) override;
  void Initialize() override;
  void LoadInterstitial(const std::string& unit) override;
  bool IsInterstitialReady(const std::string& unit) const override;
  void ShowInterstitial(const std::string& unit) override;
  void LoadRewarded(const std::string& unit) override;
  bool IsRewardedReady(const std::string& unit) const override;
  void ShowRewarded(const std::string& unit) override;
  void CreateBanner(const std::string& unit, AdBannerPosition position) override;
  void ShowBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;
  void Update(float real_dt) override;

  bool Initialized() const { return initialized_; }
  const AdPanel& Panel() const { return panel_; }
  const AdBannerPanel& Banner() const { return banner_panel_; }
  // The close control of the panel; true when it closed the panel.
  bool PressClose();

  // The current SDK when it is the simulated network, else null: what the HUD draws from.
  static SimulatedAdNetwork* Active();

 private:
  enum class Kind { kInterstitial, kRewarded };
  struct Slot {
    Kind kind;
    std::string unit;
    bool loading = false;
    bool ready = false;
    float timer = 0.f;
  };
  struct BannerState {
    bool created = false;
    bool loading = false;
    bool loaded = false;
    bool shown = false;
    float timer = 0.f;
  };

  Slot* Find(Kind kind, const std::string& unit);
  const Slot* Find(Kind kind, const std::string& unit) const;
  void Load(Kind kind, const std::string& unit);
  void Show(Kind kind, const std::string& unit);
  bool Fills();
  bool AutoCloses() const;
  void ClosePanel();
  void RefreshBannerPanel();

  std::mt19937 rng_{kDefaultSeed};
  float load_delay_ = kDefaultLoadDelay;
  float fill_rate_ = kDefaultFillRate;
  float interstitial_seconds_ = kDefaultInterstitialSeconds;
  float rewarded_seconds_ = kDefaultRewardedSeconds;
  float skip_after_ = kDefaultInterstitialSkipAfter;
  AutoClose auto_close_ = AutoClose::kWhenHeadless;
  std::string reward_label_ = "reward";
  int reward_amount_ = 1;

  bool key_set_ = false;  // the key itself is not kept: nothing here needs it
  bool init_requested_ = false;
  bool initialized_ = false;
  std::vector<Slot> slots_;

  AdPanel panel_;
  float panel_elapsed_ = 0.f;
  bool reward_granted_ = false;

  BannerState banner_;
  AdBannerPanel banner_panel_;

  // Raised in order at the end of the next Update; handlers that queue more wait a frame, so a
  // handler that re-shows on failure cannot spin inside one Update.
  std::vector<std::function<void()>> pending_;
};

}  // namespace wk
