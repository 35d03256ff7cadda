/*
 * Drives the earn-gold button and the free-play interstitial timer through the scripted ad SDK,
 * whose events the tests raise themselves. The button tests load a small shop scene, make a
 * rewarded video ready, press, raise the outcome, then compare StaticData::GoldCurrent, the
 * label's text and the SDK's recorded calls. The timer test loads its own scene and moves the game
 * clock instead. A frame is run between a change of readiness and the check that depends on it.
 */
#include "ServicesFixture.h"
#include "core/MainConroller.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiService.h"
#include "services/EarnButton.h"

namespace {

constexpr const char* kRewarded = "wildkin-rewarded";

constexpr const char* kScene = R"({"entities":[
  {"name":"EventSystem","components":[{"type":"EventSystem"}]},
  {"name":"AdsManager","template":"services/ads_manager"},
  {"name":"Shop","components":[{"type":"RectTransform","anchor_min":[0,0],"anchor_max":[1,1]},
     {"type":"Canvas"}],
   "children":[
     {"name":"Money","components":[{"type":"RectTransform"},{"type":"Text"}]},
     {"name":"Earn","components":[{"type":"RectTransform"},{"type":"Image"},{"type":"Button"},
        {"type":"EarnButton","moneyText":"Shop/Money","earnButton":"Shop/Earn"}]}]}]})";

class EarnButtonTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Set after the base SetUp, which resets the static data, and before the scene loads, so the
    // label can show 120 from its first frame.
    StaticData::GoldCurrent = 120;
    tw->Load(kScene, "menu");
    tw->Frames(1);
    sdk->RaiseSdkInitialized();
  }
  wk::Button* Button() { return tw->world().Find("Shop/Earn")->GetComponent<wk::Button>(); }
  const std::string& Money() {
    return tw->world().Find("Shop/Money")->GetComponent<wk::Text>()->text;
  }
  bool Press() { return wk::UiService::Get()->ClickButton("Shop/Earn"); }
};

TEST_F(EarnButtonTest, ShowsTheGoldAndCanBePressedOnlyWithAVideoReady) {
  EXPECT_EQ(Money(), "120");
  tw->Frames(1);
  EXPECT_FALSE(Button()->interactable);
  EXPECT_FALSE(Press());
  sdk->SetRewardedReady(kRewarded, true);
  tw->Frames(1);
  EXPECT_TRUE(Button()->interactable);
}

TEST_F(EarnButtonTest, GivesFiftyGoldPerCompletedVideoAndNothingForOneClosedEarly) {
  sdk->SetRewardedReady(kRewarded, true);
  tw->Frames(1);
  ASSERT_TRUE(Press());
  EXPECT_EQ(sdk->CountOf(std::string("ShowRewarded ") + kRewarded), 1);
  // The reward event comes before the close, as for a video played to its end: 120 + 50 = 170.
  sdk->RaiseRewardedReceivedReward(kRewarded);
  sdk->RaiseRewardedHidden(kRewarded);
  EXPECT_EQ(StaticData::GoldCurrent, 170);
  EXPECT_EQ(Money(), "170");
  EXPECT_TRUE(tw->log().Contains("GiveReward"));
  // Not saved at once: the next save of the progression takes it.
  EXPECT_NE(tw->store().GetInt("GoldCurrent", 0), 170);

  tw->Frames(1);
  ASSERT_TRUE(Press());
  // Closed with no reward event, so the gold stays at 170 instead of reaching 220.
  sdk->RaiseRewardedHidden(kRewarded);
  EXPECT_EQ(StaticData::GoldCurrent, 170);
}

// Free play asks for an interstitial before the first frame and then every 240 game seconds; the
// time an advertisement covers the game does not count.
TEST_F(ServicesTest, FreePlayShowsAnInterstitialEvery240GameSeconds) {
  StaticData::MissionLevel = 0;
  tw->Load(R"({"entities":[
    {"name":"EventSystem","components":[{"type":"EventSystem"}]},
    {"name":"AdsManager","template":"services/ads_manager"},
    {"name":"Main","components":[{"type":"MainConroller"}]}]})",
           "game");
  tw->Frames(1);
  sdk->RaiseSdkInitialized();
  // Made ready only after the first request, so that request puts no ad over the game and the
  // clock runs on.
  sdk->SetInterstitialReady("wildkin-interstitial", true);
  const std::string show = "ShowInterstitial wildkin-interstitial";
  EXPECT_EQ(sdk->CountOf(show), 1);
  tw->Advance(239.5, 0.1f);
  EXPECT_EQ(sdk->CountOf(show), 1);
  tw->Advance(1, 0.1f);
  EXPECT_EQ(sdk->CountOf(show), 2);
  // The ad stays up for 30 real seconds: game time stands still meanwhile.
  tw->Advance(30, 0.1f);
  sdk->RaiseInterstitialHidden("wildkin-interstitial");
  tw->Advance(239, 0.1f);
  // Had the 30 covered seconds counted, 30 + 239 = 269 would have passed 240 and a third show
  // would already be recorded.
  EXPECT_EQ(sdk->CountOf(show), 2);
  tw->Advance(1, 0.1f);
  EXPECT_EQ(sdk->CountOf(show), 3);
  EXPECT_EQ(MainConroller::Instance()->interstitial_requests(), 3);
}

}  // namespace
