/*
 * Turns ad calls into text lines that a test can compare. Requests and readiness queries go
 * through Record into one list, in call order, and CountOf reads that list back. The ready flags
 * live apart from it: loading or showing a unit leaves them unchanged, so a test moves them itself
 * through the two setters.
 */
#include "platform/ads/ScriptedAdSdk.h"

#include <algorithm>

namespace wk {

void ScriptedAdSdk::Record(std::string_view op, std::string_view arg) const {
  std::string line(op);
  if (!arg.empty()) {
    line += ' ';
    line += arg;
  }
  calls_.push_back(std::move(line));
}

// Matches whole lines: after a load of unit-1, "LoadInterstitial unit-1" counts once and
// "LoadInterstitial" alone counts zero.
int ScriptedAdSdk::CountOf(std::string_view call) const {
  return int(std::count(calls_.begin(), calls_.end(), call));
}

void ScriptedAdSdk::SetSdkKey(std::string_view key) {
  key_ = std::string(key);
  Record("SetSdkKey");
}

void ScriptedAdSdk::Initialize() {
  Record("Initialize");
}

void ScriptedAdSdk::LoadInterstitial(const std::string& unit) {
  Record("LoadInterstitial", unit);
}

bool ScriptedAdSdk::IsInterstitialReady(const std::string& unit) const {
  Record("IsInterstitialReady", unit);
  // Uses find because operator[] would insert and cannot be called in a const method; a unit that
  // was never set reads as not ready.
  auto it = interstitial_ready_.find(unit);
  return it != interstitial_ready_.end() && it->second;
}

void ScriptedAdSdk::ShowInterstitial(const std::string& unit) {
  Record("ShowInterstitial", unit);
}

void ScriptedAdSdk::LoadRewarded(const std::string& unit) {
  Record("LoadRewarded", unit);
}

bool ScriptedAdSdk::IsRewardedReady(const std::string& unit) const {
  Record("IsRewardedReady", unit);
  auto it = rewarded_ready_.find(unit);
  return it != rewarded_ready_.end() && it->second;
}

void ScriptedAdSdk::ShowRewarded(const std::string& unit) {
  Record("ShowRewarded", unit);
}

void ScriptedAdSdk::CreateBanner(const std::string& unit, AdBannerPosition position) {
  Record("CreateBanner", unit + " " + ToString(position));
}

void ScriptedAdSdk::ShowBanner(const std::string& unit) {
  Record("ShowBanner", unit);
}

void ScriptedAdSdk::DestroyBanner(const std::string& unit) {
  Record("DestroyBanner", unit);
}

void ScriptedAdSdk::Update(float real_dt) {
  updated_seconds_ += real_dt;
}

void ScriptedAdSdk::SetInterstitialReady(const std::string& unit, bool ready) {
  interstitial_ready_[unit] = ready;
}

void ScriptedAdSdk::SetRewardedReady(const std::string& unit, bool ready) {
  rewarded_ready_[unit] = ready;
}

}  // namespace wk
