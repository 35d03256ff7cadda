// Downloads against a small HTTP server of the test's own on 127.0.0.1. Nothing here may reach
// another address: refused addresses must fail before any transfer starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/core/Log.h"
#include "platform/web/Web.h"
#include "support/LoopbackServer.h"

namespace wk {
namespace {

using namespace std::chrono_literals;

// 2 x 2 RGBA: red, green / blue, white at half alpha.
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49, 0x49, 0x09, 0x78, 0x9c, 0x51, 0x17, 0x92,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// Rows run from the top, four bytes a pixel. Tests compare whole decoded buffers with this, so the
// decoder must keep the row order and leave colour unmultiplied by alpha: the last pixel stays
// 255, 255, 255, 128.
const std::vector<uint8_t> kPngPixels = {255, 0, 0,   255, 0,   255, 0,   255,
                                         0,   0, 255, 255, 255, 255, 255, 128};

// The same file with its header claiming 5000 x 5000 pixels.
std::string HugeClaimPng() {
  std::string png(kPng.begin(), kPng.end());
  // PNG stores numbers high byte first: 0x13 * 256 + 0x88 = 4864 + 136 = 5000.
  const unsigned char side[4] = {0x00, 0x00, 0x13, 0x88};
  // The width starts at byte 16, after the 8-byte signature and the first chunk's 4-byte length
  // and 4-byte type; the height follows at byte 20.
  std::memcpy(png.data() + 16, side, 4);
  std::memcpy(png.data() + 20, side, 4);
  return png;
}

// The test server's answers; a request for /hang is read and then never answered until the
// server stops.
std::optional<std::string> Answer(const LoopbackServer& server, const std::string& path) {
  using S = LoopbackServer;
  // The trailing line break closes the Location header, which is handed over as extra header text
  // for an answer with an empty body.
  const auto redirect = [](const std::string& to) {
    return S::Sized(302, "", "Location: " + to + "\r\n");
  };
  // Bodies are sized from the client's own limit, so the cases stay exactly at the cap and one
  // byte over it if the limit changes.
  const size_t text_cap = Web::kTextLimitBytes;
  if (path == "/hang") return std::nullopt;
  if (path == "/text") return S::Sized(200, "hello from the den");
  if (path == "/image.png") return S::Sized(200, std::string(kPng.begin(), kPng.end()));
  if (path == "/garbage.png") return S::Sized(200, "this is no picture at all");
  if (path == "/huge-claim.png") return S::Sized(200, HugeClaimPng());
  if (path == "/exact-cap") return S::Sized(200, std::string(text_cap, 'a'));
  if (path == "/big-sized") return S::Sized(200, std::string(text_cap + 1, 'a'));
  // No length: the body ends when the connection closes.
  if (path == "/big-unsized") return S::Head(200, "") + std::string(text_cap + 1, 'a');
  // The body is no image either, yet its case expects "too large": the size has to be judged
  // before any decoding.
  if (path == "/big-image") return S::Head(200, "") + std::string(Web::kImageLimitBytes + 1, 'x');
  // Two hops lead to /text, the first by a bare path and the second by a full address, so both
  // forms of Location are followed.
  if (path == "/redirect") return redirect("/redirect-2");
  if (path == "/redirect-2") return redirect(server.Url("/text"));
  // Points at itself, so only the client's own limit on redirects ends it.
  if (path == "/redirect-loop") return redirect("/redirect-loop");
  if (path == "/redirect-away") return redirect("http://example.invalid/text");
  // The host is loopback here, which leaves the scheme as the only ground for refusal.
  if (path == "/redirect-scheme") return redirect("ftp://127.0.0.1/text");
  // The error page has a body on purpose for the checks: a failed result must not pass this text
  // on.
  return S::Sized(404, "nothing here");
}

// A port nobody listens on: bound once, then closed.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, which asks the kernel to pick a free one; getsockname then writes
  // the chosen port back into addr, and must run before the socket is closed.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// The web client is global state, so every test ends by shutting it down. The server is shared by
// a whole suite; the parameterised suites derived from this class inherit the static set-up and
// each start a server of their own through the same pointer. The log capture is a plain member and
// therefore new for each test, which is what lets tests expect exact line counts.
class WebTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackServer;
    // The handler reads server_ at the time of a request instead of capturing it, so the pointer
    // has to be set before and stay set while the server can still answer.
    server_->Respond([](const std::string& path) { return Answer(*server_, path); });
  }
  static void TearDownTestSuite() {
    Web::Shutdown();
    delete server_;
    server_ = nullptr;
  }
  void TearDown() override {
    Web::Shutdown();
    // Limits outlive a test otherwise: the half second set by the time limit test would apply to
    // every download after it.
    Web::ResetTimeLimits();
  }

  static std::string Url(std::string_view path) { return server_->Url(path); }

  // Polls the way the frame loop does, until the request is done or a generous limit passes.
  static bool Finish(const std::shared_ptr<WebRequest>& request) {
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!request->Done() && std::chrono::steady_clock::now() < give_up) {
      Web::Poll();
      std::this_thread::sleep_for(1ms);
    }
    // False means the limit passed. Callers assert on this, so they never read the result of an
    // unfinished request.
    return request->Done();
  }

  // The one failure line a failed download must leave.
  void ExpectOneFailureLine(const std::string& reason, const std::string& url) {
    EXPECT_EQ(log_.Errors(), 1);
    // Guards the index below. An assertion in a helper leaves only the helper, so the calling test
    // goes on after a failure here.
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_NE(log_.Lines()[0].text.find(reason), std::string::npos) << log_.Lines()[0].text;
    EXPECT_NE(log_.Lines()[0].text.find(url), std::string::npos) << log_.Lines()[0].text;
  }

  // A failure carries no partial data: the body of a 404 or the first part of an oversized answer
  // must be dropped. The HTTP status is not checked here because it differs by case.
  static void ExpectEmptyFailure(const WebResult& r) {
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.empty());
    EXPECT_TRUE(r.rgba.empty());
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_FALSE(r.error.empty());
  }

  static LoopbackServer* server_;
  Log::Capture log_;
};

LoopbackServer* WebTest::server_ = nullptr;

TEST_F(WebTest, TextArrivesWholeAndPendingDropsToZero) {
  auto request = Web::GetText(Url("/text"));
  // An accepted request is never done on return, even to loopback; completion is left to Poll.
  // Refused addresses are the opposite case, see WebRefusalTest.
  EXPECT_FALSE(request->Done());
  EXPECT_EQ(Web::Pending(), 1);
  ASSERT_TRUE(Finish(request));
  const WebResult& r = request->Result();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.http_status, 200);
  EXPECT_EQ(r.text, "hello from the den");
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(Web::Pending(), 0);
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(WebTest, ImageIsDecodedToRgba) {
  auto request = Web::GetImage(Url("/image.png"));
  ASSERT_TRUE(Finish(request));
  const WebResult& r = request->Result();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(r.rgba, kPngPixels);
  EXPECT_TRUE(r.text.empty());
}

TEST_F(WebTest, TextOfExactlyTheCapIsAccepted) {
  auto request = Web::GetText(Url("/exact-cap"));
  ASSERT_TRUE(Finish(request));
  EXPECT_TRUE(request->Result().ok) << request->Result().error;
  // The cap is inclusive: this many bytes pass, and one more, as /big-sized sends, fails.
  EXPECT_EQ(request->Result().text.size(), Web::kTextLimitBytes);
}

TEST_F(WebTest, LoopbackRedirectsAreFollowed) {
  auto request = Web::GetText(Url("/redirect"));
  ASSERT_TRUE(Finish(request));
  EXPECT_TRUE(request->Result().ok) << request->Result().error;
  EXPECT_EQ(request->Result().text, "hello from the den");
}

// One failing download. The name becomes part of the test's name, so it must be unique and hold
// only letters and digits. The status is what the result must report: 200 for an image that
// arrived but did not decode, 302 for a redirect not followed, 0 for a body over the cap.
struct FailureCase {
  const char* name;
  const char* path;
  WebKind kind;
  const char* reason;
  int status;
};

class WebFailureTest : public WebTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebFailureTest, FailsEmptyWithOneLogLine) {
  const FailureCase& c = GetParam();
  const std::string url = Url(c.path);
  auto request = c.kind == WebKind::Text ? Web::GetText(url) : Web::GetImage(url);
  ASSERT_TRUE(Finish(request));
  ExpectEmptyFailure(request->Result());
  EXPECT_NE(request->Result().error.find(c.reason), std::string::npos) << request->Result().error;
  EXPECT_EQ(request->Result().http_status, c.status);
  // The log must name the address first asked for, also when the failure came from a redirect's
  // target.
  ExpectOneFailureLine(c.reason, url);
  EXPECT_EQ(Web::Pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WebFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", "/missing", WebKind::Text, "HTTP status 404", 404},
        FailureCase{"TextOverCapWithLength", "/big-sized", WebKind::Text, "too large", 0},
        FailureCase{"TextOverCapWithoutLength", "/big-unsized", WebKind::Text, "too large", 0},
        FailureCase{"ImageOverCap", "/big-image", WebKind::Image, "too large", 0},
        FailureCase{"GarbageImage", "/garbage.png", WebKind::Image, "not an image", 200},
        FailureCase{"ImageClaimingHugeSize", "/huge-claim.png", WebKind::Image, "not an image",
                    200},
        FailureCase{"NotFoundImage", "/missing", WebKind::Image, "HTTP status 404", 404},
        FailureCase{"RedirectLoop", "/redirect-loop", WebKind::Text, "too many redirects", 302},
        FailureCase{"RedirectToRemotePlainHttp", "/redirect-away", WebKind::Text,
                    "redirect refused", 302},
        FailureCase{"RedirectToOtherScheme", "/redirect-scheme", WebKind::Text, "redirect refused",
                    302}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebTest, NeverAnsweringServerHitsTheTimeLimit) {
  // Set before the request starts, and far below the 30 seconds of Finish, so the request ends by
  // the client's limit and not by the helper giving up.
  Web::SetTimeLimits(0.5, 0.5);
  const std::string url = Url("/hang");
  auto request = Web::GetText(url);
  ASSERT_TRUE(Finish(request));
  ExpectEmptyFailure(request->Result());
  ExpectOneFailureLine("timed out", url);
}

TEST_F(WebTest, RefusedConnectionFails) {
  // The address itself is allowed, being loopback, so the failure has to come from the connection
  // attempt.
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/text";
  auto request = Web::GetText(url);
  ASSERT_TRUE(Finish(request));
  ExpectEmptyFailure(request->Result());
  ExpectOneFailureLine("could not connect", url);
}

TEST_F(WebTest, HttpsToAPlainServerFailsCleanly) {
  const std::string url = "https://127.0.0.1:" + std::to_string(server_->Port()) + "/text";
  auto request = Web::GetText(url);
  ASSERT_TRUE(Finish(request));
  ExpectEmptyFailure(request->Result());
  // The wording of the reason is left open; one error that names the address is enough.
  EXPECT_EQ(log_.Errors(), 1);
  EXPECT_TRUE(log_.Contains(url));
}

class WebRefusalTest : public WebTest, public ::testing::WithParamInterface<const char*> {};

// Refused before curl sees them: done at once, without a single Poll, so no traffic can follow.
TEST_P(WebRefusalTest, FailsAtOnce) {
  auto request = Web::GetText(GetParam());
  ASSERT_TRUE(request->Done());
  EXPECT_EQ(Web::Pending(), 0);
  ExpectEmptyFailure(request->Result());
  EXPECT_EQ(log_.Errors(), 1);
  // One of the addresses contains a line break. If it were logged as it stands, one failure would
  // read as two log lines.
  for (const LogLine& line : log_.Lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos);
}

// Several of these only look local: in the one with "@" the part before it is a user name and the
// host is example.invalid, and localhost.example.invalid merely begins like localhost. The
// upper-case scheme must be treated as plain http too. The last two are https, but hold a space
// and a line break.
INSTANTIATE_TEST_SUITE_P(Addresses, WebRefusalTest,
                         ::testing::Values("http://example.invalid/", "HTTP://example.invalid/x",
                                           "http://127.0.0.1@example.invalid/",
                                           "http://localhost.example.invalid/",
                                           "ftp://127.0.0.1/file", "file:///etc/passwd", "",
                                           "not an address", "https://exa mple.invalid/",
                                           "https://example.invalid/\nx"));

TEST_F(WebTest, RemotePlainHttpNamesTheReason) {
  // Images go through the same address check as text.
  auto request = Web::GetImage("http://example.invalid/a.png");
  ASSERT_TRUE(request->Done());
  ExpectOneFailureLine("plain http is only allowed to loopback", "http://example.invalid/a.png");
}

TEST_F(WebTest, CallbacksRunOnceAndMayStartTheNextDownload) {
  auto list = Web::GetText(Url("/text"));
  std::shared_ptr<WebRequest> picture;
  int list_calls = 0;
  list->OnDone([&](const WebResult& r) {
    ++list_calls;
    EXPECT_TRUE(r.ok);
    // Starts a request while Finish is still polling for the first one, so the client's set of
    // running requests grows during a callback.
    picture = Web::GetImage(Url("/image.png"));
  });
  ASSERT_TRUE(Finish(list));
  ASSERT_TRUE(picture);
  ASSERT_TRUE(Finish(picture));
  EXPECT_TRUE(picture->Result().ok) << picture->Result().error;
  EXPECT_EQ(list_calls, 1);

  int late_calls = 0;
  // Registered after completion, so it runs at once with the kept result: the count is 1 before
  // the next Poll, and that Poll must run neither callback again.
  list->OnDone([&](const WebResult& r) {
    ++late_calls;
    EXPECT_EQ(r.text, "hello from the den");
  });
  EXPECT_EQ(late_calls, 1);
  Web::Poll();
  EXPECT_EQ(list_calls, 1);
  EXPECT_EQ(late_calls, 1);
}

TEST_F(WebTest, CancelCompletesAsCancelled) {
  const std::string url = Url("/hang");
  auto request = Web::GetText(url);
  int calls = 0;
  request->OnDone([&](const WebResult& r) {
    ++calls;
    EXPECT_EQ(r.error, "cancelled");
  });
  // Gives the transfer a chance to get under way; /hang cannot complete, so the cancel meets a
  // request still open.
  for (int i = 0; i < 20; ++i) Web::Poll();
  request->Cancel();
  // Cancel finishes the request and runs the callback before it returns, with no Poll needed.
  EXPECT_TRUE(request->Done());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Web::Pending(), 0);
  ExpectOneFailureLine("cancelled", url);
  // Cancelling a finished request does nothing, so the callback count stays at 1.
  request->Cancel();
  EXPECT_EQ(calls, 1);
}

TEST_F(WebTest, ShutdownCancelsEverything) {
  auto a = Web::GetText(Url("/hang"));
  auto b = Web::GetImage(Url("/hang"));
  for (int i = 0; i < 20; ++i) Web::Poll();
  EXPECT_EQ(Web::Pending(), 2);
  Web::Shutdown();
  EXPECT_EQ(Web::Pending(), 0);
  // The handles outlive the shutdown, and their results stay readable.
  ASSERT_TRUE(a->Done());
  ASSERT_TRUE(b->Done());
  EXPECT_EQ(a->Result().error, "cancelled");
  EXPECT_EQ(b->Result().error, "cancelled");
  // Downloads work again after a shutdown.
  auto again = Web::GetText(Url("/text"));
  ASSERT_TRUE(Finish(again));
  EXPECT_TRUE(again->Result().ok) << again->Result().error;
}

TEST_F(WebTest, AbandonedDownloadIsStoppedSilently) {
  auto request = Web::GetText(Url("/hang"));
  Web::Poll();
  // Drops the only handle the test holds. The next Poll ends the transfer, and unlike Cancel this
  // leaves no error in the log.
  request.reset();
  Web::Poll();
  EXPECT_EQ(Web::Pending(), 0);
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(WebTest, CallbackMayDropTheLastReferenceOnCancel) {
  // The callback holds the holder, which holds the request, which holds the callback. This ring
  // lasts until the callback empties the holder.
  auto holder = std::make_shared<std::shared_ptr<WebRequest>>(Web::GetText(Url("/hang")));
  WebRequest* raw = holder->get();
  (*holder)->OnDone([holder](const WebResult&) { holder->reset(); });
  // Called through the raw pointer, so the test has no reference of its own: the callback releases
  // the holder's one while Cancel is still running, and Cancel must survive that. The pointer may
  // dangle afterwards.
  raw->Cancel();
  EXPECT_FALSE(*holder);
  EXPECT_EQ(Web::Pending(), 0);
}

TEST(DecodeImageTest, RejectsWhatIsNoPicture) {
  // The outputs start with leftovers, so the zero and empty checks below prove that a failed
  // decode clears them.
  int w = 7, h = 7;
  std::vector<uint8_t> rgba(3, 1);
  EXPECT_FALSE(DecodeImage(nullptr, 0, w, h, rgba));
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(DecodeImage(junk, sizeof junk, w, h, rgba));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(rgba.empty());
  // A truncated file of a real format.
  EXPECT_FALSE(DecodeImage(kPng.data(), kPng.size() - 30, w, h, rgba));
  // The same variables once more: after failures a good file must fill the buffer with exactly its
  // own 16 bytes.
  EXPECT_TRUE(DecodeImage(kPng.data(), kPng.size(), w, h, rgba));
  EXPECT_EQ(rgba, kPngPixels);
}

}  // namespace
}  // namespace wk
