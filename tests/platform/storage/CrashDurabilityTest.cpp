// A writer killed at a random moment must leave exactly one whole committed round on disk, and
// good copies beside it. WILDKIN_LONG_TESTS=1 runs 1,000 kills instead of 100.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/ScratchDir.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

constexpr int kKeys = 20;
constexpr int kKills = 100;
constexpr int kLongKills = 1000;
constexpr int kMaxDelayUs = 30000;

std::string Key(int i) {
  return "k" + std::to_string(i);
}

// Every round writes different bytes: SQLite skips rows that did not change, and a test that
// rewrites the same payload would prove nothing.
// Its length wanders over a few pages, so commits also grow and shrink the file.
std::string Payload(int round) {
  const size_t length = static_cast<size_t>((round * 7919) % 12000);
  return "round " + std::to_string(round) + " " +
         std::string(length, static_cast<char>('A' + round % 26));
}

int Kills() {
  const char* long_run = std::getenv("WILDKIN_LONG_TESTS");
  return long_run && std::string(long_run) == "1" ? kLongKills : kKills;
}

[[noreturn]] void WriteRoundsUntilKilled(const std::string& path, int report_fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a parent that failed mid-test
  Log::SetStderr(false);
  auto store = OpenSqliteStore(path);
  for (int round = store->GetInt(Key(0)) + 1;; ++round) {
    for (int i = 0; i < kKeys; ++i) store->SetInt(Key(i), round);
    store->SetString("payload", Payload(round));
    if (!store->Save()) _exit(2);
    const int32_t committed = round;
    if (write(report_fd, &committed, sizeof committed) != sizeof committed) _exit(3);
  }
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

TEST(SqliteCrashTest, AKilledWriterLeavesOneWholeCommittedRound) {
  test::ScratchDir dir;
  const std::string path = dir.File("settings.db");
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_us(0, kMaxDelayUs);
  int last_reported = 0;
  int caught_in_flight = 0;

  const int kills = Kills();
  for (int kill_no = 0; kill_no < kills; ++kill_no) {
    SCOPED_TRACE("kill " + std::to_string(kill_no));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      WriteRoundsUntilKilled(path, fds[1]);
    }
    close(fds[1]);
    // The first writer reports once before it is killed, so the run is sure to commit something;
    // later ones may die anywhere, opening and recovering included.
    if (kill_no == 0) {
      EXPECT_TRUE(WaitReadable(fds[0], 60000));
    }
    const timespec delay{0, delay_us(rng) * 1000L};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, exit " << WEXITSTATUS(status);

    // The pipe reached end of file with the writer's death; a torn report cannot happen, as writes
    // this small are atomic on a pipe.
    int32_t report = 0;
    while (read(fds[0], &report, sizeof report) == sizeof report) last_reported = report;
    close(fds[0]);

    Log::Capture log;
    auto store = OpenSqliteStore(path);
    EXPECT_EQ(log.Errors(), 0);
    const int round = store->GetInt(Key(0));
    for (int i = 1; i < kKeys; ++i) ASSERT_EQ(store->GetInt(Key(i), -1), round) << Key(i);
    if (round > 0) {
      EXPECT_EQ(store->GetString("payload"), Payload(round));
    }
    // Committed but not yet reported is the one round allowed beyond the last report.
    ASSERT_TRUE(round == last_reported || round == last_reported + 1)
        << "round " << round << ", last reported " << last_reported;
    if (round == last_reported + 1) ++caught_in_flight;
    last_reported = round;
  }
  EXPECT_GT(last_reported, 0);
  // Whatever moment the kills hit, the copies kept beside the file are good: with the file
  // damaged, the newest one comes back, a committed round.
  test::WriteFile(path, "damaged");
  {
    Log::Capture log;
    auto store = OpenSqliteStore(path);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("restored the copy")) << log.Lines().front().text;
    const int round = store->GetInt(Key(0));
    EXPECT_GT(round, 0);
    EXPECT_LE(round, last_reported);
    for (int i = 1; i < kKeys; ++i) ASSERT_EQ(store->GetInt(Key(i), -1), round) << Key(i);
    EXPECT_EQ(store->GetString("payload"), Payload(round));
  }
  RecordProperty("kills", kills);
  RecordProperty("rounds_committed", last_reported);
  RecordProperty("kills_between_commit_and_report", caught_in_flight);
}

}  // namespace
}  // namespace wk
