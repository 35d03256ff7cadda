#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/StoredValues.h"

namespace wk {
namespace {

namespace fs = std::filesystem;

using Value = detail::StoredValue;
using ValueMap = detail::StoredValueMap;

// Stored in the `kind` column; the numbers are on players' disks, so never renumber them.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// Opening may wait a moment for a tool that reads the file; a save in play never waits (a frame
// must not stall on a lock), it fails and its changes go with the next save.
constexpr int kOpenBusyTimeoutMs = 250;
// A save that keeps failing (disk full, file locked) is logged at most this often.
constexpr double kFailureLogEveryS = 60;
// A long session still gets a recent copy.
constexpr double kGenerationEveryS = 300;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, sval TEXT)";
constexpr const char* kSelectAll = "SELECT key, kind, ival, sval FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
    "sval = excluded.sval";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

// Codes that say the file's content is bad, as opposed to the file being out of reach (locked,
// unreadable, no space). Only the first kind justifies moving a player's save aside.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// An open database with its statements prepared once; everything here is finalised on close.
class Connection {
 public:
  ~Connection() {
    for (sqlite3_stmt* s : {begin, commit, rollback, upsert, remove, remove_all}) {
      sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
  }

  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* remove_all = nullptr;
};

struct OpenResult {
  std::unique_ptr<Connection> connection;  // null when the file could not be used
  bool damaged = false;
  std::string reason;
  ValueMap values;
  int keyless_rows = 0;
};

// Runs a statement to its end; the statement is left reset. On failure `error` gets sqlite's text.
bool Run(sqlite3* db, sqlite3_stmt* stmt, std::string* error, int* code = nullptr) {
  int rc;
  do {
    rc = sqlite3_step(stmt);
  } while (rc == SQLITE_ROW);
  const bool ok = rc == SQLITE_DONE;
  if (!ok) {
    if (error) *error = sqlite3_errmsg(db);
    if (code) *code = sqlite3_extended_errcode(db);
  }
  sqlite3_reset(stmt);
  return ok;
}

// One fixed statement, prepared and run; for pragmas and schema text that hold no outside input.
// `first_row` receives the first column of the first row, when asked for.
int RunFixed(sqlite3* db, const char* sql, std::string* first_row = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && first_row) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *first_row = text ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Describes a column that holds no usable value, for the log line of whoever reads the key.
std::string DescribeColumn(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_BLOB:
      return "a blob of " + std::to_string(sqlite3_column_bytes(stmt, column)) + " bytes";
    case SQLITE_FLOAT:
      return "the real number " + std::to_string(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
      return "text " + detail::Quoted(ColumnText(stmt, column)) + " in an int row";
    default:
      return "an integer in a text row";
  }
}

// One row of `kSelectAll` as a value. Each row stands alone: a damaged one is kept as damaged
// under its key, so the key still counts as present and its neighbours load as they are.
Value RowValue(sqlite3_stmt* row) {
  const bool kind_known = sqlite3_column_type(row, 1) == SQLITE_INTEGER;
  const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
  if (kind_known && kind == kKindInt) {
    if (sqlite3_column_type(row, 2) != SQLITE_INTEGER)
      return detail::Damaged{DescribeColumn(row, 2)};
    const sqlite3_int64 value = sqlite3_column_int64(row, 2);
    if (value < INT_MIN || value > INT_MAX) return detail::WideInt{value};
    return static_cast<int>(value);
  }
  if (kind_known && kind == kKindString) {
    if (sqlite3_column_type(row, 3) != SQLITE_TEXT) return detail::Damaged{DescribeColumn(row, 3)};
    return ColumnText(row, 3);
  }
  const std::string kind_text =
      kind_known ? std::to_string(kind) : detail::Quoted(ColumnText(row, 1));
  return detail::Damaged{"a value of unknown kind " + kind_text};
}

OpenResult Fail(OpenResult result, sqlite3* db, int rc, bool schema_stage) {
  result.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // A file whose tables are not ours is as unusable as a broken one.
  result.damaged = IsDamage(rc) || (schema_stage && (rc & 0xff) == SQLITE_ERROR);
  result.connection.reset();
  return result;
}

OpenResult Damage(OpenResult result, std::string reason) {
  result.reason = std::move(reason);
  result.damaged = true;
  result.connection.reset();
  return result;
}

// `path` as an SQLite URI naming the file, for the query parameters only a URI can carry.
std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

enum class Access {
  kReadWrite,
  kReadOnly,
  // Read without locks or companion files, for files nobody writes in place: a save in a folder
  // where SQLite cannot make the WAL's shared-memory file, and the generations (only ever
  // replaced whole, by a rename).
  kImmutable,
};

OpenResult OpenDatabase(const std::string& path, Access access = Access::kReadWrite) {
  OpenResult result;
  auto connection = std::make_unique<Connection>();
  int rc;
  if (access == Access::kReadWrite) {
    rc = sqlite3_open_v2(path.c_str(), &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
  } else if (access == Access::kReadOnly) {
    rc = sqlite3_open_v2(path.c_str(), &connection->db, SQLITE_OPEN_READONLY, nullptr);
  } else {
    rc = sqlite3_open_v2((FileUri(path) + "?immutable=1").c_str(), &connection->db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }
  sqlite3* db = connection->db;
  result.connection = std::move(connection);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
  // Closing checkpoints the WAL into the main file; until the file has passed its checks, that
  // would write into a damaged file that is about to be kept aside for a look.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Checked before switching to WAL, so a damaged file is not written to before it is moved aside.
  std::string check;
  rc = RunFixed(db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);
  if (check != "ok") return Damage(std::move(result), "quick_check: " + check);

  // Another program's database is not a settings file, even if it is a sound one.
  std::string tables;
  rc = RunFixed(db,
                "SELECT count(*) || ',' || count(CASE WHEN name = 'settings' THEN 1 END) "
                "FROM sqlite_schema WHERE type = 'table'",
                &tables);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, true);
  const bool has_settings = !tables.ends_with(",0");
  if (!has_settings && tables != "0,0") {
    return Damage(std::move(result), "it holds tables but no settings table");
  }
  if (has_settings) {
    sqlite3_stmt* columns = nullptr;
    rc = sqlite3_prepare_v2(db, kSelectAll, -1, &columns, nullptr);
    sqlite3_finalize(columns);
    if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, true);
  }

  if (access == Access::kReadWrite) {
    // WAL with FULL sync: a commit is on disk when Save returns, and a crash mid-save leaves the
    // previous commit whole. NORMAL could lose the last commit on power loss.
    std::string mode;
    rc = RunFixed(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);
    if (mode != "wal") {
      // Some file systems cannot share memory for WAL; the rollback journal is still atomic.
      Log::Info("settings file " + path + " keeps journal mode " + mode);
    }
    rc = RunFixed(db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);

    rc = RunFixed(db, kSchema);
    if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, true);

    Connection& c = *result.connection;
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"BEGIN IMMEDIATE", &c.begin}, {"COMMIT", &c.commit}, {"ROLLBACK", &c.rollback},
        {kUpsert, &c.upsert},          {kDelete, &c.remove},  {kDeleteAll, &c.remove_all},
    };
    for (const auto& [sql, stmt] : statements) {
      rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
      if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, true);
    }
  } else if (!has_settings) {
    // An empty database, read-only: nothing stored yet.
    return result;
  }

  sqlite3_stmt* select = nullptr;
  rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, true);
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    if (sqlite3_column_type(select, 0) == SQLITE_NULL) {
      ++result.keyless_rows;
      continue;
    }
    result.values.insert_or_assign(ColumnText(select, 0), RowValue(select));
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) return Fail(std::move(result), db, rc, true);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return result;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A rename is durable only once the folder holding it is synced.
void SyncFolder(const std::string& file) {
  std::string folder = fs::path(file).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string LocalTime(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string ModifiedAt(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "an unknown time";
  return LocalTime(st.st_mtime, "%Y-%m-%d %H:%M:%S");
}

// Copies the committed content of `db` into a new generation and rotates the older ones down.
// The copy is checked before it replaces anything, so a generation is always a good file.
bool WriteGeneration(sqlite3* db, const std::string& path, std::string* error) {
  const std::string fresh = path + ".generation-new";
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) RemoveFile(fresh + suffix);
  sqlite3* dest = nullptr;
  int rc =
      sqlite3_open_v2(fresh.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db, "main");
    if (!backup) {
      rc = sqlite3_errcode(dest);
    } else {
      sqlite3_backup_step(backup, -1);
      rc = sqlite3_backup_finish(backup);
    }
  }
  // The copy takes the source's WAL flag; a generation is a single file, also for a read-only
  // folder where a WAL could not be opened.
  if (rc == SQLITE_OK) rc = RunFixed(dest, "PRAGMA journal_mode=DELETE");
  std::string check;
  if (rc == SQLITE_OK) rc = RunFixed(dest, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) *error = dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
  if (rc == SQLITE_OK && check != "ok") *error = "the copy failed its check: " + check;
  sqlite3_close_v2(dest);
  if (!error->empty()) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) RemoveFile(fresh + suffix);
    return false;
  }
  std::error_code ec;
  for (int n = kSettingsGenerations - 1; n >= 1; --n) {
    if (Exists(SettingsGeneration(path, n)))
      fs::rename(SettingsGeneration(path, n), SettingsGeneration(path, n + 1), ec);
  }
  fs::rename(fresh, SettingsGeneration(path, 1), ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  SyncFolder(path);
  return true;
}

// The values of the newest generation that passes its checks, with its file name.
struct Generation {
  std::string file;
  ValueMap values;
  std::string skipped;  // damaged newer generations, for the log line
};

std::optional<Generation> NewestGoodGeneration(const std::string& path) {
  Generation g;
  for (int n = 1; n <= kSettingsGenerations; ++n) {
    const std::string file = SettingsGeneration(path, n);
    if (!Exists(file)) continue;
    OpenResult opened = OpenDatabase(file, Access::kImmutable);
    if (opened.connection) {
      g.file = file;
      g.values = std::move(opened.values);
      return g;
    }
    g.skipped += (g.skipped.empty() ? "" : ", ") + fs::path(file).filename().string();
  }
  return std::nullopt;
}

// Puts a copy of `generation` in place of the settings file, durably, through a temporary name,
// so a crash leaves either no file or the whole copy.
bool RestoreGeneration(const std::string& generation, const std::string& path, std::string* error) {
  const std::string temporary = path + ".restoring";
  std::error_code ec;
  fs::copy_file(generation, temporary, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    const int fd = open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
    if (fd >= 0) close(fd);
  }
  if (!ec) fs::rename(temporary, path, ec);
  if (ec) {
    *error = ec.message();
    RemoveFile(temporary);
    return false;
  }
  SyncFolder(path);
  return true;
}

// Held for the life of a writing store: a second running copy of the game finds the folder
// locked. The lock goes with the process, also when it is killed.
class FolderLock {
 public:
  enum class State { kHeld, kHeldElsewhere, kUnavailable };

  explicit FolderLock(const std::string& file) {
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty()) folder = ".";
    // CLOEXEC: a program the game starts (a browser for a link) must not inherit the lock.
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::kHeld;
      return;
    }
    // Only a lock held by someone else says so; a file system without locks must not keep the
    // player's progress from being saved.
    if (errno == EWOULDBLOCK) state_ = State::kHeldElsewhere;
    close(fd_);
    fd_ = -1;
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::kUnavailable;
};

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class SqliteStore final : public detail::StoredValues {
 public:
  SqliteStore(std::string path, std::unique_ptr<Connection> connection, ValueMap values,
              std::unique_ptr<FolderLock> lock, std::function<double()> clock,
              std::function<void()> committed)
      : StoredValues(std::move(values)),
        path_(std::move(path)),
        connection_(std::move(connection)),
        lock_(std::move(lock)),
        clock_(clock ? std::move(clock) : SteadySeconds),
        committed_(std::move(committed)) {
    sqlite3_busy_timeout(connection_->db, 0);
    last_generation_at_ = clock_();
    // A copy is due when the content is not the newest generation's (a first run, or a run that
    // ended without closing the store).
    const std::optional<Generation> newest = NewestGoodGeneration(path_);
    changed_since_generation_ =
        !newest || newest->file != SettingsGeneration(path_, 1) || newest->values != Values();
    if (changed_since_generation_) KeepGeneration();
  }

  ~SqliteStore() override {
    if (changed_since_generation_) KeepGeneration();
  }

  void SetInt(std::string_view key, int value) override { Put(key, value); }
  void SetString(std::string_view key, std::string_view value) override {
    Put(key, std::string(value));
  }

  void DeleteKey(std::string_view key) override {
    EraseValue(key);
    Pending(key) = std::nullopt;
  }

  void DeleteAll() override {
    ClearValues();
    // The table is emptied first at the next save, so writes made before this one are moot.
    pending_.clear();
    pending_delete_all_ = true;
  }

  bool Save() override {
    if (!pending_delete_all_ && pending_.empty()) return true;
    std::string error;
    if (!Commit(&error)) {
      ReportFailure(error);
      return false;
    }
    if (failed_saves_ > 0) {
      Log::Info("settings file " + path_ + ": saved again after " + std::to_string(failed_saves_) +
                " failed saves");
      failed_saves_ = 0;
      last_failure_log_ = -1;
    }
    pending_.clear();
    pending_delete_all_ = false;
    changed_since_generation_ = true;
    if (clock_() - last_generation_at_ >= kGenerationEveryS) KeepGeneration();
    if (committed_) committed_();
    return true;
  }

 private:
  bool Commit(std::string* error) {
    Connection& c = *connection_;
    bool ok = Run(c.db, c.begin, error);
    if (ok && pending_delete_all_) ok = Run(c.db, c.remove_all, error);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
      const std::string& key = it->first;
      const std::optional<Value>& value = it->second;
      if (!value) {
        sqlite3_bind_text(c.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        ok = Run(c.db, c.remove, error);
        continue;
      }
      sqlite3_bind_text(c.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (const int* number = std::get_if<int>(&*value)) {
        sqlite3_bind_int(c.upsert, 2, kKindInt);
        sqlite3_bind_int(c.upsert, 3, *number);
        sqlite3_bind_null(c.upsert, 4);
      } else {
        const std::string& text = std::get<std::string>(*value);
        sqlite3_bind_int(c.upsert, 2, kKindString);
        sqlite3_bind_null(c.upsert, 3);
        sqlite3_bind_text(c.upsert, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      }
      ok = Run(c.db, c.upsert, error);
    }
    if (ok) ok = Run(c.db, c.commit, error);
    // Bound texts point into pending_, which is about to change.
    sqlite3_clear_bindings(c.upsert);
    sqlite3_clear_bindings(c.remove);
    if (!ok && !sqlite3_get_autocommit(c.db)) Run(c.db, c.rollback, nullptr);
    return ok;
  }

  // A game saves at every kill: a full disk would otherwise write a line each time.
  void ReportFailure(const std::string& error) {
    ++failed_saves_;
    const double now = clock_();
    if (last_failure_log_ >= 0 && now - last_failure_log_ < kFailureLogEveryS) return;
    std::string line = "settings file " + path_ + ": save failed (" + error + ")";
    if (failed_saves_ > 1) line += ", " + std::to_string(failed_saves_) + " failed saves so far";
    Log::Error(line + "; the changes are kept and saved as soon as a save works");
    last_failure_log_ = now;
  }

  void KeepGeneration() {
    last_generation_at_ = clock_();
    // An empty store is nothing worth a copy: it would only push a good one out.
    if (Values().empty()) return;
    std::string error;
    if (WriteGeneration(connection_->db, path_, &error)) {
      changed_since_generation_ = false;
      if (committed_) committed_();
    } else if (!generation_error_logged_) {
      generation_error_logged_ = true;
      Log::Error("settings file " + path_ + ": cannot keep a copy (" + error +
                 "); the file itself is saved as usual");
    }
  }

  void Put(std::string_view key, Value value) {
    PutValue(key, value);
    Pending(key) = std::move(value);
  }

  std::optional<Value>& Pending(std::string_view key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) it = pending_.emplace(std::string(key), std::nullopt).first;
    return it->second;
  }

  std::string path_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<FolderLock> lock_;
  std::function<double()> clock_;
  std::function<void()> committed_;
  // Key -> value to write, or nullopt to delete. Kept whole until a save commits.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  bool pending_delete_all_ = false;
  int failed_saves_ = 0;
  double last_failure_log_ = -1;
  bool changed_since_generation_ = false;
  double last_generation_at_ = 0;
  bool generation_error_logged_ = false;
};

// A save that cannot be written (read-only folder, another copy running): values live in memory
// for the run. Said once at open; Save says no without a line each time.
class ReadOnlyStore final : public detail::StoredValues {
 public:
  explicit ReadOnlyStore(ValueMap values) : StoredValues(std::move(values)) {}
  void SetInt(std::string_view key, int value) override { PutValue(key, value); }
  void SetString(std::string_view key, std::string_view value) override {
    PutValue(key, std::string(value));
  }
  void DeleteKey(std::string_view key) override { EraseValue(key); }
  void DeleteAll() override { ClearValues(); }
  bool Save() override { return false; }
};

std::string AsideName(const std::string& path) {
  const std::string base = path + ".broken-" + LocalTime(std::time(nullptr), "%Y%m%d-%H%M%S");
  std::string name = base;
  for (int n = 1; Exists(name) || Exists(name + "-wal") || Exists(name + "-shm"); ++n) {
    name = base + "-" + std::to_string(n);
  }
  return name;
}

// Moves the file and its WAL companions aside. A WAL left next to a fresh file would be replayed
// into it, so a companion that cannot be moved is deleted, and failing that the move fails.
bool MoveAside(const std::string& path, const std::string& aside, std::string* error) {
  std::error_code ec;
  if (Exists(path)) {
    fs::rename(path, aside, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string from = path + suffix;
    if (!Exists(from)) continue;
    fs::rename(from, aside + suffix, ec);
    if (!ec) continue;
    std::error_code remove_ec;
    fs::remove(from, remove_ec);
    if (remove_ec) {
      *error = from + ": " + ec.message();
      return false;
    }
  }
  return true;
}

void ReportKeyless(const std::string& path, const OpenResult& opened) {
  if (opened.keyless_rows > 0) {
    Log::Error("settings file " + path + ": ignored " + std::to_string(opened.keyless_rows) +
               " stored values without a key");
  }
}

std::unique_ptr<SettingsStore> MemoryFallback(const std::string& message) {
  Log::Error(message + "; settings will not be kept after this run");
  return MakeMemoryStore();
}

bool Writable(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK) != 0) return false;
  return !Exists(path) || access(path.c_str(), W_OK) == 0;
}

// The save as it can be read without writing anything: the file itself, else (damaged) its newest
// good generation. `why` says why it is read-only.
std::unique_ptr<SettingsStore> OpenReadOnly(const std::string& path, const std::string& why) {
  std::string line = "settings file " + path + " " + why;
  ValueMap values;
  if (Exists(path)) {
    OpenResult opened = OpenDatabase(path, Access::kReadOnly);
    // Without write access to the folder SQLite cannot make the WAL's shared-memory file.
    if (!opened.connection && !opened.damaged) opened = OpenDatabase(path, Access::kImmutable);
    if (opened.connection) {
      ReportKeyless(path, opened);
      values = std::move(opened.values);
      line += ": loaded it read-only";
    } else if (std::optional<Generation> g = NewestGoodGeneration(path)) {
      values = std::move(g->values);
      line += " and cannot be read (" + opened.reason + "): loaded the copy of " +
              ModifiedAt(g->file) + " from " + g->file + " read-only";
    } else {
      line += " and cannot be read (" + opened.reason + "): started with an empty store";
    }
  } else {
    line += ": started with an empty store";
  }
  Log::Error(line + "; progress made in this run will not be kept");
  return std::make_unique<ReadOnlyStore>(std::move(values));
}

}  // namespace

std::string SettingsGeneration(const std::string& path, int n) {
  return path + ".generation-" + std::to_string(n);
}

std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path,
                                               const SqliteStoreOptions& options) {
  if (path.empty()) return MemoryFallback("no settings file given");

  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      return MemoryFallback("cannot create folder " + parent.string() + " for settings file " +
                            path + " (" + ec.message() + ")");
    }
  }

  auto lock = std::make_unique<FolderLock>(path);
  if (lock->state() == FolderLock::State::kHeldElsewhere) {
    return OpenReadOnly(path, "is in use by another running copy of the game");
  }
  if (!Writable(path)) return OpenReadOnly(path, "is in a read-only place");

  auto store_from = [&](OpenResult opened) -> std::unique_ptr<SettingsStore> {
    ReportKeyless(path, opened);
    return std::make_unique<SqliteStore>(path, std::move(opened.connection),
                                         std::move(opened.values), std::move(lock), options.clock,
                                         options.committed);
  };

  // SQLite takes an empty file for a new database; with a good copy beside it, it is a save that
  // lost its content.
  std::error_code size_ec;
  const bool emptied = Exists(path) && fs::file_size(path, size_ec) == 0 && !size_ec &&
                       NewestGoodGeneration(path).has_value();
  OpenResult opened = emptied ? Damage(OpenResult{}, "it is empty") : OpenDatabase(path);
  if (opened.connection) return store_from(std::move(opened));
  if (!opened.damaged) {
    return MemoryFallback("settings file " + path + " cannot be opened (" + opened.reason + ")");
  }

  const std::string aside = AsideName(path);
  std::string move_error;
  if (!MoveAside(path, aside, &move_error)) {
    return MemoryFallback("settings file " + path + " is damaged (" + opened.reason +
                          ") and cannot be moved aside (" + move_error + ")");
  }
  std::string line =
      "settings file " + path + " is damaged (" + opened.reason + "); moved it to " + aside;
  const std::optional<Generation> newest = NewestGoodGeneration(path);
  std::string restore_error;
  if (newest && RestoreGeneration(newest->file, path, &restore_error)) {
    line += " and restored the copy of " + ModifiedAt(newest->file) + " from " + newest->file;
    if (!newest->skipped.empty()) line += " (damaged too: " + newest->skipped + ")";
  } else if (newest) {
    line += "; the copy " + newest->file + " cannot be restored (" + restore_error +
            "), so it started fresh";
  } else {
    line += " and started fresh, with no good copy to restore";
  }
  Log::Error(line);

  OpenResult fresh = OpenDatabase(path);
  if (fresh.connection) return store_from(std::move(fresh));
  return MemoryFallback("settings file " + path + " cannot be opened after its repair (" +
                        fresh.reason + ")");
}

}  // namespace wk
