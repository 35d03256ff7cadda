/*
 * Checks the process-wide App functions: which addresses OpenURL accepts, what it logs and
 * records, where the identifier and the development flag come from, and how a quit request is
 * kept. App and Prefs hold global state, so the fixtures set a known mode before a test and undo
 * it afterwards. The address table runs in headless mode, while the desktop tests start a real
 * child process, a small script placed first on PATH, and read back the arguments it received.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The log capture is a member, so it covers the whole test including SetUp.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App::SetHeadless(true);
    App::ClearOpenedUrls();
  }
  // Prefs is given a plain pointer to a store that the test body owns, so it has to be detached
  // before the next test reads a setting.
  void TearDown() override {
    Prefs::Install(nullptr);
    App::ClearOpenedUrls();
    App::ClearQuit();
  }
  Log::Capture log_;
};

struct UrlCase {
  const char* name;
  // A std::string and not a char pointer, because one case has a zero byte in the middle that a C
  // string would end at.
  std::string url;
  bool accepted;
  // Refused: the one error line. Accepted: nothing (the info line is checked apart).
  const char* error;
  // Refused: a part of the address that must not reach the log.
  const char* hidden;
};

// Joins the clean-up of AppTest with the table of cases; a case gets its own SetUp, TearDown and
// log capture.
class OpenUrlTest : public AppTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, AllowsOnlyKnownSchemes) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(App::OpenURL(c.url), c.accepted);
  // Accepted or refused, a call writes exactly one line, so this check comes first and the index
  // below is valid.
  ASSERT_EQ(log_.Lines().size(), 1u);
  const std::string& line = log_.Lines()[0].text;
  if (c.accepted) {
    EXPECT_EQ(log_.Errors(), 0);
    EXPECT_EQ(line, "Open URL: " + c.url);
    ASSERT_EQ(App::OpenedUrls().size(), 1u);
    EXPECT_EQ(App::OpenedUrls()[0], c.url);
  } else {
    EXPECT_EQ(log_.Errors(), 1);
    EXPECT_EQ(line, c.error);
    // An empty string is found at position 0 of any line, so cases with nothing to hide have to
    // skip this check.
    if (*c.hidden) {
      EXPECT_EQ(line.find(c.hidden), std::string::npos) << line;
    }
    EXPECT_TRUE(App::OpenedUrls().empty());
  }
}

// The scheme is matched without regard to case, but the address is passed on as written. A leading
// dash is refused because a command could take such an address for an option. Newline and zero
// byte are refused even under https. The last argument names the cases, and gtest wants letters
// and digits there.
INSTANTIATE_TEST_SUITE_P(
    Schemes, OpenUrlTest,
    ::testing::Values(UrlCase{"Https", "https://x", true, "", ""},
                      UrlCase{"UpperCaseHttps", "HTTPS://x", true, "", ""},
                      UrlCase{"Http", "http://example.invalid/page?a=1&b=2", true, "", ""},
                      UrlCase{"Mailto", "mailto:a@b.c", true, "", ""},
                      UrlCase{"Market", "market://details?id=x", true, "", ""},
                      UrlCase{"Javascript", "javascript:alert(1)", false,
                              "Refused to open address with scheme \"javascript\"", "alert"},
                      UrlCase{"File", "file:///etc/passwd", false,
                              "Refused to open address with scheme \"file\"", "passwd"},
                      UrlCase{"Ftp", "ftp://example.invalid/secret", false,
                              "Refused to open address with scheme \"ftp\"", "secret"},
                      UrlCase{"Empty", "", false, "Refused to open an empty address", ""},
                      UrlCase{"NoScheme", "example.invalid/secret", false,
                              "Refused to open address without a valid scheme", "secret"},
                      UrlCase{"OptionLike", "-https://x", false,
                              "Refused to open address without a valid scheme", ""},
                      UrlCase{"Newline", "https://example.invalid/\nsecret", false,
                              "Refused to open address with scheme \"https\": control characters",
                              "secret"},
                      UrlCase{"NulByte", std::string("https://x\0y", 11), false,
                              "Refused to open address with scheme \"https\": control characters",
                              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The built-in value is expected twice, without a store and with a store that lacks the key,
// before the setting takes over.
TEST_F(AppTest, IdentifierComesFromSettingsWhenSet) {
  EXPECT_EQ(App::Identifier(), "com.vornhaleapp.wildkin");
  auto store = MakeMemoryStore();
  Prefs::Install(store.get());
  EXPECT_EQ(App::Identifier(), "com.vornhaleapp.wildkin");
  store->SetString("app.identifier", "com.cubiccrafts.test");
  EXPECT_EQ(App::Identifier(), "com.cubiccrafts.test");
}

// The setting is first given the opposite of the build's value, since the same value could not
// show that it is read at all.
TEST_F(AppTest, DevelopmentFlagFollowsTheBuildUnlessSettingsSay) {
#ifdef WILDKIN_DEVELOPMENT_BUILD
  const bool built = true;
#else
  const bool built = false;
#endif
  EXPECT_EQ(App::IsDevelopmentBuild(), built);
  auto store = MakeMemoryStore();
  Prefs::Install(store.get());
  EXPECT_EQ(App::IsDevelopmentBuild(), built);
  store->SetInt("app.development_build", built ? 0 : 1);
  EXPECT_EQ(App::IsDevelopmentBuild(), !built);
  store->SetInt("app.development_build", built ? 1 : 0);
  EXPECT_EQ(App::IsDevelopmentBuild(), built);
}

TEST_F(AppTest, QuitIsAFlagUntilCleared) {
  EXPECT_FALSE(App::QuitRequested());
  App::Quit();
  EXPECT_TRUE(App::QuitRequested());
  App::ClearQuit();
  EXPECT_FALSE(App::QuitRequested());
}

// Desktop mode with a stand-in xdg-open first on PATH, which writes down what it was given.
class DesktopOpenTest : public AppTest {
 protected:
  // The base SetUp turns headless mode on, so it has to run before this turns it off.
  void SetUp() override {
    AppTest::SetUp();
    App::SetHeadless(false);
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/wildkin-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    // The old PATH stays behind the new folder because the script itself still needs mv.
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    App::SetHeadless(true);
    fs::remove_all(dir_);
    AppTest::TearDown();
  }

  // The script writes the argument count and the first argument to a temporary file and then
  // renames it. A reader waiting for "args" thus never sees it half written.
  void InstallFakeOpener() {
    const std::string script = dir_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << dir_
                          << "/args.tmp' && mv '" << dir_ << "/args.tmp' '" << dir_ << "/args'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  }

  // What the stand-in wrote, once it has run (bounded wait).
  std::string ArgsWritten() {
    // If the script never runs, the wait ends after 20 seconds with an empty string and the
    // comparison fails, instead of the test hanging.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(dir_ + "/args") && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(2ms);
    std::ifstream in(dir_ + "/args");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string dir_;
  std::string old_path_;
};

TEST_F(DesktopOpenTest, AddressReachesTheOpenerAsOneArgument) {
  InstallFakeOpener();
  // Every character a shell would act on; only an argument vector keeps it inert.
  const std::string url = "https://example.invalid/a b;touch${IFS}pwned$(id)`id`'\"|&>x";
  ASSERT_TRUE(App::OpenURL(url));
  // A count of 1 proves that the space did not split the address, and the second line that nothing
  // in it was expanded.
  EXPECT_EQ(ArgsWritten(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir_ + "/x"));
  ASSERT_EQ(App::OpenedUrls().size(), 1u);
  EXPECT_EQ(App::OpenedUrls()[0], url);
  EXPECT_EQ(log_.Errors(), 0);

  // The finished opener is collected by a later call, never left as a zombie.
  const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (!fs::exists(children)) GTEST_SKIP() << "no " << children << " on this kernel";
  // Starts non-empty so that the loop runs at least once.
  std::string left = "?";
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!left.empty() && std::chrono::steady_clock::now() < give_up) {
    App::OpenURL("");  // refused, but reaps first
    std::ifstream in(children);
    std::getline(in, left);
    if (!left.empty()) std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(left.empty()) << "children still there: " << left;
}

// A failed start is noticed within the call itself: it returns false, logs one error and leaves
// the address out of the opened list. TearDown restores the PATH.
TEST_F(DesktopOpenTest, MissingOpenerFailsWithOneError) {
  setenv("PATH", dir_.c_str(), 1);  // an empty folder: no xdg-open anywhere
  EXPECT_FALSE(App::OpenURL("https://example.invalid/"));
  EXPECT_EQ(log_.Errors(), 1);
  EXPECT_TRUE(log_.Contains("Could not start xdg-open"));
  EXPECT_TRUE(App::OpenedUrls().empty());
}

}  // namespace
}  // namespace wk
