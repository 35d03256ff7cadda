#pragma once
// A fake SDK for tests: it does nothing by itself. It records every call (queries included) as a
// line such as "LoadInterstitial unit-1", readiness is set by hand, and each event is raised by
// hand, at once, from the test. The SDK key is recorded as "SetSdkKey" only, so a failing
// expectation that prints the call list cannot print the key.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ads/AdSdk.h"

namespace wk {

class ScriptedAdSdk final : public AdSdk {
 public:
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
  // Not recorded: the frame loop calls it every frame. The time is summed in UpdatedSeconds().
  void Update(float real_dt) override;

  const std::vector<std::string>& Calls() const { return calls_; }
  // How many recorded calls equal `call` exactly.
  int CountOf(std::string_view call) const;
  bool Called(std::string_view call) const { return CountOf(call) > 0; }
  void ClearCalls() { calls_.clear(); }

  const std::string& SdkKey() const { return key_; }
  float UpdatedSeconds() const { return updated_seconds_; }

  void SetInterstitialReady(const std::string& unit, bool ready);
  void SetRewardedReady(const std::string& unit, bool ready);

  void RaiseSdkInitialized() { OnSdkInitialized.Raise(); }
  void RaiseInterstitialLoaded(const std::string& unit) { OnInterstitialLoaded.Raise(unit); }
  void RaiseInterstitialLoadFailed(const std::string& unit, int error = kAdErrorNoFill) {
    OnInterstitialLoadFailed.Raise(unit, error);
  }
  void RaiseInterstitialDisplayed(const std::string& unit) { OnInterstitialDisplayed.Raise(unit); }
  void RaiseInterstitialDisplayFailed(const std::string& unit, int error = kAdErrorNotReady) {
    OnInterstitialDisplayFailed.Raise(unit, error);
  }
  void RaiseInterstitialHidden(const std::string& unit) { OnInterstitialHidden.Raise(unit); }
  void RaiseRewardedLoaded(const std::string& unit) { OnRewardedLoaded.Raise(unit); }
  void RaiseRewardedLoadFailed(const std::string& unit, int error = kAdErrorNoFill) {
    OnRewardedLoadFailed.Raise(unit, error);
  }
  void RaiseRewardedDisplayed(const std::string& unit) { OnRewardedDisplayed.Raise(unit); }
  void RaiseRewardedDisplayFailed(const std::string& unit, int error = kAdErrorNotReady) {
    OnRewardedDisplayFailed.Raise(unit, error);
  }
  void RaiseRewardedHidden(const std::string& unit) { OnRewardedHidden.Raise(unit); }
  void RaiseRewardedReceivedReward(const std::string& unit, const std::string& label = "reward",
                                   int amount = 1) {
    OnRewardedReceivedReward.Raise(unit, label, amount);
  }
  void RaiseBannerLoaded(const std::string& unit) { OnBannerLoaded.Raise(unit); }
  void RaiseBannerLoadFailed(const std::string& unit, int error = kAdErrorNoFill) {
    OnBannerLoadFailed.Raise(unit, error);
  }

 private:
  void Record(std::string_view op, std::string_view arg = {}) const;

  mutable std::vector<std::string> calls_;  // queries are calls too
  std::string key_;
  std::unordered_map<std::string, bool> interstitial_ready_;
  std::unordered_map<std::string, bool> rewarded_ready_;
  float updated_seconds_ = 0.f;
};

}  // namespace wk
