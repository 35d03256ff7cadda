// Where player data goes, and content names from scene data that must stay in the content folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/storage/ScratchDir.h"

namespace wk {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteFile;

// Sets an environment variable for one test and puts the old value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the change below. An
    // empty optional means the variable was unset, which is not the same as set to nothing.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Just the pointer is kept, so the name must outlive this object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
 protected:
  // Both overrides outlast a test, so they are cleared here, before dir_ is deleted with the
  // fixture.
  void TearDown() override {
    Paths::SetContent("");
    Paths::SetDataDir("");
  }
  ScratchDir dir_;
};

TEST_F(PathsTest, DataDirPrefersOverrideThenAbsoluteXdgThenHome) {
  // setenv copies the value, so the temporary string may end with this line.
  EnvOverride home("HOME", dir_.File("home").c_str());
  {
    EnvOverride xdg("XDG_DATA_HOME", dir_.File("xdg").c_str());
    EXPECT_EQ(Paths::DataDir(), dir_.File("xdg/wildkin"));
    Paths::SetDataDir(dir_.File("flag"));
    EXPECT_EQ(Paths::DataDir(), dir_.File("flag"));
    EXPECT_EQ(Paths::SettingsFile(), dir_.File("flag/settings.db"));
    EXPECT_EQ(Paths::LogFile(), dir_.File("flag/wildkin.log"));
    // The override beats the environment, so leaving it set would hide the checks that follow.
    Paths::SetDataDir("");
  }
  {
    // A relative XDG_DATA_HOME is not valid and is passed over.
    EnvOverride xdg("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(Paths::DataDir(), dir_.File("home/.local/share/wildkin"));
  }
  EnvOverride xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(Paths::DataDir(), dir_.File("home/.local/share/wildkin"));
  // The test makes none of these folders itself, so they exist because asking for the paths
  // created them.
  for (const char* made : {"xdg/wildkin", "flag", "home/.local/share/wildkin"}) {
    EXPECT_TRUE(fs::is_directory(dir_.File(made))) << made;
  }
}

TEST_F(PathsTest, ContentPrefersOverrideThenEnvironmentThenBuildFolder) {
  {
    // Unset on purpose, so that a value in the environment of whoever runs the tests does not
    // decide the result.
    EnvOverride env("WILDKIN_CONTENT", nullptr);
    EXPECT_EQ(Paths::Content(), WILDKIN_CONTENT_DIR);
  }
  EnvOverride env("WILDKIN_CONTENT", "/from/env");
  EXPECT_EQ(Paths::Content(), "/from/env");
  Paths::SetContent("/from/flag");
  EXPECT_EQ(Paths::Content(), "/from/flag");
}

struct RefusedCase {
  const char* label;
  // A std::string rather than a C string, because one case holds a zero byte in the middle and
  // would be cut short there.
  std::string relative;
};

class ContentPathRefusalTest : public PathsTest,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ContentPathRefusalTest, IsRefusedWithOneError) {
  Paths::SetContent("/game/content");
  Log::Capture log;
  EXPECT_EQ(Paths::ContentPath(GetParam().relative), "");
  EXPECT_EQ(log.Errors(), 1);
}

// A ".." segment is refused even when the path would not leave the folder: "scenes/.." is just the
// content folder itself. A backslash is refused without any ".." too. The length 18 is 13
// characters of "scenes/a.json", the zero byte and 4 of ".png".
INSTANTIATE_TEST_SUITE_P(
    Names, ContentPathRefusalTest,
    ::testing::Values(RefusedCase{"Absolute", "/etc/passwd"}, RefusedCase{"ParentOnly", ".."},
                      RefusedCase{"ParentFirst", "../secrets"},
                      RefusedCase{"ParentInside", "scenes/../../home"},
                      RefusedCase{"ParentLast", "scenes/.."},
                      RefusedCase{"ParentAfterEmptySegment", "scenes//../.."},
                      RefusedCase{"Backslash", "scenes\\level.json"},
                      RefusedCase{"BackslashParent", "..\\..\\x"},
                      RefusedCase{"Nul", std::string("scenes/a.json\0.png", 18)}),
    [](const auto& info) { return std::string(info.param.label); });

// Two dots count only as a whole segment, so "...", "..hidden" and "a..b" pass. Names are joined
// as they are: "./sound" keeps its dot, and an empty name gives the folder with no slash at the
// end.
TEST_F(PathsTest, ContentPathJoinsNamesThatStayInside) {
  Paths::SetContent("/game/content");
  Log::Capture log;
  const std::pair<const char*, const char*> cases[] = {
      {"scenes/smoke.json", "/game/content/scenes/smoke.json"},
      {"...", "/game/content/..."},
      {"..hidden/a..b", "/game/content/..hidden/a..b"},
      {"./sound", "/game/content/./sound"},
      {"", "/game/content"},
  };
  for (const auto& [relative, joined] : cases) EXPECT_EQ(Paths::ContentPath(relative), joined);
  EXPECT_EQ(log.Errors(), 0);
}

// Left out are a folder named like a match, files a level down, a name that is nothing but the
// extension, and ".json.bak". "e.f.json" loses just its last extension and becomes "e.f".
TEST_F(PathsTest, ListFolderGivesSortedNamesOfMatchingFilesOnly) {
  Paths::SetContent(dir_.Path());
  fs::create_directories(dir_.File("scenes/nested"));
  fs::create_directories(dir_.File("scenes/folder.json"));
  for (const char* name : {"scenes/b.json", "scenes/a.json", "scenes/c.txt", "scenes/d.json.bak",
                           "scenes/e.f.json", "scenes/nested/deep.json", "scenes/.json"}) {
    WriteFile(dir_.File(name), "{}");
  }
  Log::Capture log;
  const std::vector<std::string> expected = {"a", "b", "e.f"};
  EXPECT_EQ(Paths::ListFolder("scenes", ".json"), expected);
  // The extension may be given with or without its dot.
  EXPECT_EQ(Paths::ListFolder("scenes", "json"), expected);
  EXPECT_TRUE(Paths::ListFolder("missing", ".json").empty());
  EXPECT_EQ(log.Errors(), 0);

  // A missing folder was quietly empty, but a path with ".." in it is also empty and logs an
  // error, the first in this capture.
  EXPECT_TRUE(Paths::ListFolder("scenes/../..", ".json").empty());
  EXPECT_EQ(log.Errors(), 1);
}

}  // namespace
}  // namespace wk
