/*
 * Checks how the ad manager covers and uncovers the game around interstitials, rewarded videos,
 * banners and the development panel. The tests load a scene with the manager and one game button,
 * let the SDK report that it is ready, ask for an ad, then raise the SDK events that end it. They
 * watch time scale, sound volume, input and the callbacks on the game's side, and the recorded
 * calls on the SDK's side. Load always comes before the ready event, because the manager
 * initialises the SDK in its first frame.
 */
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiService.h"

namespace {

constexpr const char* kInterstitial = "wildkin-interstitial";
constexpr const char* kRewarded = "wildkin-rewarded";

// The manager from its template, and one button of the game under it.
constexpr const char* kScene = R"({"entities":[
  {"name":"EventSystem","components":[{"type":"EventSystem"}]},
  {"name":"AdsManager","template":"services/ads_manager"},
  {"name":"HUD","components":[{"type":"RectTransform","anchor_min":[0,0],"anchor_max":[1,1]},
     {"type":"Canvas"}],
   "children":[{"name":"Jump","components":[
     {"type":"RectTransform","anchor_min":[0,0],"anchor_max":[0,0],"anchored_position":[100,100],
      "size_delta":[100,100]},
     {"type":"Image","raycast_target":true},{"type":"Button","shortcut":"Space"}]}]}]})";

class AdsManagerTest : public ServicesTest {
 protected:
  VHAdsManager* Load(std::string_view name = "game") {
    tw->Load(kScene, name);
    tw->Frames(1);  // Start: the SDK is initialised
    return VHAdsManager::Instance();
  }
  // The SDK says it is ready: both units start loading.
  VHAdsManager* LoadInitialised() {
    VHAdsManager* m = Load();
    sdk->RaiseSdkInitialized();
    return m;
  }
  // The listener is added on the first call, so a test calls this once before the clicks it wants
  // counted and again to read the total. The flag keeps a second call from adding a second
  // listener, which would count each click twice.
  int Jumps() {
    wk::Button* b = tw->world().Find("HUD/Jump")->GetComponent<wk::Button>();
    if (!hooked_) {
      b->AddListener([this] { ++jumps_; });
      hooked_ = true;
    }
    return jumps_;
  }
  bool ClickJump() { return wk::UiService::Get()->ClickButton("HUD/Jump"); }

  int jumps_ = 0;
  bool hooked_ = false;
};

TEST_F(AdsManagerTest, OneManagerLivesAcrossSceneLoadsAndALaterCopyRemovesItself) {
  VHAdsManager* first = Load("menu");
  ASSERT_NE(first, nullptr);
  // Being in the persistent scene is what lets the manager outlive the load of "game" below.
  EXPECT_EQ(first->entity().scene(), &tw->world().persistent_scene());
  Load("game");
  tw->Frames(1);
  EXPECT_EQ(VHAdsManager::Instance(), first);
  EXPECT_EQ(tw->world().FindObjectsOfType<VHAdsManager>(true).size(), 1u);
  // The SDK was set up once, by the first manager.
  EXPECT_EQ(sdk->CountOf("Initialize"), 1);
}

TEST_F(AdsManagerTest, StartSetsTheKeyAndInitialisesThenLoadsOneOfEach) {
  // Stored before Load, since the manager hands the key to the SDK in its first frame.
  tw->store().SetString(wk::kAdSdkKeySetting, std::string(86, 'k'));
  Load();
  EXPECT_EQ(sdk->SdkKey(), std::string(86, 'k'));
  EXPECT_TRUE(sdk->Called("Initialize"));
  // No unit may load until the SDK has reported that it is initialised.
  EXPECT_FALSE(sdk->Called(std::string("LoadInterstitial ") + kInterstitial));
  sdk->RaiseSdkInitialized();
  EXPECT_EQ(sdk->CountOf(std::string("LoadInterstitial ") + kInterstitial), 1);
  EXPECT_EQ(sdk->CountOf(std::string("LoadRewarded ") + kRewarded), 1);
}

TEST_F(AdsManagerTest, AnInterstitialMutesStopsTimeAndHoldsInputUntilItCloses) {
  VHAdsManager* m = LoadInitialised();
  // Hooks the listener before the ad goes up, so a click that slipped through would be counted.
  Jumps();
  sdk->SetInterstitialReady(kInterstitial, true);
  int completed = 0;
  m->ShowInterstitial([&] { ++completed; });
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_EQ(wk::AudioListener::volume(), 0.0f);
  EXPECT_TRUE(m->AdUp());

  // The game hears nothing while the ad is up: no click, no shortcut, no stick.
  wk::Input::InjectAxis("Vertical", 1);
  EXPECT_EQ(wk::Input::GetAxis("Vertical"), 0.0f);
  EXPECT_FALSE(ClickJump());
  wk::Input::SetKeyState(wk::Key::Space, true);
  // Frames with the key held down give the shortcut its chance to fire. The key is released while
  // the ad is still up, so that it can't trigger a jump after the close.
  tw->Frames(2);
  wk::Input::SetKeyState(wk::Key::Space, false);
  EXPECT_EQ(Jumps(), 0);
  EXPECT_EQ(completed, 0);

  sdk->RaiseInterstitialDisplayed(kInterstitial);
  sdk->RaiseInterstitialHidden(kInterstitial);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_EQ(wk::AudioListener::volume(), 1.0f);
  EXPECT_FALSE(m->AdUp());
  // The value injected during the ad was only masked: it reads 1 again without being injected a
  // second time.
  EXPECT_EQ(wk::Input::GetAxis("Vertical"), 1.0f);
  EXPECT_TRUE(ClickJump());
  EXPECT_EQ(Jumps(), 1);
  // Loaded again at once for the next request.
  EXPECT_EQ(sdk->CountOf(std::string("LoadInterstitial ") + kInterstitial), 2);
  // One show from request to close counts as one interstitial, however many events it raised.
  EXPECT_EQ(VHAdsManager::counts().interstitials, 1);
}

TEST_F(AdsManagerTest, WithNothingReadyAPausedGameStaysPaused) {
  VHAdsManager* m = LoadInitialised();
  wk::Time::SetScale(0);  // behind the death screen
  m->ShowInterstitial();
  EXPECT_TRUE(sdk->Called(std::string("ShowInterstitial ") + kInterstitial));  // asked anyway
  EXPECT_FALSE(m->AdUp());
  // The scale was already 0 before the request and no ad covered the game, so the failure must not
  // set it back to 1 and start the game behind the death screen. The failure does ask for a new
  // load: one after initialisation and one here make 2.
  sdk->RaiseInterstitialDisplayFailed(kInterstitial);
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_EQ(sdk->CountOf(std::string("LoadInterstitial ") + kInterstitial), 2);
}

TEST_F(AdsManagerTest, TwoInterstitialRequestsInARowKeepOnlyTheSecondAction) {
  VHAdsManager* m = LoadInitialised();
  std::vector<int> called;
  m->ShowInterstitial([&] { called.push_back(1); });  // nothing ready: nothing covers the game
  sdk->SetInterstitialReady(kInterstitial, true);
  // The first request never got an ad, so its action is still pending when this one replaces it.
  // The close then runs action 2 alone.
  m->ShowInterstitial([&] { called.push_back(2); });
  sdk->RaiseInterstitialHidden(kInterstitial);
  EXPECT_EQ(called, std::vector<int>{2});
}

TEST_F(AdsManagerTest, NothingIsShownOverAnAdThatIsStillUp) {
  VHAdsManager* m = LoadInitialised();
  sdk->SetInterstitialReady(kInterstitial, true);
  sdk->SetRewardedReady(kRewarded, true);
  std::vector<std::string> called;
  m->ShowInterstitial([&] { called.push_back("first"); });
  // With an ad on screen the later request is dropped and the first action kept, the opposite of
  // two requests with nothing showing.
  m->ShowInterstitial([&] { called.push_back("second"); });
  int answers = 0;
  // Starts as true, so the false checked below can only come from the callback. The refused video
  // answers at once, without waiting for the interstitial to close, so its caller isn't left
  // hanging.
  bool paid = true;
  m->ShowRewarded([&](bool completed) {
    ++answers;
    paid = completed;
  });
  EXPECT_EQ(sdk->CountOf(std::string("ShowInterstitial ") + kInterstitial), 1);
  EXPECT_FALSE(sdk->Called(std::string("ShowRewarded ") + kRewarded));
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(paid);
  sdk->RaiseInterstitialHidden(kInterstitial);
  EXPECT_EQ(called, std::vector<std::string>{"first"});
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
}

// What the SDK raises after a rewarded show, and whether the video pays.
struct RewardedCase {
  const char* name;
  std::vector<std::string> events;
  bool paid;
};

class RewardedTest : public AdsManagerTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedTest, PaysOnlyForAVideoThatGrantedItsReward) {
  VHAdsManager* m = LoadInitialised();
  sdk->SetRewardedReady(kRewarded, true);
  std::vector<bool> answers;
  int completed = 0, uncompleted = 0;
  m->ShowRewarded([&](bool c) { answers.push_back(c); });
  EXPECT_EQ(wk::Time::Scale(), 0.0f);
  EXPECT_EQ(wk::AudioListener::volume(), 0.0f);
  for (const std::string& e : GetParam().events) {
    if (e == "displayed") sdk->RaiseRewardedDisplayed(kRewarded);
    if (e == "reward") sdk->RaiseRewardedReceivedReward(kRewarded);
    if (e == "hidden") sdk->RaiseRewardedHidden(kRewarded);
    if (e == "failed") sdk->RaiseRewardedDisplayFailed(kRewarded);
  }
  // Exactly one answer per video: PlayedOut raises both a reward and a close, yet the list must be
  // {true} and not {true, false}.
  EXPECT_EQ(answers, std::vector<bool>{GetParam().paid});
  EXPECT_EQ(wk::Time::Scale(), 1.0f);
  EXPECT_EQ(wk::AudioListener::volume(), 1.0f);
  EXPECT_FALSE(m->AdUp());
  EXPECT_EQ(VHAdsManager::counts().rewards, GetParam().paid ? 1 : 0);

  // The two-action form: each event runs its own action, in the order of the events.
  sdk->SetRewardedReady(kRewarded, true);
  // Here the second action belongs to the close itself and not to a missing reward. PlayedOut runs
  // both actions once, ClosedEarly only the second, and FailedToDisplay neither.
  m->ShowRewarded([&] { ++completed; }, [&] { ++uncompleted; });
  for (const std::string& e : GetParam().events) {
    if (e == "reward") sdk->RaiseRewardedReceivedReward(kRewarded);
    if (e == "hidden") sdk->RaiseRewardedHidden(kRewarded);
    if (e == "failed") sdk->RaiseRewardedDisplayFailed(kRewarded);
  }
  EXPECT_EQ(completed, GetParam().paid ? 1 : 0);
  EXPECT_EQ(uncompleted, GetParam().events.back() == "hidden" ? 1 : 0);
}

// The last argument names each test after its case, so a failure reads as ClosedEarly and not as
// an index.
INSTANTIATE_TEST_SUITE_P(
    Videos, RewardedTest,
    ::testing::Values(RewardedCase{"PlayedOut", {"displayed", "reward", "hidden"}, true},
                      RewardedCase{"ClosedEarly", {"displayed", "hidden"}, false},
                      RewardedCase{"FailedToDisplay", {"failed"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsManagerTest, ARewardedVideoHoldsTheGameUntilItClosesAfterItsReward) {
  VHAdsManager* m = LoadInitialised();
  sdk->SetRewardedReady(kRewarded, true);
  Jumps();
  m->ShowRewarded([](bool) {});
  sdk->RaiseRewardedReceivedReward(kRewarded);
  // Played out but still on screen: input stays held until the close.
  EXPECT_TRUE(m->AdUp());
  EXPECT_FALSE(ClickJump());
  sdk->RaiseRewardedHidden(kRewarded);
  EXPECT_TRUE(ClickJump());
}

TEST_F(AdsManagerTest, AFailedLoadIsRetriedThreeGameSecondsLaterEveryTime) {
  LoadInitialised();
  const std::string load = std::string("LoadRewarded ") + kRewarded;
  // Initialisation made the first load. After failure 1 the count is still 1 at 2.9 s and 2 at 3.1
  // s; after failure 2 it goes from 2 to 3 in the same way, so the retry doesn't stop after one
  // attempt.
  for (int failure = 1; failure <= 2; ++failure) {
    sdk->RaiseRewardedLoadFailed(kRewarded);
    tw->Advance(2.9);
    EXPECT_EQ(sdk->CountOf(load), failure) << failure;
    tw->Advance(0.2);
    EXPECT_EQ(sdk->CountOf(load), failure + 1) << failure;
  }
  // Game seconds: a paused game waits.
  sdk->RaiseInterstitialLoadFailed(kInterstitial);
  // Five seconds pass with the scale at 0 and none of them count, so the retry needs its full
  // three seconds after the game resumes.
  wk::Time::SetScale(0);
  tw->Advance(5);
  EXPECT_EQ(sdk->CountOf(std::string("LoadInterstitial ") + kInterstitial), 1);
  wk::Time::SetScale(1);
  tw->Advance(3.1);
  EXPECT_EQ(sdk->CountOf(std::string("LoadInterstitial ") + kInterstitial), 2);
}

TEST_F(AdsManagerTest, ADevelopmentBuildGrantsAtOnceAndShowsItsPanelUntilClosed) {
  // Overrides the release setting made by the fixture, before the scene and its manager are
  // loaded.
  tw->store().SetInt("app.development_build", 1);
  VHAdsManager* m = LoadInitialised();
  Jumps();
  wk::Entity* panel = m->adCanvasGO.Get();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->active_self());
  // Starts as true, so finding it false shows both that the reward action ran and that the panel
  // was still down at that moment.
  bool panel_up_when_paid = true;
  m->ShowRewarded([&] { panel_up_when_paid = panel->active_self(); }, {});
  EXPECT_FALSE(panel_up_when_paid);  // the reward came first
  EXPECT_TRUE(panel->active_self());
  EXPECT_EQ(m->fakeAdevertText->text, "Rewarded Video Ads");
  EXPECT_EQ(wk::Time::Scale(), 1.0f);  // time and sound are not touched
  // The development path stands in for the SDK entirely: the reward is granted without a show
  // call.
  EXPECT_FALSE(sdk->Called(std::string("ShowRewarded ") + kRewarded));
  // The panel stays, and it alone takes input, until its close button.
  tw->Advance(10);
  EXPECT_TRUE(panel->active_self());
  EXPECT_FALSE(ClickJump());
  // Closing the panel by its own button is what gives input back; the ten seconds before didn't.
  EXPECT_TRUE(wk::UiService::Get()->ClickButton("AdsManager/AdCanvas/CloseButton"));
  EXPECT_FALSE(panel->active_self());
  EXPECT_TRUE(ClickJump());

  int interstitial_done = 0;
  // Interstitials behave alike here: the action has run by the time the call returns, with no
  // close needed.
  m->ShowInterstitial([&] { ++interstitial_done; });
  EXPECT_EQ(interstitial_done, 1);
  EXPECT_EQ(m->fakeAdevertText->text, "Interstitial Ads");
  EXPECT_FALSE(sdk->Called(std::string("ShowInterstitial ") + kInterstitial));
}

TEST_F(AdsManagerTest, TheBannerComesTwoGameSecondsAfterShowBannerOnlyWhenNeeded) {
  VHAdsManager* m = LoadInitialised();
  // isNeedBanner has not been set, so this request comes to nothing even after three seconds.
  m->ShowBanner();
  tw->Advance(3);
  EXPECT_FALSE(sdk->Called("CreateBanner wildkin-banner BottomCenter"));
  m->isNeedBanner = true;
  m->ShowBanner();
  wk::Time::SetScale(0);
  // Paused time doesn't bring the banner closer: after these 3 s it still needs the full two, so
  // 1.9 s is too early and 2.1 s is enough.
  tw->Advance(3);
  EXPECT_FALSE(sdk->Called("CreateBanner wildkin-banner BottomCenter"));
  wk::Time::SetScale(1);
  tw->Advance(1.9);
  EXPECT_FALSE(sdk->Called("CreateBanner wildkin-banner BottomCenter"));
  tw->Advance(0.2);
  EXPECT_TRUE(sdk->Called("CreateBanner wildkin-banner BottomCenter"));
  EXPECT_TRUE(sdk->Called("ShowBanner wildkin-banner"));
  // Hiding destroys the banner at the SDK instead of keeping it for later.
  m->HideBanner();
  EXPECT_TRUE(sdk->Called("DestroyBanner wildkin-banner"));
}

TEST_F(AdsManagerTest, ASceneWithoutEventSystemIsReported) {
  // No frame is run: the message must already be in the log when the load returns.
  tw->Load(R"({"entities":[{"name":"AdsManager","template":"services/ads_manager"}]})");
  EXPECT_TRUE(tw->log().Contains("It seems that the scene doesn't have EventSystem."));
}

}  // namespace
