/*
 * Feeds command lines to ParseOptions and checks the verdict, the options and the error text.
 * Parse builds the argument array with a program name in front and returns all three results
 * together. A table covers the refused values, each with a part of the message it must give; the
 * single tests after it cover defaults, how options affect one another, and accepted values.
 * RunFrames is checked on the parsed options, which ties the run length and the step to a number
 * of frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunOptions.h"

namespace {

struct Parsed {
  bool ok = false;
  RunOptions options;
  std::string error;
};

Parsed Parse(std::vector<std::string> args) {
  // argv points into these strings, so the program name goes in before the pointers are taken; an
  // insert afterwards could leave them dangling.
  args.insert(args.begin(), "wildkin-headless");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  p.ok = ParseOptions(int(argv.size()), argv.data(), p.options, p.error);
  return p;
}

struct BadOption {
  std::vector<std::string> args;
  std::string error_part;
};

class BadOptions : public testing::TestWithParam<BadOption> {};

TEST_P(BadOptions, AreRefusedWithAReason) {
  const Parsed p = Parse(GetParam().args);
  EXPECT_FALSE(p.ok);
  // Only a part is looked for, so a row can give the full wording once and later rows just the
  // option's name.
  EXPECT_NE(p.error.find(GetParam().error_part), std::string::npos) << p.error;
}

// Number parsing is stricter than strtod, which would take "0x10", " 5" and "+5". Limits are tried
// one step outside, as with level 31 and bench 1000001. The row with two options passes the limits
// on each value and fails on the product: 1e7 seconds at 0.0001 a frame is 1e11 frames, over the
// 1e9 allowed.
INSTANTIATE_TEST_SUITE_P(
    Runner, BadOptions,
    testing::Values(BadOption{{"--frobnicate"}, "unknown option \"--frobnicate\""},
                    BadOption{{"--scene"}, "--scene needs a value"},
                    BadOption{{"--scene", ""}, "--scene needs a name"},
                    BadOption{{"--seconds", "many"}, "--seconds takes"},
                    BadOption{{"--seconds", "0x10"}, "got \"0x10\""},
                    BadOption{{"--seconds", " 5"}, "got \" 5\""},
                    BadOption{{"--seconds", "5 "}, "--seconds takes"},
                    BadOption{{"--seconds", "+5"}, "--seconds takes"},
                    BadOption{{"--seconds", "-1"}, "--seconds takes"},
                    BadOption{{"--seconds", "inf"}, "--seconds takes"},
                    BadOption{{"--seconds", "nan"}, "--seconds takes"},
                    BadOption{{"--seconds", "1e8"}, "--seconds takes"},
                    BadOption{{"--seconds="}, "--seconds takes"},
                    BadOption{{"--dt", "0"}, "--dt takes seconds per frame from 0.0001 to 1"},
                    BadOption{{"--dt", "1e-50"}, "--dt takes"},  // a zero float
                    BadOption{{"--dt", "1e-9"}, "--dt takes"},
                    BadOption{{"--dt", "-0.01"}, "--dt takes"},
                    BadOption{{"--dt", "1.5"}, "--dt takes"},
                    BadOption{{"--dt", "0x1p-4"}, "--dt takes"},
                    BadOption{{"--dt", "0.0001", "--seconds", "1e7"}, "at most 1000000000"},
                    BadOption{{"--seed", "-1"}, "--seed takes a whole number"},
                    BadOption{{"--seed", "1.5"}, "--seed takes"},
                    BadOption{{"--seed", "99999999999999999999999"}, "--seed takes"},
                    BadOption{{"--level", "31"}, "--level takes a mission level 0..30"},
                    BadOption{{"--level", "-1"}, "--level takes"},
                    BadOption{{"--level", "3abc"}, "--level takes"},
                    BadOption{{"--data-dir", ""}, "--data-dir needs a folder name"},
                    BadOption{{"--data-dir="}, "--data-dir needs a folder name"},
                    BadOption{{"--data-dir"}, "--data-dir needs a value"},
                    BadOption{{"--content", ""}, "--content needs a folder name"},
                    BadOption{{"--script", ""}, "--script needs a file name"},
                    BadOption{{"--screenshot", ""}, "--screenshot needs a file name"},
                    BadOption{{"--frames", "0"}, "--frames takes a positive whole number"},
                    BadOption{{"--bench", "0"}, "--bench takes"},
                    BadOption{{"--bench", "1000001"}, "--bench takes"},
                    BadOption{{"--size", "800"}, "--size takes WIDTHxHEIGHT"},
                    BadOption{{"--size", "32x32"}, "--size takes"},
                    BadOption{{"--size", "100000x720"}, "--size takes"},
                    BadOption{{"--size", "800x"}, "--size takes"},
                    BadOption{{"--report=yes"}, "--report takes no value"},
                    BadOption{{"--autopilot=1"}, "--autopilot takes no value"},
                    BadOption{{"--autopilot-record", ""}, "--autopilot-record needs a file"}));

TEST(RunOptions, RecordingTheAutopilotTurnsItOn) {
  // No "--autopilot" is given here; the record option alone has to set the flag.
  const Parsed p = Parse({"--autopilot-record", "/tmp/pressed.script"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.autopilot);
  EXPECT_EQ(p.options.autopilot_record, "/tmp/pressed.script");
}

TEST(RunOptions, ALongBadValueIsCutInTheMessage) {
  // The message must stay short however long the value is, so it gives the length, 5000 bytes, in
  // place of the whole text.
  const Parsed p = Parse({"--level", std::string(5000, '7')});
  ASSERT_FALSE(p.ok);
  EXPECT_LT(p.error.size(), 200u) << p.error;
  EXPECT_NE(p.error.find("(5000 bytes)"), std::string::npos) << p.error;
}

TEST(RunOptions, HelpIsNotAnError) {
  const Parsed p = Parse({"--help"});
  // Help also returns false, so a caller has to compare the error with "help" before it reports a
  // failure.
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, "help");
}

TEST(RunOptions, DefaultsStartInTheMenu) {
  const Parsed p = Parse({});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.scene, "menu");
  // Level -1 means that none was given, since 0 is itself a value that "--level" accepts.
  EXPECT_EQ(p.options.level, -1);
  EXPECT_EQ(RunFrames(p.options), 600);
}

TEST(RunOptions, AMissionLevelStartsTheGame) {
  const Parsed p = Parse({"--level", "3"});
  ASSERT_TRUE(p.ok) << p.error;
  // No scene is named, so the level alone moves the start from the default "menu" to "game".
  EXPECT_EQ(p.options.scene, "game");
  EXPECT_EQ(p.options.level, 3);
}

TEST(RunOptions, ANamedSceneWinsOverTheLevel) {
  // Both orders are tried, and both ways of writing a value, so the outcome cannot depend on which
  // option is read last. The level is still kept, though it does not pick the scene.
  for (const auto& args : {std::vector<std::string>{"--scene", "menu", "--level", "3"},
                           std::vector<std::string>{"--level=3", "--scene=menu"}}) {
    const Parsed p = Parse(args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.scene, "menu");
    EXPECT_EQ(p.options.level, 3);
  }
}

TEST(RunOptions, GoodValuesAreTaken) {
  const Parsed p =
      Parse({"--seconds", "2.5", "--dt=0.02", "--seed", "18446744073709551615", "--data-dir",
             "/tmp/x", "--size", "640x480", "--bench", "10", "--screenshot", "a.png", "--frames",
             "3", "--report", "--quiet", "--autopilot"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.autopilot);
  EXPECT_DOUBLE_EQ(p.options.seconds, 2.5);
  EXPECT_FLOAT_EQ(p.options.dt, 0.02f);
  // The largest unsigned 64-bit number, 2^64 - 1; read through a double or a signed type it would
  // not come out exact.
  EXPECT_EQ(p.options.seed, 18446744073709551615ull);
  EXPECT_EQ(p.options.data_dir, "/tmp/x");
  EXPECT_EQ(p.options.width, 640);
  EXPECT_EQ(p.options.height, 480);
  EXPECT_EQ(p.options.bench, 10);
  EXPECT_EQ(p.options.frames, 3);
  EXPECT_TRUE(p.options.report && p.options.quiet);
  // 2.5 / 0.02 is 125. As a float 0.02 is slightly smaller, so the quotient lands just above 125
  // and rounding it up would give 126. "--frames 3" does not change this count.
  EXPECT_EQ(RunFrames(p.options), 125);
}

TEST(RunOptions, TheSmallestStepIsAccepted) {
  const Parsed p = Parse({"--dt", "0.0001", "--seconds", "1"});
  ASSERT_TRUE(p.ok) << p.error;
  // The float nearest 0.0001 lies just below it, so a limit check on the stored float against the
  // double 0.0001 would refuse the smallest allowed step.
  EXPECT_GT(p.options.dt, 0.0f);
  EXPECT_EQ(RunFrames(p.options), 10000);
}

}  // namespace
