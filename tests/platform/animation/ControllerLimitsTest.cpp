// Controller files built to break the loader are refused with an error, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/animation/AnimatorController.h"

namespace wk {
namespace {

// The depth check has to come before the parser proper, where 87000 open brackets could exhaust
// the stack.
TEST(ControllerLimits, DeepNestingIsRefusedBeforeParsing) {
  // The prefix takes 11 columns and its brace is level 1. The 64th bracket, at column 75, is
  // therefore level 65, the first one over the limit.
  const std::string deep =
      "{\"layers\": " + std::string(87000, '[') + std::string(87000, ']') + "}";
  const auto r = LoadControllerJson(deep, "deep.json");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "deep.json: line 1, column 75: nested deeper than 64 levels");
}

TEST(ControllerLimits, EchoedNamesAreCut) {
  const auto r = LoadControllerJson("{\"" + std::string(5000, 'k') + "\": 1}", "long.json");
  EXPECT_FALSE(r.ok());
  EXPECT_LT(r.error().size(), 200u) << r.error().size();
  EXPECT_NE(r.error().find("kkk...\""), std::string::npos) << r.error();
}

// A FIFO with no writer would block on opening, and /dev/zero never ends. The process id keeps
// parallel runs apart.
TEST(ControllerLimits, OnlyRegularFilesAreRead) {
  const std::string fifo =
      ::testing::TempDir() + "wk_controller_fifo_" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadControllerFile(fifo).error(), fifo + ": is not a regular file");
  std::filesystem::remove(fifo);
  EXPECT_EQ(LoadControllerFile("/dev/zero").error(), "/dev/zero: is not a regular file");
}

}  // namespace
}  // namespace wk
