// Sound files that are not files, or far too big, are refused without blocking or reading them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace wk {
namespace {

TEST(ClipLimits, FifosDevicesAndHugeFilesAreRefused) {
  Log::Capture log;
  const std::string dir = ::testing::TempDir() + "wk_clips_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir + "/fifo.wav").c_str(), 0600), 0);
  EXPECT_FALSE(LoadWavFile(dir + "/fifo.wav", "fifo"));
  EXPECT_FALSE(LoadWavFile("/dev/zero", "zero"));
  EXPECT_EQ(log.Count("not a readable file"), 2);
  { std::ofstream(dir + "/big.wav") << "RIFF"; }
  ASSERT_EQ(::truncate((dir + "/big.wav").c_str(), off_t(65) << 20), 0);
  EXPECT_FALSE(LoadWavFile(dir + "/big.wav", "big"));
  EXPECT_TRUE(log.Contains("larger than the 64 MiB a sound clip may have"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wk
