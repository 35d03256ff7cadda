// Both stores behave the same through the interface; the SQLite one also keeps what was saved,
// and only that, and survives files it cannot use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/storage/RawSql.h"
#include "platform/storage/ScratchDir.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Backends for the typed suite. Reopening a memory store keeps the same object: it has nothing to
// reload, and the checks after a reopen must then hold on the very same values.
struct MemoryBackend {
  // The path goes unused because a memory store has no file; the parameter lets the typed suite
  // open both backends with the same call.
  static std::unique_ptr<SettingsStore> Open(const std::string&) { return MakeMemoryStore(); }
  static constexpr bool kReopens = false;
};
struct SqliteBackend {
  static std::unique_ptr<SettingsStore> Open(const std::string& path) {
    return OpenSqliteStore(path);
  }
  // Read by SaveAndReopen, which closes and reopens the store when this is true.
  static constexpr bool kReopens = true;
};

// Runs each typed test once per backend. Tests reach members through this-> because the base class
// depends on the template parameter, so plain names would not be looked up in it.
template <typename Backend>
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_ = Backend::Open(path_); }

  // Saves, then (for SQLite) reads the file back into a new store.
  void SaveAndReopen() {
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_TRUE(store_->Save());
    if (Backend::kReopens) {
      // The old store must be gone before the file is opened again. With the assignment alone,
      // Open would run while the old store was still alive on the same file.
      store_.reset();
      store_ = Backend::Open(path_);
    }
  }

  // The order of these members matters. path_ is built from dir_, so dir_ comes first; destruction
  // runs backwards, so the store closes while the log capture and the folder still exist.
  ScratchDir dir_;
  std::string path_ = dir_.File("settings.db");
  Log::Capture log_;
  std::unique_ptr<SettingsStore> store_;
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
// Gives the two instances readable names in the test output in place of the indexes 0 and 1.
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
  }
};
TYPED_TEST_SUITE(SettingsStoreTest, Backends, BackendNames);

TYPED_TEST(SettingsStoreTest, MissingKeysGiveTheDefault) {
  SettingsStore& s = *this->store_;
  EXPECT_FALSE(s.HasKey("missing"));
  // With no default given, a missing int reads as 0 and a missing string as empty.
  EXPECT_EQ(s.GetInt("missing"), 0);
  EXPECT_EQ(s.GetInt("missing", 7), 7);
  EXPECT_EQ(s.GetString("missing"), "");
  EXPECT_EQ(s.GetString("missing", "fallback"), "fallback");
  EXPECT_TRUE(s.Save());  // nothing to write is a success
  EXPECT_EQ(this->log_.Errors(), 0);
}

TYPED_TEST(SettingsStoreTest, AKeyHoldsOneKindAndTheOtherKindReadsAsDefault) {
  // Run twice on the same expectations: first on values that are not saved yet, then on the store
  // after the reopen, so pending and loaded values must read alike.
  auto check = [](const SettingsStore& s) {
    EXPECT_EQ(s.GetInt("number"), 42);
    EXPECT_EQ(s.GetString("number", "d"), "d");
    EXPECT_EQ(s.GetString("text"), "hello");
    // Text read as an int gives the caller's default; -1 tells that apart from a plain 0.
    EXPECT_EQ(s.GetInt("text", -1), -1);
    EXPECT_EQ(s.GetInt("min"), INT_MIN);
    EXPECT_EQ(s.GetInt("max"), INT_MAX);
    // An empty string is a stored value, not a missing one.
    EXPECT_TRUE(s.HasKey("empty"));
    EXPECT_EQ(s.GetString("empty", "d"), "");
    // The last write decides the kind.
    EXPECT_EQ(s.GetString("switched"), "now text");
    EXPECT_EQ(s.GetInt("switched", -1), -1);
  };
  SettingsStore& s = *this->store_;
  s.SetInt("number", 42);
  s.SetString("text", "hello");
  s.SetInt("min", INT_MIN);
  s.SetInt("max", INT_MAX);
  s.SetString("empty", "");
  // The same key is written as an int and then as text before any save, so the int must not come
  // back after the reopen.
  s.SetInt("switched", 5);
  s.SetString("switched", "now text");
  check(s);
  this->SaveAndReopen();
  // Goes through store_ again because the reopen destroyed the SQLite store that `s` refers to.
  check(*this->store_);
  EXPECT_EQ(this->log_.Errors(), 0);
}

TYPED_TEST(SettingsStoreTest, DeleteAndDeleteAllLeaveOnlyLaterKeys) {
  SettingsStore& s = *this->store_;
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  s.SetString("c", "3");
  this->SaveAndReopen();

  // Each reopen needs a new reference: for SQLite, the one taken before it now dangles.
  SettingsStore& t = *this->store_;
  t.DeleteKey("a");
  // Deleting an unknown key is allowed and must not log an error.
  t.DeleteKey("never there");
  EXPECT_FALSE(t.HasKey("a"));
  EXPECT_TRUE(t.HasKey("b"));
  this->SaveAndReopen();
  EXPECT_FALSE(this->store_->HasKey("a"));
  EXPECT_EQ(this->store_->GetInt("b"), 2);

  SettingsStore& u = *this->store_;
  // DeleteAll has to remove both "b", which is already saved, and this key, which is still
  // pending. What is written after it counts again, so at the save only "fresh" is left: "fresh
  // again" is set and then deleted.
  u.SetInt("written before", 1);
  u.DeleteAll();
  EXPECT_FALSE(u.HasKey("b"));
  EXPECT_FALSE(u.HasKey("written before"));
  u.SetInt("fresh", 9);
  u.SetInt("fresh again", 10);
  u.DeleteKey("fresh again");
  this->SaveAndReopen();
  for (const char* gone : {"a", "b", "c", "written before", "fresh again"}) {
    EXPECT_FALSE(this->store_->HasKey(gone)) << gone;
  }
  EXPECT_EQ(this->store_->GetInt("fresh"), 9);
  EXPECT_EQ(this->log_.Errors(), 0);
}

TYPED_TEST(SettingsStoreTest, KeysAndValuesAreStoredLiterally) {
  // Quotes, SQL text, parameter markers and wildcards must all stay plain characters. The length
  // 12 keeps the NUL inside its key (6 + 1 + 5 bytes); without it the string would end after
  // "before". The literal with \xbc is split because the following "c" is a hex digit and would be
  // read as part of the escape.
  const std::vector<std::string> keys = {
      "'; DROP TABLE settings; --",
      "Robert'); DELETE FROM settings WHERE ('1'='1",
      "\"double\" and 'single'",
      "%_* ? ?1 :name @x $y",
      std::string("before\0after", 12),
      "",
      "f\xc3\xbc"
      "chs \xf0\x9f\xa6\x8a",
      std::string(2000, 'k'),
  };
  SettingsStore& s = *this->store_;
  // Would be lost if one of the keys below ran as SQL and emptied or dropped the table.
  s.SetInt("sentinel", 1);
  // Each value contains its own key, so two keys mixed up with each other would show as a wrong
  // value.
  for (const std::string& key : keys) s.SetString(key, key + " value\n'\"");
  this->SaveAndReopen();
  for (const std::string& key : keys) {
    EXPECT_EQ(this->store_->GetString(key), key + " value\n'\"") << key;
  }
  // A NUL ends nothing: the key cut at the NUL is a different, unknown key.
  EXPECT_FALSE(this->store_->HasKey("before"));
  EXPECT_EQ(this->store_->GetInt("sentinel"), 1);
  EXPECT_EQ(this->log_.Errors(), 0);
}

// Opens no store itself: these tests decide when a store opens and closes, and use inner scopes to
// close one before the file is looked at again.
class SqliteStoreTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::string path_ = dir_.File("settings.db");
};

TEST_F(SqliteStoreTest, OnlySavedChangesSurviveAReopen) {
  {
    auto s = OpenSqliteStore(path_);
    // Never saved, so closing the store at the end of this block must drop it.
    s->SetInt("unsaved", 1);
  }
  {
    auto s = OpenSqliteStore(path_);
    EXPECT_FALSE(s->HasKey("unsaved"));
    s->SetInt("level", 3);
    s->SetString("name", "fox");
    ASSERT_TRUE(s->Save());
    // One change of each kind after the save: an overwrite, a delete and a new key. None of them
    // may reach the file, so level stays 3, name stays "fox" and late stays unknown.
    s->SetInt("level", 4);
    s->DeleteKey("name");
    s->SetInt("late", 1);
  }
  auto s = OpenSqliteStore(path_);
  EXPECT_EQ(s->GetInt("level"), 3);
  EXPECT_EQ(s->GetString("name"), "fox");
  EXPECT_FALSE(s->HasKey("late"));
}

TEST_F(SqliteStoreTest, CreatesMissingParentFolders) {
  const std::string nested = dir_.File("a/b/c/settings.db");
  Log::Capture log;
  {
    // None of the folders a, b and c exists yet; opening or saving has to create the whole chain.
    auto s = OpenSqliteStore(nested);
    s->SetInt("x", 1);
    ASSERT_TRUE(s->Save());
  }
  EXPECT_TRUE(fs::is_regular_file(nested));
  EXPECT_EQ(OpenSqliteStore(nested)->GetInt("x"), 1);
  EXPECT_EQ(log.Errors(), 0);
}

// Writes a real store big enough to span many pages, then cuts the file in half.
std::string TruncatedDatabase(const std::string& scratch) {
  {
    auto s = OpenSqliteStore(scratch);
    // 400 values of 300 bytes are 120,000 bytes before any overhead, well over the 32,768 checked
    // below.
    for (int i = 0; i < 400; ++i) s->SetString("key" + std::to_string(i), std::string(300, 'v'));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a string.
    EXPECT_TRUE(s->Save());
  }
  // The block above has closed the store, so these are the bytes of a finished file.
  std::string bytes = ReadFile(scratch);
  EXPECT_GT(bytes.size(), 8u * 4096u);
  // The front half keeps the start of a real database, so the file looks right at its head while
  // later pages are gone.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// `make` gives the bytes of the damaged file. It is a plain function pointer, so TruncatedDatabase
// and lambdas without captures both fit. `scratch` is a path it may use for its own work, apart
// from the file under test.
struct BrokenCase {
  const char* name;
  std::string (*make)(const std::string& scratch);
};

// Adds only the parameter interface: SqliteStoreTest already derives from ::testing::Test, and
// TestWithParam would bring in a second Test base.
class BrokenFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsMovedAsideWithOneErrorAndAFreshStoreWorks) {
  const std::string bytes = GetParam().make(dir_.File("scratch.db"));
  WriteFile(path_, bytes);
  // A stale WAL must travel with its file: replayed into the fresh store it would bring back junk.
  WriteFile(path_ + "-wal", "stale wal");
  {
    Log::Capture log;
    auto s = OpenSqliteStore(path_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.Errors(), 1);
    // Together with the error count, this means the one error is also the only line logged.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(path_), 1);
    EXPECT_TRUE(log.Contains("damaged"));
    // "key1" is a key of the truncated database; finding it would mean that old content had leaked
    // into the fresh store.
    EXPECT_FALSE(s->HasKey("key1"));
    s->SetString("after", "works");
    EXPECT_TRUE(s->Save());
  }
  std::vector<std::string> asides;
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name, so this is a prefix test. The
    // -wal and -shm companions are left out so that the count below is of main files only;
    // scratch.db fails the prefix.
    if (name.rfind("settings.db.broken-", 0) == 0 && !name.ends_with("-wal") &&
        !name.ends_with("-shm")) {
      asides.push_back(entry.path().string());
    }
  }
  ASSERT_EQ(asides.size(), 1u);
  // The damaged file must be moved unchanged, byte for byte, and its WAL must carry the matching
  // new name.
  EXPECT_EQ(ReadFile(asides[0]), bytes);
  EXPECT_EQ(ReadFile(asides[0] + "-wal"), "stale wal");

  Log::Capture log;
  // The fresh store was saved and closed above, so this open must find an ordinary file and log
  // nothing.
  EXPECT_EQ(OpenSqliteStore(path_)->GetString("after"), "works");
  EXPECT_EQ(log.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         ::testing::Values(BrokenCase{"NotADatabaseText",
                                                      [](const std::string&) {
                                                        return std::string("not a database\n");
                                                      }},
                                           BrokenCase{"RandomBytes",
                                                      [](const std::string&) {
                                                        // The fixed seed gives the same bytes on every run,
                                                        // so a failure can be repeated.
                                                        std::mt19937 rng(1234);
                                                        std::string bytes(16384, '\0');
                                                        // Each call yields 32 bits, of which the cast keeps
                                                        // the low 8.
                                                        for (char& c : bytes)
                                                          c = static_cast<char>(rng());
                                                        return bytes;
                                                      }},
                                           BrokenCase{"TruncatedDatabase", TruncatedDatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, ASecondBreakKeepsTheFirstAsideFile) {
  Log::Capture log;
  WriteFile(path_, "first broken file");
  // Opening is enough to move the file aside. reset() closes the new store at once, before the
  // next broken file is written over its path.
  OpenSqliteStore(path_).reset();
  WriteFile(path_, "second broken file");
  OpenSqliteStore(path_).reset();
  EXPECT_EQ(log.Errors(), 2);

  std::vector<std::string> contents;
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    // No WAL is planted in this test, so the prefix alone is enough.
    if (entry.path().filename().string().rfind("settings.db.broken-", 0) == 0) {
      contents.push_back(ReadFile(entry.path().string()));
    }
  }
  // A directory is listed in no particular order, so the contents are sorted before the
  // comparison.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
}

TEST_F(SqliteStoreTest, AnUnusableLocationFallsBackToMemoryWithOneError) {
  // A plain file where a folder should be, and a folder where the file should be: neither can be
  // fixed by the game (even as root), and neither may be moved aside as if it were damaged.
  WriteFile(dir_.File("blocker"), "");
  fs::create_directories(dir_.File("folder.db"));
  for (const char* name : {"blocker/sub/settings.db", "folder.db"}) {
    SCOPED_TRACE(name);
    Log::Capture log;
    auto s = OpenSqliteStore(dir_.File(name));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(log.Count(dir_.File(name)), 1);
    // The fallback store must work fully in memory, and its Save reports success although this
    // location cannot hold a file.
    s->SetInt("x", 5);
    EXPECT_EQ(s->GetInt("x"), 5);
    EXPECT_TRUE(s->Save());
  }
  EXPECT_TRUE(fs::is_directory(dir_.File("folder.db")));
  // The two entries are "blocker" and "folder.db": nothing was moved aside and no new file was
  // made.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);
}

// Runs in a child: the file size limit that makes writes fail applies to the whole process.
int FailingSaveInChild(const std::string& path) {
  // Failed EXPECTs in a forked child would not reach the parent's results, so each check sets its
  // own bit and the sum becomes the exit status. An exit of 12, for example, means that checks 4
  // and 8 failed. All five bits add up to 31, which fits the 8 bits an exit status can carry.
  int faults = 0;
  // Opened before the disk is "full", so that only the save can fail.
  auto s = OpenSqliteStore(path);
  // Pending changes on both sides of a delete-all. Applied in order, they leave old = 3 and new =
  // "y", and remove "kept", which the parent saved.
  s->SetInt("old", 2);
  s->SetString("new", "x");
  s->DeleteAll();
  s->SetInt("old", 3);
  s->SetString("new", "y");

  {
    // The limit ends with this block, so the second store and the retry below can write again.
    test::FullDisk full;
    Log::Capture log;
    if (s->Save()) faults |= 1;
    if (log.Errors() != 1 || log.Count("save failed") != 1 || log.Count(path) != 1) faults |= 2;
  }

  {
    // Nothing of the failed save reached the file, not even the delete-all.
    auto other = OpenSqliteStore(path);
    // The file must still hold exactly what the parent saved: old = 1 and "kept", without "new".
    if (other->GetInt("old") != 1 || other->HasKey("new") || !other->HasKey("kept")) faults |= 4;
  }
  // The failed save must not lose the values in memory; the retry then runs without setting them
  // again.
  if (s->GetInt("old") != 3 || s->GetString("new") != "y") faults |= 8;
  if (!s->Save()) faults |= 16;
  return faults;
}

TEST_F(SqliteStoreTest, AFailedSaveWritesNothingAndKeepsChangesForTheRetry) {
  {
    auto s = OpenSqliteStore(path_);
    s->SetInt("old", 1);
    s->SetInt("kept", 1);
    ASSERT_TRUE(s->Save());
  }
  // The parent's store is closed before the fork, since an open SQLite connection must not be
  // carried into a child. The child opens its own.
  EXPECT_EQ(test::ExitOfChild([this] { return FailingSaveInChild(path_); }), 0)
      << "fault bits (see FailingSaveInChild)";

  auto s = OpenSqliteStore(path_);
  EXPECT_EQ(s->GetInt("old"), 3);
  EXPECT_EQ(s->GetString("new"), "y");
  // "kept" is gone only if the retry also carried the delete-all, not just the later writes.
  EXPECT_FALSE(s->HasKey("kept"));
}

struct DamagedRow {
  const char* name;
  const char* row;  // SET clause planted over the int row of "gold"
  StoredInt::State state;
  // Text that must appear in the description ReadInt gives of the bad content.
  const char* holds;
};

class DamagedRowTest : public SqliteStoreTest, public ::testing::WithParamInterface<DamagedRow> {};

TEST_P(DamagedRowTest, KeepsItsKeyPresentReadsAsDefaultAndNamesTheKeyOnce) {
  {
    auto s = OpenSqliteStore(path_);
    s->SetInt("gold", 5);
    s->SetInt("level", 7);
    ASSERT_TRUE(s->Save());
  }
  // The row is damaged behind the store's back, after it has closed, because SetInt takes an int
  // and cannot write such content.
  ASSERT_EQ(test::RunSql(path_, std::string("UPDATE settings SET ") + GetParam().row +
                                    " WHERE key = 'gold'"),
            "");
  Log::Capture log;
  auto s = OpenSqliteStore(path_);
  EXPECT_EQ(log.Errors(), 0);  // reported by whoever reads the key, not at open
  EXPECT_TRUE(s->HasKey("gold"));
  // The neighbouring row must not suffer from the damaged one.
  EXPECT_EQ(s->GetInt("level"), 7);
  const StoredInt r = s->ReadInt("gold");
  EXPECT_EQ(r.state, GetParam().state);
  EXPECT_NE(r.holds.find(GetParam().holds), std::string::npos) << r.holds;
  EXPECT_EQ(s->GetInt("gold", -1), -1);
  // The same read twice on purpose: ReadInt and both GetInt calls together may leave only one
  // error in the log.
  EXPECT_EQ(s->GetInt("gold", -1), -1);
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_EQ(log.Count("\"gold\""), 1);
  // Writing the key mends the row.
  s->SetInt("gold", 6);
  ASSERT_TRUE(s->Save());
  // Closed first, so that the value below comes from the file.
  s.reset();
  EXPECT_EQ(OpenSqliteStore(path_)->ReadInt("gold").value, 6);
}

// BeyondInt uses 2 to the power of 40, which SQLite's 64-bit integers hold but an int does not,
// hence a state of its own. The other rows hold no usable int at all. The last one changes kind
// and sval together, giving a string row without a string.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedRowTest,
    ::testing::Values(
        DamagedRow{"BeyondInt", "ival = 1099511627776", StoredInt::State::kOutOfRange,
                   "1099511627776"},
        DamagedRow{"TextInIntRow", "ival = 'abc'", StoredInt::State::kNotInt, "\"abc\""},
        DamagedRow{"Null", "ival = NULL", StoredInt::State::kNotInt, "NULL"},
        DamagedRow{"Blob", "ival = x'0102'", StoredInt::State::kNotInt, "blob of 2 bytes"},
        DamagedRow{"UnknownKind", "kind = 9", StoredInt::State::kNotInt, "unknown kind 9"},
        DamagedRow{"NullString", "kind = 1, sval = NULL", StoredInt::State::kNotInt, "NULL"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredIntTest, ReadIntTellsMissingIntAndTextApart) {
  auto s = MakeMemoryStore();
  s->SetInt("n", -4);
  // Longer than the 80 characters allowed below, so the check passes only if the text was cut.
  s->SetString("t", std::string(100, 'x'));
  EXPECT_EQ(s->ReadInt("none").state, StoredInt::State::kMissing);
  EXPECT_EQ(s->ReadInt("n").state, StoredInt::State::kInt);
  EXPECT_EQ(s->ReadInt("n").value, -4);
  const StoredInt t = s->ReadInt("t");
  EXPECT_EQ(t.state, StoredInt::State::kNotInt);
  EXPECT_LT(t.holds.size(), 80u);  // a long text is cut for the log line
}

TEST(PrefsTest, ForwardsToTheInstalledStore) {
  auto store = MakeMemoryStore();
  // Prefs gets a bare pointer and the test keeps ownership, so the store must outlive its time as
  // the installed one.
  Prefs::Install(store.get());
  EXPECT_EQ(Prefs::Installed(), store.get());
  Prefs::SetInt("volume", 7);
  Prefs::SetString("name", "wolf");
  EXPECT_EQ(store->GetInt("volume"), 7);
  EXPECT_EQ(Prefs::GetString("name"), "wolf");
  EXPECT_EQ(Prefs::GetInt("missing", 3), 3);
  EXPECT_TRUE(Prefs::HasKey("volume"));
  Prefs::DeleteKey("volume");
  EXPECT_FALSE(store->HasKey("volume"));
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("name"));
  EXPECT_TRUE(Prefs::Save());
  // Uninstalled before `store` is destroyed; otherwise Prefs would keep a dangling pointer into
  // later tests.
  Prefs::Install(nullptr);
}

TEST(PrefsDeathTest, UseWithoutAStoreSaysHowToFixIt) {
  // This style runs the test binary again for the dying child instead of relying on a bare fork,
  // which is risky once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Prefs::Install(nullptr);
  // The child must die and its error output must contain this text.
  EXPECT_DEATH(Prefs::GetInt("x"), "Prefs::Install");
}

}  // namespace
}  // namespace wk
