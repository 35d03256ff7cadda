// The settings file keeps good copies of itself and comes back from them; a folder it cannot write
// to, a second running copy and a full disk cost the player a warning, never the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/RawSql.h"
#include "platform/storage/ScratchDir.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

namespace fs = std::filesystem;
using test::QueryInt;
using test::ReadFile;
using test::RunSql;
using test::ScratchDir;
using test::WriteFile;

// A player's progress, with a long text so the file spans several pages.
void WriteProgress(SettingsStore& s, int round) {
  s.SetInt("PlayerLevel", 10 + round);
  s.SetInt("GoldCurrent", 100 * round);
  s.SetString("TamedAllies", std::string(20000, char('a' + round % 26)));
}

void ExpectProgress(const SettingsStore& s, int round) {
  EXPECT_EQ(s.GetInt("PlayerLevel"), 10 + round);
  EXPECT_EQ(s.GetInt("GoldCurrent"), 100 * round);
  EXPECT_EQ(s.GetString("TamedAllies"), std::string(20000, char('a' + round % 26)));
}

// One program run that saves `round`'s progress and quits.
void PlayARun(const std::string& path, int round) {
  auto s = OpenSqliteStore(path);
  WriteProgress(*s, round);
  ASSERT_TRUE(s->Save());
}

int GenerationRound(const std::string& path, int n) {
  const long long level =
      QueryInt(SettingsGeneration(path, n), "SELECT ival FROM settings WHERE key='PlayerLevel'");
  return level < 0 ? -1 : int(level - 10);
}

std::string ZeroedPages(std::string bytes) {
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = '\0';
  return bytes;
}

std::string SqliteFileWith(const std::string& scratch, const std::string& schema) {
  EXPECT_EQ(RunSql(scratch, schema), "");
  return ReadFile(scratch);
}

struct DamageCase {
  const char* name;
  std::string (*damage)(const std::string& bytes, const std::string& scratch);
};

class GenerationRestoreTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  ScratchDir dir_;
  std::string path_ = dir_.File("settings.db");
};

TEST_P(GenerationRestoreTest, ADamagedFileIsMovedAsideAndTheNewestGoodCopyComesBack) {
  PlayARun(path_, 1);
  PlayARun(path_, 2);
  ASSERT_EQ(GenerationRound(path_, 1), 2);
  const std::string damaged = GetParam().damage(ReadFile(path_), dir_.File("scratch.db"));
  WriteFile(path_, damaged);

  Log::Capture log;
  auto s = OpenSqliteStore(path_);
  ExpectProgress(*s, 2);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_TRUE(log.Contains("restored the copy of"));
  EXPECT_TRUE(log.Contains(SettingsGeneration(path_, 1)));
  // The damaged file is kept for a look, and play goes on saving into the restored one.
  bool aside = false;
  for (const auto& entry : fs::directory_iterator(dir_.Path()))
    if (entry.path().filename().string().rfind("settings.db.broken-", 0) == 0)
      aside = aside || ReadFile(entry.path().string()) == damaged;
  EXPECT_TRUE(aside);
  WriteProgress(*s, 3);
  EXPECT_TRUE(s->Save());
  s.reset();
  ExpectProgress(*OpenSqliteStore(path_), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, GenerationRestoreTest,
    ::testing::Values(
        DamageCase{"Truncated", [](const std::string& b,
                                   const std::string&) { return b.substr(0, b.size() / 2); }},
        DamageCase{"GarbageHeader",
                   [](const std::string& b, const std::string&) {
                     return std::string(100, '\x5a') + b.substr(100);
                   }},
        DamageCase{"ZeroedPages",
                   [](const std::string& b, const std::string&) { return ZeroedPages(b); }},
        DamageCase{"Emptied", [](const std::string&, const std::string&) { return std::string(); }},
        DamageCase{"OtherProgramsDatabase",
                   [](const std::string&, const std::string& scratch) {
                     return SqliteFileWith(scratch,
                                           "CREATE TABLE notes(x); INSERT INTO notes VALUES(1)");
                   }},
        DamageCase{"SettingsTableOfOtherColumns",
                   [](const std::string&, const std::string& scratch) {
                     return SqliteFileWith(scratch, "CREATE TABLE settings(name, data)");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveGenerationsTest, ThreeCopiesRotateNewestFirstAndADamagedOneIsPassedOver) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  for (int round = 1; round <= 5; ++round) PlayARun(path, round);
  EXPECT_EQ(GenerationRound(path, 1), 5);
  EXPECT_EQ(GenerationRound(path, 2), 4);
  EXPECT_EQ(GenerationRound(path, 3), 3);
  EXPECT_FALSE(fs::exists(SettingsGeneration(path, 4)));
  // A run that changes nothing makes no copy.
  OpenSqliteStore(path).reset();
  EXPECT_EQ(GenerationRound(path, 1), 5);

  WriteFile(SettingsGeneration(path, 1), "damaged too");
  WriteFile(path, "damaged");
  Log::Capture log;
  auto s = OpenSqliteStore(path);
  ExpectProgress(*s, 4);
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_TRUE(log.Contains(SettingsGeneration(path, 2)));
  EXPECT_TRUE(log.Contains("damaged too: settings.db.generation-1"));
}

TEST(SaveGenerationsTest, WithNoGoodCopyTheGameStartsFresh) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  PlayARun(path, 1);
  for (int n = 1; n <= kSettingsGenerations; ++n) WriteFile(SettingsGeneration(path, n), "junk");
  WriteFile(path, "damaged");
  Log::Capture log;
  auto s = OpenSqliteStore(path);
  EXPECT_FALSE(s->HasKey("PlayerLevel"));
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_TRUE(log.Contains("started fresh, with no good copy"));
}

TEST(SaveGenerationsTest, ALongSessionGetsACopyEveryFewMinutesNotAtEverySave) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  PlayARun(path, 1);
  double now = 0;
  SqliteStoreOptions options;
  options.clock = [&now] { return now; };
  auto s = OpenSqliteStore(path, options);
  for (int round = 2; round <= 4; ++round) {
    now += 10;
    WriteProgress(*s, round);
    ASSERT_TRUE(s->Save());
  }
  EXPECT_EQ(GenerationRound(path, 1), 1);
  now += 300;
  WriteProgress(*s, 5);
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(GenerationRound(path, 1), 5);
  EXPECT_EQ(GenerationRound(path, 2), 1);
}

// The browser build copies the file system out after each of these; a save with nothing to write
// and a failed one ask for nothing.
TEST(SaveGenerationsTest, EveryCommitAndEveryKeptCopyIsAnnounced) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  double now = 0;
  int announced = 0;
  SqliteStoreOptions options;
  options.clock = [&now] { return now; };
  options.committed = [&announced] { ++announced; };
  auto s = OpenSqliteStore(path, options);
  EXPECT_EQ(announced, 0);  // an empty new store keeps no copy
  WriteProgress(*s, 1);
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(announced, 1);
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(announced, 1);
  now += 300;
  WriteProgress(*s, 2);
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(announced, 3);  // the commit and the copy it was due for
  WriteProgress(*s, 3);
  ASSERT_TRUE(s->Save());
  EXPECT_EQ(announced, 4);
  s.reset();
  EXPECT_EQ(announced, 5);  // the copy at close of what changed since the last one
}

TEST(SettingsLockTest, ASecondRunningCopyLoadsTheSaveReadOnlyAndSaysSoOnce) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  auto first = OpenSqliteStore(path);
  WriteProgress(*first, 1);
  ASSERT_TRUE(first->Save());
  {
    Log::Capture log;
    auto second = OpenSqliteStore(path);
    ExpectProgress(*second, 1);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("another running copy"));
    EXPECT_TRUE(log.Contains("will not be kept"));
    second->SetInt("GoldCurrent", 1);
    EXPECT_EQ(second->GetInt("GoldCurrent"), 1);
    EXPECT_FALSE(second->Save());
    EXPECT_FALSE(second->Save());
    EXPECT_EQ(log.Errors(), 1);
  }
  // The first copy keeps saving as if nothing happened, and once it quits the next one writes.
  WriteProgress(*first, 2);
  ASSERT_TRUE(first->Save());
  first.reset();
  Log::Capture log;
  auto next = OpenSqliteStore(path);
  ExpectProgress(*next, 2);
  next->SetInt("GoldCurrent", 7);
  EXPECT_TRUE(next->Save());
  EXPECT_EQ(log.Errors(), 0);
}

TEST(SettingsLockTest, ASaveWhileAnotherProgramHoldsTheFileFailsAtOnceAndTheNextOneWrites) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  auto s = OpenSqliteStore(path);
  WriteProgress(*s, 1);
  ASSERT_TRUE(s->Save());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Log::Capture log;
  WriteProgress(*s, 2);
  EXPECT_FALSE(s->Save());  // no busy wait: a frame must not stall on the lock
  EXPECT_TRUE(log.Contains("database is locked"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(s->Save());
  s.reset();
  ExpectProgress(*OpenSqliteStore(path), 2);
}

// Runs in a child: dropping root, or a file size limit, applies to the whole process.
int ReadOnlyFolderInChild(const std::string& path) {
  if (geteuid() == 0 && setuid(65534) != 0) return 64;
  int faults = 0;
  Log::Capture log;
  auto s = OpenSqliteStore(path);
  if (s->GetInt("PlayerLevel") != 11) faults |= 1;
  if (log.Errors() != 1 || log.Count("read-only") != 1 || log.Count("will not be kept") != 1)
    faults |= 2;
  s->SetInt("PlayerLevel", 12);
  if (s->GetInt("PlayerLevel") != 12) faults |= 4;
  if (s->Save() || log.Errors() != 1) faults |= 8;
  return faults;
}

class ReadOnlyFolderTest : public ::testing::TestWithParam<bool> {};

// With the file damaged, nothing can be moved or restored there: the newest good copy is read.
TEST_P(ReadOnlyFolderTest, TheSaveIsLoadedReadOnlyWithOneLineAndNothingIsWritten) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  PlayARun(path, 1);
  if (GetParam()) WriteFile(path, "damaged");
  const std::string before = ReadFile(path);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const int faults = test::ExitOfChild([&path] { return ReadOnlyFolderInChild(path); });
  chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(faults, 0) << "fault bits (see ReadOnlyFolderInChild)";
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Saves, ReadOnlyFolderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Damaged" : "Readable"; });

int FullDiskInChild(const std::string& path) {
  int faults = 0;
  double now = 0;
  SqliteStoreOptions options;
  options.clock = [&now] { return now; };
  auto s = OpenSqliteStore(path, options);
  {
    test::FullDisk full;
    Log::Capture log;
    // Two minutes of play with a save every second on a full disk: one line a minute.
    for (int second = 0; second < 120; ++second) {
      now = second;
      WriteProgress(*s, 2 + second);
      if (s->Save()) faults |= 1;
    }
    if (log.Count("save failed") != 2 || log.Errors() != 2) faults |= 2;
  }
  Log::Capture log;
  now = 121;
  if (!s->Save()) faults |= 4;
  if (!log.Contains("saved again after 120 failed saves")) faults |= 8;
  return faults;
}

TEST(FullDiskTest, FailuresAreLoggedOnceAMinuteAndProgressIsSavedWhenSpaceComesBack) {
  ScratchDir dir;
  const std::string path = dir.File("settings.db");
  PlayARun(path, 1);
  EXPECT_EQ(test::ExitOfChild([&path] { return FullDiskInChild(path); }), 0)
      << "fault bits (see FullDiskInChild)";
  ExpectProgress(*OpenSqliteStore(path), 121);
}

}  // namespace
}  // namespace wk
