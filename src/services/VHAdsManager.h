#pragma once
// The one advertisement service of the run. It lives on an entity that survives scene loads (a
// copy in a later scene removes itself), keeps one interstitial and one rewarded video loaded on
// the ad SDK, and while an advertisement covers the game it mutes the sound, stops game time and
// holds every input of the game (UiService::SetCover), lifting all three when the SDK says the ad
// is gone. A development build shows its own panel "AdCanvas" instead and grants at once.
//
// Nothing is ever shown over an advertisement that is still up: a request made while one covers
// the game shows nothing and keeps the actions of the ad on screen.
#include <functional>
#include <string>

#include "platform/ads/AdSdk.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

// Counts of the run, for the headless report: ads that reached the screen and rewards granted.
struct AdCounts {
  int interstitials = 0;
  int rewarded = 0;
  int rewards = 0;
};

class VHAdsManager : public wk::Component {
 public:
  // Settings, wired on the manager's entity.
  bool isNeedBanner = false;
  std::string interstitialUnitId = "wildkin-interstitial";
  std::string rewardedUnitId = "wildkin-rewarded";
  std::string bannerUnitId = "wildkin-banner";
  wk::AdBannerPosition bannerPosition = wk::AdBannerPosition::kBottomCenter;
  bool isUsedMediationSdk = true;

  // The fake advertisement panel of development builds, found in Awake.
  wk::EntityRef adCanvasGO;
  wk::Ref<wk::Text> fakeAdevertText;
  wk::Ref<wk::Button> fakeAdevertButton;

  // Replaced by each show request, never cleared after use.
  std::function<void()> rewardComplited;
  std::function<void()> rewardUnComplited;
  std::function<void()> interstitialCompleted;

  static constexpr float kReloadDelay = 3.0f;
  static constexpr float kBannerDelay = 2.0f;
  static constexpr const char* kInterstitialMessage = "Interstitial Ads";
  static constexpr const char* kRewardedMessage = "Rewarded Video Ads";

  static VHAdsManager* Instance() { return cInstance.Get(); }

  static void Describe(wk::TypeBuilder<VHAdsManager>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void ShowInterstitial(std::function<void()> interstitialCompleted = {});
  void ShowRewarded(std::function<void()> rewardCompleted, std::function<void()> rewardUnCompleted);
  // The same request answered once: true when the video granted its reward, false when it was
  // closed early, failed to display, or could not be shown over an advertisement still up.
  void ShowRewarded(std::function<void(bool completed)> done);

  // Whether the SDK has an ad ready for the live manager's unit (false without a manager).
  static bool IsAvailableInterstitial();
  static bool IsAvailableRewarded();
  bool IsAvailableInterstitialAds() const;
  bool IsAvailableRewardedAds() const;

  void ShowBanner();
  void HideBanner();
  void CreateBanner();

  void ShowFakeAd(const std::string& message);
  void CloseFakeAd();

  // Whether an advertisement (or the fake panel) covers the game right now.
  bool AdUp() const { return showing_ != Showing::kNone; }

  using Counts = AdCounts;
  static const Counts& counts() { return counts_; }
  static void ResetCounts();

  // The child that shows an SDK advertisement on screen while one is up ("NetworkAd"), with its
  // text "NetworkAdText" and close button "NetworkAdClose"; drawn from the simulated network.
  static constexpr const char* kNetworkAdName = "NetworkAd";

 private:
  enum class Showing { kNone, kInterstitial, kRewarded, kFake };

  void InitMediationSdk();
  void InitializeInterstitial();
  void InitializeRewarded();
  void LoadInterstitial();
  void LoadRewardedAd();

  void OnInterstitialLoadedEvent();
  void OnInterstitialFailedEvent();
  void InterstitialFailedToDisplayEvent();
  void OnInterstitialDismissedEvent();
  void OnRewardedAdLoadedEvent();
  void OnRewardedAdFailedEvent();
  void OnRewardedAdFailedToDisplayEvent();
  void OnRewardedAdDisplayedEvent();
  void OnRewardedAdDismissedEvent();
  void OnRewardedAdReceivedRewardEvent();

  // Mute, stop game time and hold the game's input; Uncover puts sound and time back to 1.
  void Cover(Showing what);
  void Uncover();
  bool RefuseOverAd(const char* what) const;
  void SettleRewarded(bool completed);
  void RefreshNetworkAd();

  static inline wk::Ref<VHAdsManager> cInstance;
  static inline Counts counts_;

  Showing showing_ = Showing::kNone;
  // Game time and sound were stopped by this manager for the ad on screen.
  bool paused_by_ad_ = false;
  bool interstitial_subscribed_ = false;
  bool rewarded_subscribed_ = false;
  std::function<void(bool)> rewardFinished_;
  wk::EntityRef networkAd_;
  wk::Ref<wk::Text> networkAdText_;
  wk::Ref<wk::Button> networkAdClose_;
  int shown_seconds_ = -1;
  wk::Connections sdk_;  // SDK subscriptions: the SDK outlives the manager
};
