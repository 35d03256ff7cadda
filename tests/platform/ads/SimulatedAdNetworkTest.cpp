/*
 * Runs the simulated ad network frame by frame and compares the events it raises with expected
 * lists. Requests such as loading, showing and closing return without raising anything; their
 * events come from a later Update, so the tests step time and then read the recorded lines. Loads
 * need an Initialize that has already been through an Update, and a shown ad is used up. The last
 * tests cover the SDK key, which must not reach the log, and the installed SDK, which can be
 * replaced while it is raising an event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ScriptedAdSdk.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

constexpr float kDt = 0.1f;
const std::string kInter = "inter-1";
const std::string kReward = "reward-1";
const std::string kBanner = "banner-1";

// Every event of the network as one line, in the order it was raised.
class SimulatedAdNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Full fill and no automatic closing take chance out of the results; tests about either one
    // set their own value.
    sdk_.SetFillRate(1.f);
    sdk_.SetAutoClose(SimulatedAdNetwork::AutoClose::kNever);
    Record(sdk_, events_, subs_);
  }

  // Handlers write into `out` by reference, so it must outlive the subscriptions. In the fixture
  // `events_` is declared before `subs_` and is therefore destroyed after it. Each line holds the
  // event, the unit and, for failures, the error code.
  static void Record(AdSdk& sdk, std::vector<std::string>& out, Connections& subs) {
    auto one = [&out](const char* name) {
      return
          [&out, name](const std::string& unit) { out.push_back(std::string(name) + " " + unit); };
    };
    auto failed = [&out](const char* name) {
      return [&out, name](const std::string& unit, int error) {
        out.push_back(std::string(name) + " " + unit + " " + std::to_string(error));
      };
    };
    sdk.OnSdkInitialized.Subscribe(subs, [&out] { out.push_back("Initialized"); });
    sdk.OnInterstitialLoaded.Subscribe(subs, one("InterstitialLoaded"));
    sdk.OnInterstitialLoadFailed.Subscribe(subs, failed("InterstitialLoadFailed"));
    sdk.OnInterstitialDisplayed.Subscribe(subs, one("InterstitialDisplayed"));
    sdk.OnInterstitialDisplayFailed.Subscribe(subs, failed("InterstitialDisplayFailed"));
    sdk.OnInterstitialHidden.Subscribe(subs, one("InterstitialHidden"));
    sdk.OnRewardedLoaded.Subscribe(subs, one("RewardedLoaded"));
    sdk.OnRewardedLoadFailed.Subscribe(subs, failed("RewardedLoadFailed"));
    sdk.OnRewardedDisplayed.Subscribe(subs, one("RewardedDisplayed"));
    sdk.OnRewardedDisplayFailed.Subscribe(subs, failed("RewardedDisplayFailed"));
    sdk.OnRewardedHidden.Subscribe(subs, one("RewardedHidden"));
    sdk.OnRewardedReceivedReward.Subscribe(subs, [&out](const std::string& unit,
                                                        const std::string& label, int amount) {
      out.push_back("RewardedReceivedReward " + unit + " " + label + " " + std::to_string(amount));
    });
    sdk.OnBannerLoaded.Subscribe(subs, one("BannerLoaded"));
    sdk.OnBannerLoadFailed.Subscribe(subs, failed("BannerLoadFailed"));
  }

  void Advance(float seconds) {
    // Whole steps; a small margin so float sums land past the delay.
    const int steps = int(seconds / kDt + 0.5f);
    // The step count is rounded to the nearest whole number, so 1.4 s gives 14 updates even if the
    // float division lands slightly below 14.
    for (int i = 0; i < steps; ++i) sdk_.Update(kDt);
  }

  // The Update between Initialize and the loads is needed, because loads made before the network
  // has come up fail. The wait is one step longer than the load delay, and the events so far are
  // dropped so that a test sees only its own.
  void InitAndLoadBoth() {
    sdk_.Initialize();
    sdk_.Update(kDt);
    sdk_.LoadInterstitial(kInter);
    sdk_.LoadRewarded(kReward);
    Advance(SimulatedAdNetwork::kDefaultLoadDelay + kDt);
    ASSERT_TRUE(sdk_.IsInterstitialReady(kInter));
    ASSERT_TRUE(sdk_.IsRewardedReady(kReward));
    events_.clear();
  }

  SimulatedAdNetwork sdk_;
  std::vector<std::string> events_;
  Connections subs_;
};

// Both calls only queue their events, so nothing is raised before Update. The load was asked for
// first, so its failure with -1 comes ahead of Initialized, even though both arrive in the same
// frame.
TEST_F(SimulatedAdNetworkTest, InitialisedComesFromUpdateAndLoadsBeforeItFail) {
  sdk_.LoadInterstitial(kInter);
  sdk_.Initialize();
  EXPECT_TRUE(events_.empty());
  sdk_.Update(kDt);
  EXPECT_EQ(events_,
            (std::vector<std::string>{"InterstitialLoadFailed inter-1 -1", "Initialized"}));
  sdk_.Initialize();  // a second call raises nothing more
  Advance(1.f);
  EXPECT_EQ(events_.size(), 2u);
}

// The load is still pending after 1.4 s and done after 1.6 s, so the default delay lies between
// the two.
TEST_F(SimulatedAdNetworkTest, LoadCompletesAfterTheDelayOnly) {
  sdk_.Initialize();
  sdk_.Update(kDt);
  events_.clear();
  sdk_.LoadInterstitial(kInter);
  Advance(1.4f);
  EXPECT_FALSE(sdk_.IsInterstitialReady(kInter));
  EXPECT_TRUE(events_.empty());
  Advance(0.2f);
  EXPECT_TRUE(sdk_.IsInterstitialReady(kInter));
  EXPECT_FALSE(sdk_.IsRewardedReady(kInter));  // kinds do not share a unit's ad
  EXPECT_EQ(events_, (std::vector<std::string>{"InterstitialLoaded inter-1"}));
}

TEST_F(SimulatedAdNetworkTest, InterstitialFlowAndCloseAfterTwoSeconds) {
  InitAndLoadBoth();
  // Showing puts the panel up and uses the ad at once, while the Displayed event waits for the
  // next Update.
  sdk_.ShowInterstitial(kInter);
  EXPECT_TRUE(events_.empty());
  // Held as a reference, so the later checks read the panel's current state.
  const AdPanel& panel = sdk_.Panel();
  EXPECT_TRUE(panel.visible);
  EXPECT_EQ(panel.kind, "interstitial");
  EXPECT_EQ(panel.unit, kInter);
  EXPECT_FALSE(sdk_.IsInterstitialReady(kInter));

  sdk_.Update(kDt);
  EXPECT_EQ(events_, (std::vector<std::string>{"InterstitialDisplayed inter-1"}));
  // One step has already run, so 18 more make 1.9 s, just short of the two seconds after which
  // closing is allowed. Two further steps make 2.1 s and leave 5 - 2.1 = 2.9 s on the countdown.
  Advance(1.8f);  // 1.9 s shown
  EXPECT_FALSE(panel.can_close);
  EXPECT_FALSE(sdk_.PressClose());
  Advance(0.2f);
  EXPECT_TRUE(panel.can_close);
  EXPECT_NEAR(panel.remaining, 5.f - 2.1f, 1e-3f);
  EXPECT_TRUE(sdk_.PressClose());
  EXPECT_FALSE(panel.visible);
  EXPECT_EQ(events_.size(), 1u);  // hidden waits for the next frame
  sdk_.Update(kDt);
  EXPECT_EQ(events_, (std::vector<std::string>{"InterstitialDisplayed inter-1",
                                               "InterstitialHidden inter-1"}));
  EXPECT_FALSE(sdk_.IsInterstitialReady(kInter));
  EXPECT_TRUE(sdk_.IsRewardedReady(kReward));
}

// The rewarded video runs for 8 s: at 7.9 s it can neither be closed nor has it paid, and at 8.1 s
// it can be closed. The reward has to come before Hidden, so a handler of Hidden can already tell
// whether it was earned.
TEST_F(SimulatedAdNetworkTest, RewardedGrantsOnlyWhenPlayedOutThenHides) {
  InitAndLoadBoth();
  sdk_.SetReward("gold", 50);
  sdk_.ShowRewarded(kReward);
  Advance(7.9f);
  EXPECT_EQ(events_, (std::vector<std::string>{"RewardedDisplayed reward-1"}));
  EXPECT_EQ(sdk_.Panel().kind, "rewarded");
  EXPECT_FALSE(sdk_.Panel().can_close);
  EXPECT_FALSE(sdk_.PressClose());
  Advance(0.2f);
  EXPECT_TRUE(sdk_.Panel().can_close);
  // The countdown stops at exactly zero, although 0.1 s more than its length has passed.
  EXPECT_EQ(sdk_.Panel().remaining, 0.f);
  Advance(3.f);  // the video waits for its close control
  EXPECT_TRUE(sdk_.Panel().visible);
  ASSERT_TRUE(sdk_.PressClose());
  sdk_.Update(kDt);
  EXPECT_EQ(events_, (std::vector<std::string>{"RewardedDisplayed reward-1",
                                               "RewardedReceivedReward reward-1 gold 50",
                                               "RewardedHidden reward-1"}));
  EXPECT_FALSE(sdk_.IsRewardedReady(kReward));
}

// The interstitial closes by itself between 4.9 s and 5.1 s, and the rewarded ad within 8.1 s,
// without PressClose. No reward was set, so the default one, "reward" with amount 1, is paid.
TEST_F(SimulatedAdNetworkTest, AutoCloseEndsEachPanelAtItsCountdown) {
  sdk_.SetAutoClose(SimulatedAdNetwork::AutoClose::kAlways);
  InitAndLoadBoth();
  sdk_.ShowInterstitial(kInter);
  Advance(4.9f);
  EXPECT_TRUE(sdk_.Panel().visible);
  Advance(0.2f);
  EXPECT_FALSE(sdk_.Panel().visible);
  sdk_.ShowRewarded(kReward);
  Advance(8.1f);
  EXPECT_EQ(events_, (std::vector<std::string>{
                         "InterstitialDisplayed inter-1", "InterstitialHidden inter-1",
                         "RewardedDisplayed reward-1", "RewardedReceivedReward reward-1 reward 1",
                         "RewardedHidden reward-1"}));
}

// The code tells the cause: -24 when the unit has no ad loaded, -23 when another ad is already on
// screen.
struct NotReadyCase {
  bool rewarded;
  bool other_ad_on_screen;
  const char* event;
};

class ShowFailsTest : public SimulatedAdNetworkTest,
                      public ::testing::WithParamInterface<NotReadyCase> {};

TEST_P(ShowFailsTest, RaisesDisplayFailedOnTheNextUpdate) {
  const NotReadyCase c = GetParam();
  sdk_.Initialize();
  sdk_.Update(kDt);
  // The requested units are loaded as well, so the only thing in their way is the ad on screen.
  // The 2 s wait is longer than the load delay.
  if (c.other_ad_on_screen) {
    sdk_.LoadInterstitial("other");
    sdk_.LoadRewarded(kReward);
    sdk_.LoadInterstitial(kInter);
    Advance(2.f);
    sdk_.ShowInterstitial("other");
    sdk_.Update(kDt);
  }
  events_.clear();
  if (c.rewarded) {
    sdk_.ShowRewarded(kReward);
  } else {
    sdk_.ShowInterstitial(kInter);
  }
  EXPECT_TRUE(events_.empty());
  sdk_.Update(kDt);
  EXPECT_EQ(events_, std::vector<std::string>{c.event});
  // A refused show must leave the screen as it was: empty, or still showing the other ad.
  EXPECT_EQ(sdk_.Panel().visible, c.other_ad_on_screen);
  if (c.other_ad_on_screen) {
    EXPECT_EQ(sdk_.Panel().unit, "other");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowFailsTest,
    ::testing::Values(NotReadyCase{false, false, "InterstitialDisplayFailed inter-1 -24"},
                      NotReadyCase{true, false, "RewardedDisplayFailed reward-1 -24"},
                      NotReadyCase{false, true, "InterstitialDisplayFailed inter-1 -23"},
                      NotReadyCase{true, true, "RewardedDisplayFailed reward-1 -23"}));

// The handler asks again from inside the failure event. That new failure has to wait for the next
// Update; if it were raised in the same one, the handler would keep calling itself without end.
TEST_F(SimulatedAdNetworkTest, HandlerThatShowsAgainOnFailureWaitsAFrame) {
  sdk_.Initialize();
  sdk_.Update(kDt);
  int failures = 0;
  sdk_.OnInterstitialDisplayFailed.Subscribe(subs_, [&](const std::string& unit, int) {
    ++failures;
    sdk_.ShowInterstitial(unit);
  });
  sdk_.ShowInterstitial(kInter);
  sdk_.Update(kDt);
  EXPECT_EQ(failures, 1);
  sdk_.Update(kDt);
  EXPECT_EQ(failures, 2);
}

struct FillCase {
  float rate;
  const char* event;
};

class FillRateTest : public SimulatedAdNetworkTest,
                     public ::testing::WithParamInterface<FillCase> {};

// Rates 0 and 1 must hold for all 50 loads, not just on average. When an ad is ready, it is shown
// and closed, so the next pass starts with the unit empty.
TEST_P(FillRateTest, EveryLoadFollowsTheRate) {
  sdk_.SetFillRate(GetParam().rate);
  sdk_.SetLoadDelay(0.f);
  // A video of zero length can be closed after an Update in which no time passes, which is what
  // the loop below does.
  sdk_.SetRewardedSeconds(0.f);
  sdk_.Initialize();
  sdk_.Update(kDt);
  events_.clear();
  for (int i = 0; i < 50; ++i) {
    sdk_.LoadRewarded(kReward);
    sdk_.Update(kDt);  // a zero delay still waits for the next frame
    if (sdk_.IsRewardedReady(kReward)) {
      sdk_.ShowRewarded(kReward);
      sdk_.Update(0.f);
      ASSERT_TRUE(sdk_.PressClose());
    }
  }
  int matching = 0;
  // The comparison adds 1 for each matching line, so other events, such as display and reward, are
  // skipped.
  for (const std::string& e : events_) matching += e == GetParam().event;
  EXPECT_EQ(matching, 50);
}

INSTANTIATE_TEST_SUITE_P(Rates, FillRateTest,
                         ::testing::Values(FillCase{0.f, "RewardedLoadFailed reward-1 204"},
                                           FillCase{1.f, "RewardedLoaded reward-1"}));

// Each run uses a network of its own, so two equal strings mean that the seed alone decides the
// fills. At a rate of one half, the 64 loads must also contain both results; a generator stuck on
// one value would pass the equality check.
TEST_F(SimulatedAdNetworkTest, SameSeedGivesTheSameFills) {
  auto outcomes = [](std::uint32_t seed) {
    SimulatedAdNetwork sdk;
    sdk.SetSeed(seed);
    sdk.SetFillRate(0.5f);
    sdk.SetLoadDelay(0.f);
    // With no wait before closing, the ad shown in a pass can be closed in that same pass.
    sdk.SetInterstitialSkipAfter(0.f);
    sdk.Initialize();
    sdk.Update(kDt);
    std::string fills;
    for (int i = 0; i < 64; ++i) {
      sdk.LoadInterstitial(kInter);
      sdk.Update(kDt);
      const bool ready = sdk.IsInterstitialReady(kInter);
      fills += ready ? '1' : '0';
      if (ready) sdk.ShowInterstitial(kInter);
      sdk.PressClose();
    }
    return fills;
  };
  const std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a.find('0'), std::string::npos);
  EXPECT_NE(a.find('1'), std::string::npos);
}

// A banner made before initialisation fails with -1 and has to be created again. ShowBanner may
// come before the load is done: the wish is kept, and the banner appears once it has loaded.
TEST_F(SimulatedAdNetworkTest, BannerShowsOnceLoadedAndGoesOnDestroy) {
  sdk_.CreateBanner(kBanner, AdBannerPosition::kTopCenter);
  sdk_.Initialize();
  sdk_.Update(kDt);
  EXPECT_EQ(events_, (std::vector<std::string>{"BannerLoadFailed banner-1 -1", "Initialized"}));
  events_.clear();

  sdk_.CreateBanner(kBanner, AdBannerPosition::kTopCenter);
  sdk_.ShowBanner(kBanner);
  EXPECT_FALSE(sdk_.Banner().visible);
  Advance(1.6f);
  EXPECT_EQ(events_, (std::vector<std::string>{"BannerLoaded banner-1"}));
  EXPECT_TRUE(sdk_.Banner().visible);
  EXPECT_EQ(sdk_.Banner().position, AdBannerPosition::kTopCenter);
  EXPECT_EQ(sdk_.Banner().unit, kBanner);

  sdk_.DestroyBanner(kBanner);
  EXPECT_FALSE(sdk_.Banner().visible);
  Log::Capture cap;
  // The destroyed banner is unknown again, so showing it logs one error and displays nothing.
  sdk_.ShowBanner(kBanner);
  EXPECT_FALSE(sdk_.Banner().visible);
  EXPECT_EQ(cap.Errors(), 1);
}

// One CreateBanner leads to two failures within 3.1 s, so the network starts the next load by
// itself after each miss. Two default delays fit into that time and a third does not.
TEST_F(SimulatedAdNetworkTest, BannerWithoutFillKeepsRetrying) {
  sdk_.SetFillRate(0.f);
  sdk_.Initialize();
  sdk_.Update(kDt);
  events_.clear();
  sdk_.CreateBanner(kBanner, AdBannerPosition::kBottomCenter);
  sdk_.ShowBanner(kBanner);
  Advance(3.1f);
  EXPECT_EQ(events_, (std::vector<std::string>{"BannerLoadFailed banner-1 204",
                                               "BannerLoadFailed banner-1 204"}));
  EXPECT_FALSE(sdk_.Banner().visible);
}

// A made-up key of the stored-key shape; nothing may ever repeat it.
const std::string kDistinctiveKey = "QzX7-wildkin_SECRET_" + std::string(60, 'k') + "-9_Zq7";

TEST(AdSdkKey, StoredKeyIsPassedButNeverLogged) {
  // The made-up key has 20 + 60 + 6 = 86 characters, the length the format check asks for.
  ASSERT_EQ(kDistinctiveKey.size(), 86u);
  ASSERT_TRUE(AdSdk::IsWellFormedKey(kDistinctiveKey));
  auto store = MakeMemoryStore();
  Prefs::Install(store.get());
  Prefs::SetString(kAdSdkKeySetting, kDistinctiveKey);
  const std::string stored = AdSdk::StoredSdkKey();
  EXPECT_EQ(stored, kDistinctiveKey);

  Log::Capture cap;
  // The second key is 41 characters long and so malformed, but it begins like the first. A message
  // quoting a rejected key would therefore be caught too.
  for (const std::string& key : {stored, stored.substr(0, 40) + "!"}) {
    SimulatedAdNetwork sdk;
    sdk.SetFillRate(0.5f);
    sdk.SetSdkKey(key);
    sdk.Initialize();
    // Mixes fills, misses, refused shows and an unknown banner, to make the network log as many
    // kinds of message as possible.
    for (int i = 0; i < 60; ++i) {
      sdk.LoadInterstitial(kInter);
      sdk.LoadRewarded(kReward);
      sdk.ShowInterstitial(kInter);
      sdk.ShowRewarded(kReward);
      sdk.ShowBanner("no-such-banner");
      sdk.Update(0.5f);
      sdk.PressClose();
    }
  }
  ScriptedAdSdk scripted;
  scripted.SetSdkKey(stored);
  EXPECT_EQ(scripted.SdkKey(), stored);
  EXPECT_EQ(scripted.Calls(), std::vector<std::string>{"SetSdkKey"});

  // Without at least one log line the search below would pass without testing anything.
  EXPECT_FALSE(cap.Lines().empty());
  // The first 20 characters are the distinctive part in front of the repeated letter, so a
  // shortened key in the log is found as well.
  const std::string fragment = kDistinctiveKey.substr(0, 20);
  for (const LogLine& line : cap.Lines()) EXPECT_EQ(line.text.find(fragment), std::string::npos);
  Prefs::Install(nullptr);
  EXPECT_EQ(AdSdk::StoredSdkKey(), "");
}

// A key has exactly 86 characters; letters, '-' and '_' are accepted. 85 and 87 characters fail,
// and so do a '+' or a space at the right length.
TEST(AdSdkKey, WellFormedKeys) {
  const std::string good(86, 'a');
  EXPECT_TRUE(AdSdk::IsWellFormedKey(good));
  EXPECT_TRUE(AdSdk::IsWellFormedKey(std::string(43, '-') + std::string(43, '_')));
  EXPECT_FALSE(AdSdk::IsWellFormedKey(""));
  EXPECT_FALSE(AdSdk::IsWellFormedKey(good.substr(1)));
  EXPECT_FALSE(AdSdk::IsWellFormedKey(good + "a"));
  EXPECT_FALSE(AdSdk::IsWellFormedKey(good.substr(1) + "+"));
  EXPECT_FALSE(AdSdk::IsWellFormedKey(good.substr(1) + " "));
}

TEST(AdSdkRegistry, DefaultsToTheSimulatedNetworkAndMaySwapFromAHandler) {
  // Installing null brings back the default network, so the test starts from a known SDK whatever
  // ran before it.
  AdSdk::Install(nullptr);
  ASSERT_NE(SimulatedAdNetwork::Active(), nullptr);
  EXPECT_EQ(SimulatedAdNetwork::Active(), &AdSdk::Current());

  // Replacing the SDK from inside one of its own events must not free it under the raise.
  bool swapped = false;
  Connections subs;
  AdSdk::Current().OnSdkInitialized.Subscribe(subs, [&] {
    AdSdk::Install(std::make_unique<ScriptedAdSdk>());
    swapped = true;
  });
  // This second handler gives the event something left to call after the swap, so the old SDK has
  // to stay alive until the raise has finished.
  AdSdk::Current().OnSdkInitialized.Subscribe(subs, [] {});
  AdSdk::Current().Initialize();
  AdSdk::Current().Update(kDt);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(SimulatedAdNetwork::Active(), nullptr);
  EXPECT_NE(dynamic_cast<ScriptedAdSdk*>(&AdSdk::Current()), nullptr);
  // The installed SDK is shared by the whole program, so the default is put back for later tests.
  AdSdk::Install(nullptr);
  EXPECT_NE(SimulatedAdNetwork::Active(), nullptr);
}

}  // namespace
}  // namespace wk
