/*
 * Drives the rating dialog through its choices and checks where each one leads: an opened address,
 * a stored refusal or simply a closed dialog. The fixture puts a memory store behind Prefs and
 * runs App headless, so results are read from the list of opened addresses, the store and the
 * recorded OnClosed events. Prefs and the address list are shared state, so they are set up before
 * each fixture test and cleared after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/RateUs.h"
#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

const std::string kDefaultStore = "market://details?id=com.vornhaleapp.wildkin";
const std::string kDefaultMail = "mailto:support@vornhale.app?subject=Wildkin";

class RateUsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = MakeMemoryStore();
    Prefs::Install(store_.get());
    App::SetHeadless(true);
    App::ClearOpenedUrls();
    dialog_.OnClosed.Subscribe(subs_, [this](RateUsChoice c, int stars) {
      closed_.push_back({c, stars});
    });
  }
  void TearDown() override {
    // Prefs was given a bare pointer while the fixture keeps ownership, so it must let go here,
    // before the members are destroyed.
    Prefs::Install(nullptr);
    App::ClearOpenedUrls();
  }

  std::unique_ptr<SettingsStore> store_;
  RateUsDialog dialog_;
  Connections subs_;
  // Each close is kept with its stars; choices other than a rating report 0.
  std::vector<std::pair<RateUsChoice, int>> closed_;
};

struct StarsCase {
  int stars;
  bool store;
};

class RateUsStarsTest : public RateUsTest, public ::testing::WithParamInterface<StarsCase> {};

// 1 to 3 stars open the mail address and 4 or 5 the store. Exactly one address is opened and one
// close event raised.
TEST_P(RateUsStarsTest, HighRatingsGoToTheStoreLowOnesToMail) {
  const StarsCase c = GetParam();
  dialog_.Show();
  ASSERT_TRUE(dialog_.Visible());
  dialog_.Choose(c.stars);
  EXPECT_FALSE(dialog_.Visible());
  EXPECT_EQ(App::OpenedUrls(), std::vector<std::string>{c.store ? kDefaultStore : kDefaultMail});
  EXPECT_EQ(closed_, (std::vector<std::pair<RateUsChoice, int>>{{RateUsChoice::kRated, c.stars}}));
  dialog_.Show();  // rating does not stop later offers; only "never ask again" does
  EXPECT_TRUE(dialog_.Visible());
}

INSTANTIATE_TEST_SUITE_P(Stars, RateUsStarsTest,
                         ::testing::Values(StarsCase{1, false}, StarsCase{2, false},
                                           StarsCase{3, false}, StarsCase{4, true},
                                           StarsCase{5, true}));

// A valid 5 is ignored while the dialog is hidden. Once shown, values outside 1 to 5 leave it open
// and raise no event, so the player can still choose.
TEST_F(RateUsTest, OutOfRangeStarsAndTapsOnAHiddenDialogAreIgnored) {
  dialog_.Choose(5);
  EXPECT_TRUE(App::OpenedUrls().empty());
  dialog_.Show();
  for (int stars : {0, -1, 6, 100}) dialog_.Choose(stars);
  EXPECT_TRUE(dialog_.Visible());
  EXPECT_TRUE(App::OpenedUrls().empty());
  EXPECT_TRUE(closed_.empty());
}

TEST_F(RateUsTest, AddressesFromTheGameDataReplaceTheDefaults) {
  // The dialog already exists at this point, so its default store address cannot have been fixed
  // at construction.
  Prefs::SetString("app.identifier", "com.vornhaleapp.other");
  EXPECT_EQ(dialog_.StoreUrl(), "market://details?id=com.vornhaleapp.other");
  dialog_.SetStoreUrl("https://store.example/wildkin");
  dialog_.SetMailUrl("mailto:help@example.org");
  dialog_.Show();
  dialog_.Choose(4);
  dialog_.Show();
  dialog_.Choose(2);
  EXPECT_EQ(App::OpenedUrls(),
            (std::vector<std::string>{"https://store.example/wildkin", "mailto:help@example.org"}));
}

// A file address is not opened and logs one error, yet the choice still closes the dialog, so the
// player is not left stuck in it.
TEST_F(RateUsTest, RefusedAddressStillClosesTheDialog) {
  dialog_.SetMailUrl("file:///etc/passwd");
  Log::Capture cap;
  dialog_.Show();
  dialog_.Choose(1);
  EXPECT_FALSE(dialog_.Visible());
  EXPECT_TRUE(App::OpenedUrls().empty());
  EXPECT_EQ(cap.Errors(), 1);
}

TEST_F(RateUsTest, NotNowHidesAndAsksAgainNextTime) {
  dialog_.Show();
  dialog_.NotNow();
  EXPECT_FALSE(dialog_.Visible());
  EXPECT_FALSE(store_->HasKey(RateUsDialog::kNeverKey));
  dialog_.Show();
  EXPECT_TRUE(dialog_.Visible());
  EXPECT_EQ(closed_, (std::vector<std::pair<RateUsChoice, int>>{{RateUsChoice::kNotNow, 0}}));
}

TEST_F(RateUsTest, NeverAskAgainHoldsAcrossRuns) {
  dialog_.Show();
  dialog_.NeverAsk();
  EXPECT_FALSE(dialog_.Visible());
  // The key is spelled out, so changing the stored name makes this fail.
  EXPECT_EQ(store_->GetInt("rateus.never", 0), 1);
  EXPECT_EQ(closed_, (std::vector<std::pair<RateUsChoice, int>>{{RateUsChoice::kNeverAsk, 0}}));
  dialog_.Show();
  EXPECT_FALSE(dialog_.Visible());

  RateUsDialog next_run;  // a fresh dialog reading the same stored settings
  next_run.Show();
  EXPECT_FALSE(next_run.Visible());
  EXPECT_TRUE(next_run.NeverAskRemembered());
  EXPECT_TRUE(App::OpenedUrls().empty());
}

// With nowhere to save the refusal, the dialog object itself has to remember it, and the failed
// save is reported as one error.
TEST(RateUsNoStore, NeverAskWithoutAStoreHoldsForTheRunAndSaysSo) {
  Prefs::Install(nullptr);
  RateUsDialog dialog;
  Log::Capture cap;
  dialog.Show();
  dialog.NeverAsk();
  EXPECT_EQ(cap.Errors(), 1);
  dialog.Show();
  EXPECT_FALSE(dialog.Visible());
}

}  // namespace
}  // namespace wk
