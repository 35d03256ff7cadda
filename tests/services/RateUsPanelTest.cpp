/*
 * Checks that the rate-us panel follows the dialog's visibility and that its buttons act as the
 * dialog's choices. Each case shows the dialog, runs a frame, clicks a button by its path, runs
 * another frame, then looks at the panel and at the addresses opened. The frames matter because
 * the test expects the panel to have caught up with the dialog only after one.
 */
#include "ServicesFixture.h"
#include "platform/ads/RateUs.h"
#include "platform/app/AppServices.h"
#include "platform/ui/UiService.h"

namespace {

// The dialog on screen: up while the dialog is visible, its buttons are the dialog's choices.
TEST_F(ServicesTest, TheRateUsPanelShowsTheDialogAndPassesOnItsChoices) {
  tw->Load(R"({"entities":[{"name":"EventSystem","components":[{"type":"EventSystem"}]},
    {"name":"RateUs","template":"services/rate_us"}]})",
           "menu");
  tw->Frames(1);
  wk::Entity* panel = tw->world().Find("RateUs")->FindChild("Panel");
  ASSERT_NE(panel, nullptr);
  // Nothing has asked for the dialog yet, so the panel starts hidden.
  EXPECT_FALSE(panel->active_self());
  wk::RateUsDialog& d = wk::RateUsDialog::Instance();
  struct {
    const char* button;
    const char* opened;  // "" = nothing
  } cases[] = {{"RateUs/Panel/Box/Star5", "market://details?id=com.vornhaleapp.wildkin"},
               {"RateUs/Panel/Box/Star2", "mailto:"},
               {"RateUs/Panel/Box/NotNow", ""}};
  for (const auto& c : cases) {
    wk::App::ClearOpenedUrls();
    d.Show();
    tw->Frames(1);
    ASSERT_TRUE(panel->active_self()) << c.button;
    EXPECT_TRUE(wk::UiService::Get()->ClickButton(c.button)) << c.button;
    tw->Frames(1);
    EXPECT_FALSE(panel->active_self()) << c.button;
    if (std::string(c.opened).empty()) {
      EXPECT_TRUE(wk::App::OpenedUrls().empty());
    } else {
      ASSERT_EQ(wk::App::OpenedUrls().size(), 1u) << c.button;
      // Only the beginning is compared, since rfind from position 0 gives 0 just for a prefix;
      // "mailto:" therefore matches whatever address follows it.
      EXPECT_EQ(wk::App::OpenedUrls()[0].rfind(c.opened, 0), 0u) << wk::App::OpenedUrls()[0];
    }
  }
}

}  // namespace
