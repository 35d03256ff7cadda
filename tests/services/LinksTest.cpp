/*
 * Checks which web, store and mail addresses the menu's link buttons and the rate-us dialog
 * produce for a given application identifier. The identifier goes into the store first, then the
 * menu scene is loaded and run for one frame, and the tests compare both the computed strings and
 * what wk::App recorded as opened. That record is shared by the whole program, so it is cleared
 * before each click or choice whose result is read.
 */
#include "ServicesFixture.h"
#include "platform/ads/RateUs.h"
#include "platform/app/AppServices.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiService.h"
#include "services/RateUsData.h"
#include "services/URLsManager.h"
#include "services/VHSocialButtons.h"

namespace {

constexpr const char* kStore = "https://play.google.com/store/apps/details?id=";

class LinksTest : public ServicesTest {
 protected:
  // The menu's own link buttons, for the given application identifier.
  VHSocialButtons* Load(const std::string& identifier) {
    // Must be stored before the load: the buttons' Start already works out the privacy page from
    // it.
    tw->store().SetString("app.identifier", identifier);
    tw->Load(R"({"entities":[{"name":"EventSystem","components":[{"type":"EventSystem"}]},
      {"name":"URLs","template":"services/urls_manager"},
      {"name":"Links","template":"services/menu_links"}]})",
             "menu");
    tw->Frames(1);
    return tw->world().Find("Links")->GetComponent<VHSocialButtons>();
  }
  // Clicks a button and returns the address it opened, or "" if it opened none. Clearing the
  // record first keeps an address from an earlier click from passing as this one's. The check is
  // an EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value.
  std::string Opened(const std::string& button) {
    wk::App::ClearOpenedUrls();
    EXPECT_TRUE(wk::UiService::Get()->ClickButton(button)) << button;
    return wk::App::OpenedUrls().empty() ? "" : wk::App::OpenedUrls().back();
  }
};

struct PrivacyCase {
  const char* identifier;
  const char* page;  // "" = unknown account
};

// LinksTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PrivacyTest : public LinksTest, public ::testing::WithParamInterface<PrivacyCase> {};

TEST_P(PrivacyTest, ThePageOfTheAccountNamedByTheFirstFifteenCharacters) {
  VHSocialButtons* s = Load(GetParam().identifier);
  EXPECT_EQ(s->bundle, GetParam().identifier);
  EXPECT_EQ(s->GetPrivacyURL(), GetParam().page);
  const bool unknown = std::string(GetParam().page).empty();
  // Start computed it once: an unknown account is logged once there (and once more by the call
  // above).
  EXPECT_EQ(tw->log().Count("Vornhale.Utilites.VHSocialButtons: Unknown account"), unknown ? 2 : 0);
  // An unknown account has no page to open, so its button is not clicked.
  if (!unknown) {
    EXPECT_EQ(Opened("Links/Privacy"), GetParam().page);
  }
}

// Each known prefix is 15 characters long: "com." is 4 and "vornhaleapp" is 11. "com.polyhorizon"
// is exactly that length and still matches, while "com.cubiccraftsgames.wolf" matches although its
// second part goes on after the prefix. The last case shows that upper and lower case are told
// apart.
INSTANTIATE_TEST_SUITE_P(
    Accounts, PrivacyTest,
    ::testing::Values(PrivacyCase{"com.vornhaleapp.wildkin", "https://vornhaleapp.com/privacy/"},
                      PrivacyCase{"com.tundrabeast.x", "https://tundrabeast.com/privacy/"},
                      PrivacyCase{"com.cubiccraftsgames.wolf", "https://cubiccrafts.com/privacy/"},
                      PrivacyCase{"com.polyhorizon", "https://polyhorizon.com/privacy/"},
                      PrivacyCase{"com.slotslagoon.a.b", "https://slotslagoon.com/privacy/"},
                      PrivacyCase{"com.otherstudio.game", ""},
                      PrivacyCase{"com.vornhale", ""},  // shorter than the prefixes
                      PrivacyCase{"COM.VORNHALEAPP.wildkin", ""}));

TEST_F(LinksTest, ShareAddressesCarryTheStoreLinkUnescaped) {
  VHSocialButtons* s = Load("com.vornhaleapp.wildkin");
  const std::string store = std::string(kStore) + "com.vornhaleapp.wildkin";
  EXPECT_EQ(s->GetFacebookURL(), "https://www.facebook.com/sharer.php?u=" + store);
  EXPECT_EQ(Opened("Links/Facebook"), "https://www.facebook.com/sharer.php?u=" + store);
  EXPECT_EQ(s->GetVkURL(), "https://vk.com/share.php?url=" + store);
  EXPECT_EQ(Opened("Links/VK"), s->GetVkURL());
  // Title and description are added only when they are not empty, each with its own "&name=", so
  // either can be there without the other. The space in "Run wild" stays as it is.
  s->title = "Wildkin";
  EXPECT_EQ(s->GetVkURL(), "https://vk.com/share.php?url=" + store + "&title=Wildkin");
  s->description = "Run wild";
  EXPECT_EQ(s->GetVkURL(),
            "https://vk.com/share.php?url=" + store + "&title=Wildkin&description=Run wild");
  s->title.clear();
  EXPECT_EQ(s->GetVkURL(), "https://vk.com/share.php?url=" + store + "&description=Run wild");
}

TEST_F(LinksTest, OneAddressKeeperForTheRunOpensItsTwoPages) {
  Load("com.vornhaleapp.wildkin");
  URLsManager* first = URLsManager::instance();
  ASSERT_NE(first, nullptr);
  // This load brings a second copy from the same template. The pointer taken before it must still
  // be the instance, and the only one in the world, after the extra frame.
  Load("com.vornhaleapp.wildkin");
  tw->Frames(1);
  EXPECT_EQ(URLsManager::instance(), first);
  EXPECT_EQ(tw->world().FindObjectsOfType<URLsManager>().size(), 1u);
  // The buttons of the second menu still reach it.
  EXPECT_EQ(Opened("Links/GamePage"), first->gameURL);
  EXPECT_TRUE(tw->log().Contains("GameURL"));
  EXPECT_EQ(Opened("Links/FreeGames"), first->freeGamesURL);
  EXPECT_TRUE(tw->log().Contains("FreeGamesURL"));
}

// What the rate-us dialog opens for each choice, with the game's data handed to it.
TEST_F(LinksTest, RateUsSendsHappyPlayersToTheStoreAndTheOthersToTheMail) {
  Load("com.vornhaleapp.wildkin");
  wk::RateUsDialog& d = wk::RateUsDialog::Instance();
  EXPECT_EQ(d.StoreUrl(), "market://details?id=com.vornhaleapp.wildkin");
  EXPECT_EQ(d.MailUrl(), "mailto:support@vornhale.app");
  // The line between store and mail runs between 4 and 3 stars, so both sides of it are tried.
  struct {
    int stars;
    const char* opened;
  } cases[] = {{5, "market://details?id=com.vornhaleapp.wildkin"},
               {4, "market://details?id=com.vornhaleapp.wildkin"},
               {3, "mailto:support@vornhale.app"},
               {1, "mailto:support@vornhale.app"}};
  for (const auto& c : cases) {
    wk::App::ClearOpenedUrls();
    d.Show();
    ASSERT_TRUE(d.Visible());
    d.Choose(c.stars);
    EXPECT_FALSE(d.Visible());
    // Exactly one address per choice: a happy player is not sent to the mail as well.
    ASSERT_EQ(wk::App::OpenedUrls().size(), 1u) << c.stars;
    EXPECT_EQ(wk::App::OpenedUrls()[0], c.opened);
  }
  wk::App::ClearOpenedUrls();
  d.Show();
  d.NotNow();
  EXPECT_TRUE(wk::App::OpenedUrls().empty());
  // Never asking again outlasts the dialog itself: the choice is written to the store as 1, and
  // the next Show leaves the dialog hidden.
  d.Show();
  d.NeverAsk();
  d.Show();
  EXPECT_FALSE(d.Visible());  // remembered
  EXPECT_EQ(tw->store().GetInt(wk::RateUsDialog::kNeverKey, 0), 1);
}

}  // namespace
