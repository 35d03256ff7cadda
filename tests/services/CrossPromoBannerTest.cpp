/*
 * Runs the cross-promotion banner against a loopback server and checks what it shows, opens and
 * logs. The fixture loads a scene whose banner downloads a list of games, drops the running one,
 * picks another, fetches its picture and only then turns its canvas on. Tests set the server's
 * routes before any frame runs, then Settle lets the download finish in real time. A table of bad
 * answers covers the failures, and the tests at the end check parsing, filtering, the once-a-run
 * flag and the start delay. That flag, the web images and the time limits outlive a scene, so the
 * fixture resets them.
 */
#include <chrono>
#include <thread>

#include "ServicesFixture.h"
#include "platform/app/AppServices.h"
#include "platform/app/Report.h"
#include "platform/ui/Ui.h"
#include "platform/web/Web.h"
#include "platform/web/WebImages.h"
#include "services/CrossPromoBanner.h"
#include "support/LoopbackServer.h"

namespace {

// 2 x 2 RGBA PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49, 0x49, 0x09, 0x78, 0x9c, 0x51, 0x17, 0x92,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The length is passed explicitly because the data holds zero bytes, where a string built from the
// pointer alone would end.
std::string Png() {
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}
// The same picture claiming 5000 x 5000 pixels in its header.
std::string HugePng() {
  // A PNG header keeps width and height as big-endian 32-bit numbers at offsets 16 and 20. 0x1388
  // is 19 * 256 + 136 = 5000. The pixel data stays that of the small picture, so only the claimed
  // size is large.
  std::string png = Png();
  const char side[4] = {0x00, 0x00, 0x13, char(0x88)};
  png.replace(16, 4, side, 4);
  png.replace(20, 4, side, 4);
  return png;
}

// The running game is com.vornhaleapp.wildkin: its list is /vornhaleapp/android.txt.
constexpr const char* kListPath = "/vornhaleapp/android.txt";

// The canvas starts disabled, so it is visible only once the banner has enabled it. The link
// ending in "start" is a marker: tests that still find it know the banner never replaced it.
std::string Scene(const std::string& server_url, bool once = false) {
  return R"({"entities":[
    {"name":"EventSystem","components":[{"type":"EventSystem"}]},
    {"name":"Promo","components":[{"type":"RectTransform","anchor_min":[0,0],"anchor_max":[1,1]},
       {"type":"Canvas","enabled":false}],
     "children":[{"name":"Banner","components":[{"type":"RectTransform"},{"type":"Image"},
       {"type":"CrossPromoBanner","uiBannerImg":"Promo/Banner","onceShow":)" +
         std::string(once ? "true" : "false") + R"(,"bannerAppURL":"market://details?id=start",
        "bannerServerURL":")" +
         server_url + R"("}]}]}]})";
}

class BannerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Static, so a banner shown with onceShow in an earlier test would otherwise keep this one's
    // from starting.
    CrossPromoData::isCrossShowed = false;
    wk::WebImages::Clear();
  }
  void TearDown() override {
    // The bad download tests shorten these limits for the whole program; left in place, they could
    // make later tests time out.
    wk::Web::ResetTimeLimits();
    ServicesTest::TearDown();
  }
  CrossPromoBanner* Load(bool once = false) {
    // {0} and {1} are left for the banner to fill in. For the running game they must come out as
    // kListPath, or the request misses the route the tests set.
    tw->Load(Scene(server.Url("/{0}/{1}.txt"), once), "menu");
    return tw->world().Find("Promo/Banner")->GetComponent<CrossPromoBanner>();
  }
  // Frames in real time until the banner's routine has ended (or 5 s have passed).
  void Settle(CrossPromoBanner* b) {
    // Measured on the real clock, because the download takes real time however many frames are
    // run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The routine begins in this first frame; without it the loop below would find nothing running
    // and end at once.
    tw->Frames(1);
    while (b->IsRoutineRunning("ShowBanner") && std::chrono::steady_clock::now() < until) {
      // Gives the server and the download time to work instead of spinning through frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      tw->Frames(1);
    }
    // Turns a routine that hangs past the deadline into a failure rather than an endless test.
    EXPECT_FALSE(b->IsRoutineRunning("ShowBanner"));
  }
  bool Visible(CrossPromoBanner* b) { return b->CanvasBanner()->enabled(); }

  LoopbackServer server;
};

TEST_F(BannerTest, ShowsARandomOtherGameOfThePublisherAndOpensItsStorePage) {
  // One line names the running game and is dropped, so the random choice has a single outcome. The
  // two lines use different field separators, and the second carries the optional third field.
  server.Route(kListPath, {200,
                           server.Url("/a.png") + ";com.vornhaleapp.wildkin\r\n" +
                               server.Url("/a.png") + ",com.vornhaleapp.otter,12345\r\n",
                           0});
  server.Route("/a.png", {200, Png(), 0});
  CrossPromoBanner* b = Load();
  // No frame has run since the load, so nothing can have been downloaded yet.
  EXPECT_FALSE(Visible(b));
  Settle(b);
  ASSERT_TRUE(Visible(b));
  ASSERT_NE(b->Shown(), nullptr);
  EXPECT_EQ(b->Shown()->bundle, "com.vornhaleapp.otter");  // never the running game
  EXPECT_EQ(b->bannerAppURL, "market://details?id=com.vornhaleapp.otter");
  EXPECT_EQ(b->uiBannerImg->sprite.path, "web:cross_promo_banner");
  const wk::WebImage* img = wk::WebImages::Find(b->uiBannerImg->sprite.path);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 2);
  // Four bytes a pixel, so index 15 = 3 * 4 + 3 is the alpha of the last of the four pixels.
  EXPECT_EQ(img->rgba[15], 255);  // drawn opaque
  EXPECT_EQ(wk::Report::Build()["banner"]["bundle"], "com.vornhaleapp.otter");
  EXPECT_EQ(tw->log().Errors(), 0);

  // A tap does three things: it opens the store page, hides the canvas and takes the banner out of
  // the report.
  b->BtnBanner();
  EXPECT_TRUE(tw->log().Contains("OPEN market://details?id=com.vornhaleapp.otter"));
  EXPECT_EQ(wk::App::OpenedUrls().back(), "market://details?id=com.vornhaleapp.otter");
  EXPECT_FALSE(Visible(b));
  EXPECT_TRUE(wk::Report::Build()["banner"].is_null());
}

// Each bad download leaves the banner hidden, with its link as it was, one error line in the
// log, and the game running on.
struct BadCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  // PIC in the body stands for the picture's address, which is known only once the server runs,
  // after this table is built.
  LoopbackServer::Answer list;
  LoopbackServer::Answer picture;
  // A piece of text the one error line must contain, so that each case fails for its own reason
  // and not for some other.
  const char* logged;
};

class BadBannerTest : public BannerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadBannerTest, LeavesTheBannerHiddenWithOneLogLine) {
  const BadCase& c = GetParam();
  // Set before the load so that they hold for the list request: the SlowServer answer comes after
  // 3000 ms, and the banner has to give up well within the 5 seconds of Settle.
  wk::Web::SetTimeLimits(0.5, 0.5);
  std::string list = c.list.body;
  // Searches from the start again after each replacement. This ends because the inserted address
  // contains no upper-case PIC.
  for (size_t at = list.find("PIC"); at != std::string::npos; at = list.find("PIC"))
    list.replace(at, 3, server.Url("/p.png"));
  server.Route(kListPath, {c.list.status, list, c.list.delay_ms});
  server.Route("/p.png", c.picture);
  CrossPromoBanner* b = Load();
  Settle(b);
  EXPECT_FALSE(Visible(b));
  EXPECT_EQ(b->Shown(), nullptr);
  EXPECT_EQ(b->bannerAppURL, "market://details?id=start");
  EXPECT_EQ(tw->log().Errors(), 1);
  // Gathers the whole log for the failure message, as the missing text alone would not tell what
  // was logged instead.
  std::string lines;
  for (const auto& l : tw->log().Lines()) lines += l.text + "\n";
  EXPECT_TRUE(tw->log().Contains(c.logged)) << c.logged << " in:\n" << lines << "list:\n" << list;
  // A failed download must not leave the game paused: its clock still moves on.
  const double before = wk::Time::Now();
  tw->Frames(10);
  EXPECT_GT(wk::Time::Now(), before);
}

// Where the list is at fault the picture is a good one, so the expected error can only come from
// the list. In MalformedList the first line is valid, and still the whole list is refused; its
// message counts lines from 1.
INSTANTIATE_TEST_SUITE_P(
    Downloads, BadBannerTest,
    ::testing::Values(BadCase{"NoList", {404, "", 0}, {200, Png(), 0}, "HTTP status 404"},
                      BadCase{"EmptyList", {200, "", 0}, {200, Png(), 0}, "the list is empty"},
                      BadCase{"MalformedList",
                              {200, "PIC;com.vornhaleapp.otter\nPIC-only-one-field\n", 0},
                              {200, Png(), 0},
                              "line 2 of the list has fewer than two fields"},
                      BadCase{"NotAnIdentifier",
                              {200, "PIC;com.vornhaleapp.otter&referrer=x\n", 0},
                              {200, Png(), 0},
                              "line 1 of the list names no application identifier"},
                      BadCase{"OnlyTheRunningGame",
                              {200, "PIC;com.vornhaleapp.wildkin\n", 0},
                              {200, Png(), 0},
                              "the list names no other game"},
                      BadCase{"OversizedPicture",
                              {200, "PIC;com.vornhaleapp.otter\n", 0},
                              {200, HugePng(), 0},
                              "p.png"},
                      BadCase{"NotAPicture",
                              {200, "PIC;com.vornhaleapp.otter\n", 0},
                              {200, "<html>", 0},
                              "p.png"},
                      BadCase{"SlowServer",
                              {200, "PIC;com.vornhaleapp.otter\n", 3000},
                              {200, Png(), 0},
                              "android.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each "\r\n" ends a line twice and leaves an empty one between, which is skipped, so two games
// come out and not four entries. In the second text " a.png", "com.x.one" and "9" are kept,
// "extra" is dropped, and a missing third field gives an empty iosId.
TEST(CrossPromoList, LinesEndAtEitherBreakAndFieldsAtEitherSeparator) {
  const CrossPromoList l = CrossPromoBanner::Parse("a.png;com.x.one\r\nb.png,com.x.two,777\r\n");
  ASSERT_TRUE(l.error.empty()) << l.error;
  ASSERT_EQ(l.games.size(), 2u);
  EXPECT_EQ(l.games[0].img, "a.png");
  EXPECT_EQ(l.games[0].bundle, "com.x.one");
  EXPECT_EQ(l.games[0].iosId, "");
  EXPECT_EQ(l.games[1].iosId, "777");
  // Mixed separators, extra fields ignored, blank lines skipped, fields kept untrimmed.
  const CrossPromoList m = CrossPromoBanner::Parse("\n\n a.png;com.x.one,9;extra\r\r");
  ASSERT_EQ(m.games.size(), 1u);
  EXPECT_EQ(m.games[0].img, " a.png");
  EXPECT_EQ(m.games[0].iosId, "9");
  EXPECT_EQ((CrossGame{"", "com.x.one", ""}.GetUrl()), "market://details?id=com.x.one");
}

// The stored identifier has capitals, but its lower-case form is what gets compared. Of a, b and
// c, a matches and goes, b differs in case, and c matches too but stays because one removal is all
// that is done.
TEST_F(BannerTest, RemovesTheRunningGameByItsLowerCaseIdentifierOnly) {
  tw->store().SetString("app.identifier", "com.VornhaleApp.Wildkin");
  CrossPromoBanner* b = Load();
  // Hands the list text straight to Init, so no download is involved.
  b->Init("a;com.vornhaleapp.wildkin\nb;com.VornhaleApp.Wildkin\nc;com.vornhaleapp.wildkin\n");
  ASSERT_EQ(b->tempBase.size(), 2u);
  EXPECT_EQ(b->tempBase[0].img, "b");  // case matters: only the first exact match goes
  EXPECT_EQ(b->tempBase[1].img, "c");
  b->removeThisApp = false;
  // With the filter off the running game stays. The size of 1 also shows that Init replaces the
  // earlier two entries and does not add to them.
  b->Init("a;com.vornhaleapp.wildkin\n");
  EXPECT_EQ(b->tempBase.size(), 1u);
  EXPECT_EQ(CrossPromoBanner::GetCompanyName(), "VornhaleApp");
}

// Each pass loads the scene twice within one run. Without onceShow the routine runs at both starts
// and the flag stays false; with it, the first start sets the flag and the second finds it set and
// does not run.
TEST_F(BannerTest, ShownOnceARunWithOnceShowAndAtEveryStartWithout) {
  server.Route(kListPath, {200, "", 0});
  for (bool once : {false, true}) {
    CrossPromoData::isCrossShowed = false;
    for (int start = 0; start < 2; ++start) {
      CrossPromoBanner* b = Load(once);
      tw->Frames(1);
      EXPECT_EQ(b->IsRoutineRunning("ShowBanner"), !(once && start == 1)) << once << start;
      EXPECT_EQ(CrossPromoData::isCrossShowed, once);
    }
  }
}

TEST_F(BannerTest, ADelayOfZeroWaitsFifteenHundredths) {
  server.Route(kListPath, {200, "", 0});
  CrossPromoBanner* b = Load();
  tw->Frames(1);
  // Taken after the first frame and compared as a difference, so only requests made from here on
  // count.
  const int asked = server.Requests();
  // Stays just short of the 0.15 second wait, with room for the frame already run; the single
  // request must come only afterwards, during Settle.
  tw->Advance(0.13);
  EXPECT_EQ(server.Requests(), asked);
  Settle(b);
  EXPECT_EQ(server.Requests(), asked + 1);
}

}  // namespace
