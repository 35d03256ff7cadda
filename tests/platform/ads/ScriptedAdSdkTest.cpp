/*
 * Checks the hand-driven ad SDK used in tests. Calls made to it are only written down, readiness
 * is whatever the test sets, and events fire only through the Raise methods. These three parts do
 * not affect each other: loading makes nothing ready, showing uses nothing up, and raising an
 * event adds nothing to the call list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ScriptedAdSdk.h"

namespace wk {
namespace {

TEST(ScriptedAdSdk, RecordsEveryCallInOrder) {
  ScriptedAdSdk sdk;
  sdk.SetSdkKey("not-a-real-key");
  sdk.Initialize();
  // A load is recorded but does not make the unit ready, as the next check shows.
  sdk.LoadInterstitial("i-1");
  EXPECT_FALSE(sdk.IsInterstitialReady("i-1"));
  sdk.ShowInterstitial("i-1");
  sdk.LoadRewarded("r-1");
  EXPECT_FALSE(sdk.IsRewardedReady("r-1"));
  sdk.ShowRewarded("r-1");
  sdk.CreateBanner("b-1", AdBannerPosition::kBottomCenter);
  sdk.ShowBanner("b-1");
  sdk.DestroyBanner("b-1");
  // Updates are left out of the call list; their times are summed instead, here 0.25 + 0.25 = 0.5.
  sdk.Update(0.25f);
  sdk.Update(0.25f);

  // Readiness queries are recorded like other calls, so code that polls them adds lines to this
  // list. The SDK key is left out of its line.
  EXPECT_EQ(
      sdk.Calls(),
      (std::vector<std::string>{
          "SetSdkKey", "Initialize", "LoadInterstitial i-1", "IsInterstitialReady i-1",
          "ShowInterstitial i-1", "LoadRewarded r-1", "IsRewardedReady r-1", "ShowRewarded r-1",
          "CreateBanner b-1 BottomCenter", "ShowBanner b-1", "DestroyBanner b-1"}));
  EXPECT_EQ(sdk.CountOf("LoadInterstitial i-1"), 1);
  EXPECT_FALSE(sdk.Called("LoadInterstitial i-2"));
  EXPECT_FLOAT_EQ(sdk.UpdatedSeconds(), 0.5f);
  sdk.ClearCalls();
  EXPECT_TRUE(sdk.Calls().empty());
}

// The same unit name is used for both kinds, so a flag shared between interstitial and rewarded
// ads would show up here.
TEST(ScriptedAdSdk, ReadinessIsSetByHandPerKindAndUnit) {
  ScriptedAdSdk sdk;
  sdk.SetInterstitialReady("u", true);
  EXPECT_TRUE(sdk.IsInterstitialReady("u"));
  EXPECT_FALSE(sdk.IsRewardedReady("u"));
  EXPECT_FALSE(sdk.IsInterstitialReady("other"));
  sdk.ShowInterstitial("u");  // showing changes nothing: the test decides
  EXPECT_TRUE(sdk.IsInterstitialReady("u"));
  sdk.SetInterstitialReady("u", false);
  sdk.SetRewardedReady("u", true);
  EXPECT_FALSE(sdk.IsInterstitialReady("u"));
  EXPECT_TRUE(sdk.IsRewardedReady("u"));
}

TEST(ScriptedAdSdk, RaisesEachEventAtOnceWithItsArguments) {
  ScriptedAdSdk sdk;
  Connections subs;
  std::vector<std::string> got;
  // These helpers build handlers that add a short label and the event's arguments to `got`. The
  // label is captured as a pointer, which works because the callers pass string literals.
  auto unit = [&got](const char* n) {
    return [&got, n](const std::string& u) { got.push_back(std::string(n) + " " + u); };
  };
  auto code = [&got](const char* n) {
    return [&got, n](const std::string& u, int e) {
      got.push_back(std::string(n) + " " + u + " " + std::to_string(e));
    };
  };
  sdk.OnSdkInitialized.Subscribe(subs, [&got] { got.push_back("init"); });
  sdk.OnInterstitialLoaded.Subscribe(subs, unit("il"));
  sdk.OnInterstitialLoadFailed.Subscribe(subs, code("ilf"));
  sdk.OnInterstitialDisplayed.Subscribe(subs, unit("id"));
  sdk.OnInterstitialDisplayFailed.Subscribe(subs, code("idf"));
  sdk.OnInterstitialHidden.Subscribe(subs, unit("ih"));
  sdk.OnRewardedLoaded.Subscribe(subs, unit("rl"));
  sdk.OnRewardedLoadFailed.Subscribe(subs, code("rlf"));
  sdk.OnRewardedDisplayed.Subscribe(subs, unit("rd"));
  sdk.OnRewardedDisplayFailed.Subscribe(subs, code("rdf"));
  sdk.OnRewardedHidden.Subscribe(subs, unit("rh"));
  sdk.OnRewardedReceivedReward.Subscribe(
      subs, [&got](const std::string& u, const std::string& l, int a) {
        got.push_back("rr " + u + " " + l + " " + std::to_string(a));
      });
  sdk.OnBannerLoaded.Subscribe(subs, unit("bl"));
  sdk.OnBannerLoadFailed.Subscribe(subs, code("blf"));

  // Calls without an error code test the defaults: 204 for a failed load and -24 for a failed
  // rewarded display. The explicit 7 and 3 show that a given code replaces them.
  sdk.RaiseSdkInitialized();
  sdk.RaiseInterstitialLoaded("i");
  sdk.RaiseInterstitialLoadFailed("i");
  sdk.RaiseInterstitialDisplayed("i");
  sdk.RaiseInterstitialDisplayFailed("i", 7);
  sdk.RaiseInterstitialHidden("i");
  sdk.RaiseRewardedLoaded("r");
  sdk.RaiseRewardedLoadFailed("r", 3);
  sdk.RaiseRewardedDisplayed("r");
  sdk.RaiseRewardedDisplayFailed("r");
  sdk.RaiseRewardedReceivedReward("r", "gold", 50);
  sdk.RaiseRewardedHidden("r");
  sdk.RaiseBannerLoaded("b");
  sdk.RaiseBannerLoadFailed("b");

  // No Update runs in this test, so the handlers must have been called inside the Raise calls, in
  // the same order.
  EXPECT_EQ(got, (std::vector<std::string>{"init", "il i", "ilf i 204", "id i", "idf i 7", "ih i",
                                           "rl r", "rlf r 3", "rd r", "rdf r -24", "rr r gold 50",
                                           "rh r", "bl b", "blf b 204"}));
  EXPECT_TRUE(sdk.Calls().empty());  // raising is the test's doing, not a call
}

}  // namespace
}  // namespace wk
