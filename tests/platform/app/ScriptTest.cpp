/*
 * Checks which scripts are refused, and with what message, at three stages. ParseScript turns text
 * into a list of commands or an error that starts with the script's name. CheckScriptCalls then
 * compares the call commands with the methods registered for component types, so a type has to be
 * in the TypeRegistry before its calls can pass. LoadScriptFile runs both stages on a file after
 * refusing paths that are not regular files of a sensible size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Script.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflect.h"

namespace {

struct BadScript {
  std::string text;
  std::string error_part;
};

class BadScripts : public testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, AreRefusedNamingTheLine) {
  const wk::ScriptParse p = wk::ParseScript(GetParam().text, "t.script");
  EXPECT_FALSE(p.ok());
  // rfind starting at 0 can match at position 0 alone, so this is a starts-with check.
  EXPECT_EQ(p.error().rfind("script t.script:", 0), 0u) << p.error();
  EXPECT_NE(p.error().find(GetParam().error_part), std::string::npos) << p.error();
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadScripts,
    testing::Values(
        BadScript{"1 jump\n", ":1: unknown command \"jump\""},
        BadScript{"0 key Space\n\n2 fly away\n", ":3: unknown command"},
        BadScript{"-1 key Space\n", "time in seconds (0 or more), got \"-1\""},
        BadScript{"-0.5 key Space\n", "got \"-0.5\""}, BadScript{"abc key Space\n", "got \"abc\""},
        BadScript{"0x10 key Space\n", "got \"0x10\""}, BadScript{"inf key Space\n", "got \"inf\""},
        BadScript{"nan key Space\n", "got \"nan\""},
        BadScript{"1e300 key Space\n", "got \"1e300\""},
        BadScript{"1\n", "a command follows the time"},
        BadScript{"1 axis Vertical\n", "axis takes a name and a value in -1..1"},
        BadScript{"1 axis Vertical 2\n", "axis takes"},
        BadScript{"1 axis Vertical nan\n", "axis takes"},
        BadScript{"1 axis Vertical 0x1\n", "axis takes"},
        BadScript{"1 press\n", "press takes an entity path or name"},
        BadScript{"1 press ../../etc\xff\n", "is not a plain name"},
        BadScript{"1 call LoadLevel\n", "call takes Type.Method"},
        BadScript{"1 call A.B 1 2\n", "call takes Type.Method"},
        BadScript{"1 key\n", "key takes a key name"},
        BadScript{"1 key NoSuchKey\n", "key takes a key name"},
        BadScript{"0 pref HigestLevel\n", "pref takes a stored key and a whole number"},
        BadScript{"0 pref HigestLevel three\n", "pref takes"},
        BadScript{"0 pref HigestLevel 99999999999\n", "pref takes"},
        BadScript{"1 pref HigestLevel 3\n", "time 0"},
        BadScript{"0 key Space\n1 " + std::string(5000, 'x') + "\n",
                  ":2: a line holds at most 4096 characters"},
        BadScript{std::string(wk::kMaxScriptBytes + 1, '\n'), "a script holds at most"}));

// The quoted word has 3000 characters but the whole message must stay under 200, so the parser has
// to shorten what it echoes.
TEST(Script, EchoedValuesAreCutToAReadableLength) {
  const wk::ScriptParse p = wk::ParseScript("1 " + std::string(3000, 'q') + "\n", "t.script");
  ASSERT_FALSE(p.ok());
  EXPECT_LT(p.error().size(), 200u) << p.error();
}

TEST(Script, GoodLinesSortByTimeAndKeepTheirLine) {
  const wk::ScriptParse p = wk::ParseScript(
      "# opening\n3 key Space\r\n1.5\tcall MenuController.LoadLevel 3  # comment\n"
      "0 axis Vertical -1\n1.5 press Canvas/Play Button\n",
      "t.script");
  ASSERT_TRUE(p.ok()) << p.error();
  ASSERT_EQ(p.value().size(), 4u);
  EXPECT_EQ(p.value()[0].kind, wk::ScriptCommand::Kind::Axis);
  EXPECT_EQ(p.value()[0].arg, "-1");
  EXPECT_EQ(p.value()[1].target, "MenuController.LoadLevel");
  EXPECT_EQ(p.value()[1].line, 3);
  EXPECT_EQ(p.value()[2].target, "Canvas/Play Button");
  EXPECT_EQ(p.value()[3].target, "Space");
}

// A component with one method of each argument kind, for the call checks.
class ScriptProbe : public wk::Component {
 public:
  // Binds the names a script can call to member functions, whose parameter types decide which
  // argument text is accepted. A method left out here would be reported as missing, as Fly is
  // below.
  static void Describe(wk::TypeBuilder<ScriptProbe>& t) {
    t.Method("Go", &ScriptProbe::Go)
        .Method("Level", &ScriptProbe::Level)
        .Method("Flag", &ScriptProbe::Flag)
        .Method("Speed", &ScriptProbe::Speed)
        .Method("Name", &ScriptProbe::Name);
  }
  void Go() {}
  void Level(int) {}
  void Flag(bool) {}
  void Speed(float) {}
  void Name(std::string) {}
};

struct CallCase {
  std::string line;
  std::string error_part;  // "" = accepted
};

class ScriptCalls : public testing::TestWithParam<CallCase> {
 protected:
  // Runs once, before the first case. Without it even the valid calls would end in the error that
  // NoSuchType gets.
  static void SetUpTestSuite() { wk::TypeRegistry::Get().Add<ScriptProbe>("ScriptProbe"); }
};

// Parsing must succeed for wrong types and arguments too, since ParseScript looks at the
// Type.Method shape and not at the registry. The mismatch comes out of CheckScriptCalls, which
// returns an empty string when there is nothing to report.
TEST_P(ScriptCalls, TakeOnlyWhatTheMethodTakes) {
  const wk::ScriptParse p = wk::ParseScript(GetParam().line + "\n", "t.script");
  ASSERT_TRUE(p.ok()) << p.error();
  const std::string error = wk::CheckScriptCalls(p.value(), "t.script");
  if (GetParam().error_part.empty()) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(error.rfind("script t.script:1: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
  }
}

// For an int, 2.5 fails for its fraction and 99999999999 for its size. 1e39 is a valid double but
// lies above the largest float, about 3.4e38, so Speed refuses it. A missing argument gets the
// same message as a malformed one.
INSTANTIATE_TEST_SUITE_P(
    Script, ScriptCalls,
    testing::Values(CallCase{"1 call ScriptProbe.Go", ""},
                    CallCase{"1 call ScriptProbe.Go 3", "takes no argument, got \"3\""},
                    CallCase{"1 call ScriptProbe.Level -5", ""},
                    CallCase{"1 call ScriptProbe.Level abc", "takes a whole number, got \"abc\""},
                    CallCase{"1 call ScriptProbe.Level 2.5", "takes a whole number"},
                    CallCase{"1 call ScriptProbe.Level 99999999999", "takes a whole number"},
                    CallCase{"1 call ScriptProbe.Level", "takes a whole number"},
                    CallCase{"1 call ScriptProbe.Flag true", ""},
                    CallCase{"1 call ScriptProbe.Flag yes", "takes true or false"},
                    CallCase{"1 call ScriptProbe.Speed 0.5", ""},
                    CallCase{"1 call ScriptProbe.Speed 1e39", "takes a number"},
                    CallCase{"1 call ScriptProbe.Name game", ""},
                    CallCase{"1 call ScriptProbe.Fly", "ScriptProbe has no method \"Fly\""},
                    CallCase{"1 call NoSuchType.Go", "no component type \"NoSuchType\""}));

class ScriptFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("wildkin-script-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process id must go first, or mkfifo would fail
    // on the existing pipe.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(ScriptFiles, ARegularFileLoads) {
  const wk::ScriptParse p = wk::LoadScriptFile(Write("a.script", "1 key Space\n"));
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p.value().size(), 1u);
}

// A plain read open of a pipe without a writer blocks, and /dev/zero has no end, so the loader
// must judge the kind of file before reading. A regression here can show up as a hang instead of a
// failed check.
TEST_F(ScriptFiles, WhatIsNoScriptFileIsRefusedWithoutBlocking) {
  const std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = Write("big.script", std::string(wk::kMaxScriptBytes + 10, '\n'));
  const struct {
    std::string path;
    std::string error_part;
  } cases[] = {{"/dev/zero", "is not a regular file"},
               {fifo, "is not a regular file"},
               {dir_.string(), "is a folder"},
               {(dir_ / "missing").string(), "cannot be read"},
               {big, "a script holds at most 1048576"}};
  for (const auto& c : cases) {
    const wk::ScriptParse p = wk::LoadScriptFile(c.path);
    EXPECT_FALSE(p.ok()) << c.path;
    EXPECT_NE(p.error().find(c.error_part), std::string::npos) << p.error();
  }
}

TEST_F(ScriptFiles, ACallOfAnUnknownTypeIsAnErrorOfTheFile) {
  const wk::ScriptParse p = wk::LoadScriptFile(Write("c.script", "1 call NoSuchType.Go\n"));
  EXPECT_FALSE(p.ok());
  EXPECT_NE(p.error().find("c.script:1: no component type"), std::string::npos) << p.error();
}

}  // namespace
