// The three kinds of errors: a programmer's mistake stops the program in every build, a loader
// gives back its value or one error naming the file and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/animation/AnimatorController.h"
#include "platform/app/Script.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Errors.h"
#include "platform/physics/TerrainFile.h"
#include "platform/scene/SceneFile.h"
#include "support/TestWorld.h"

namespace {

TEST(WkAssert, StopsTheProgramWithTheFixInEveryBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef NDEBUG
  // This build compiles `assert` out; WK_ASSERT must still fire.
  const bool release = true;
#else
  const bool release = false;
#endif
  RecordProperty("release_build", release ? "yes" : "no");
  int calls = 0;
  WK_ASSERT(++calls == 1, "never shown");  // the condition runs exactly once
  EXPECT_EQ(calls, 1);
  EXPECT_DEATH(WK_ASSERT(calls == 2, "call Init() before " + std::string("Tick()")),
               "ErrorsTest.cpp:[0-9]+: \\(calls == 2\\) failed: call Init\\(\\) before Tick\\(\\)");
}

TEST(Result, AValueOrOneError) {
  wk::Result<int> good = 4;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  EXPECT_TRUE(good.error().empty());
  wk::Result<int> bad = wk::Fail("level.json: line 3: expected a number");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "level.json: line 3: expected a number");
  wk::Result<> done;
  EXPECT_TRUE(done.ok());
  wk::Result<> failed = wk::Fail("");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().empty()) << "a failure always says something";
}

TEST(Result, TheValueOfAFailureIsAProgrammersMistake) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const wk::Result<std::string> bad = wk::Fail("gone.json: cannot be opened");
  EXPECT_DEATH((void)bad->size(), "check ok\\(\\) first");
}

// Every loader answers the same way: not ok, and an error that names the file and what is wrong.
struct LoaderCase {
  const char* name;
  const char* file;  // written into a folder of its own; "" for none
  const char* content;
  std::function<std::string(const std::string& path)> load;  // the error, "" on success
  const char* expect;                                        // a piece of the error
};

template <class R>
std::string ErrorOf(const R& r) {
  return r.ok() ? "" : r.error();
}

class Loaders : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(Loaders, GiveOneErrorNamingTheFile) {
  TestWorld tw;  // for the types a scene names
  const auto dir = std::filesystem::path(::testing::TempDir()) /
                   ("wk_loaders_" + std::to_string(::getpid()) + "_" + GetParam().name);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / GetParam().file).string();
  std::ofstream(path, std::ios::binary) << GetParam().content;
  const std::string error = GetParam().load(path);
  EXPECT_NE(error.find(GetParam().file), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expect), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Loaders,
    ::testing::Values(
        LoaderCase{"scene", "level.json",
                   R"({"entities": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                   [](const std::string& p) { return ErrorOf(wk::LoadSceneFile(p, "level")); },
                   "entity \"A\": unknown component type \"Nope\""},
        LoaderCase{"template", "crate.json", R"({"entity": {"name": "C", "layer": 99}})",
                   [](const std::string& p) { return ErrorOf(wk::LoadTemplateFile(p)); },
                   "entity \"C\": \"layer\" must be an integer 0..31"},
        LoaderCase{"animation_controller", "walk.json", R"({"layers": 3})",
                   [](const std::string& p) { return ErrorOf(wk::LoadControllerFile(p)); },
                   "walk.json: layers: must be an array"},
        LoaderCase{"sound_clip", "growl.wav", "RIFF....WAVEjunk",
                   [](const std::string& p) { return ErrorOf(wk::LoadWavFile(p, "growl")); },
                   "growl.wav' not loaded: "},
        LoaderCase{"terrain", "ground.terrain", "WKTR",
                   [](const std::string& p) { return ErrorOf(wk::ReadTerrainFile(p)); },
                   "too short for a terrain file"},
        LoaderCase{"script", "walk.script", "1 axis Vertical\n",
                   [](const std::string& p) { return ErrorOf(wk::LoadScriptFile(p)); },
                   "walk.script:1: axis takes a name and a value"},
        LoaderCase{"missing_scene", "gone.json", "",
                   [](const std::string& p) {
                     std::filesystem::remove(p);
                     return ErrorOf(wk::LoadSceneFile(p, "gone"));
                   },
                   "cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
