#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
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

// Another copy of the game holding the file briefly should not turn a save into a failure.
constexpr int kBusyTimeoutMs = 2000;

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

OpenResult OpenDatabase(const std::string& path) {
  OpenResult result;
  auto connection = std::make_unique<Connection>();
  int rc = sqlite3_open_v2(path.c_str(), &connection->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3* db = connection->db;
  result.connection = std::move(connection);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing checkpoints the WAL into the main file; until the file has passed its checks, that
  // would write into a damaged file that is about to be kept aside for a look.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Checked before switching to WAL, so a damaged file is not written to before it is moved aside.
  std::string check;
  rc = RunFixed(db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return Fail(std::move(result), db, rc, false);
  if (check != "ok") {
    result.reason = "quick_check: " + check;
    result.damaged = true;
    result.connection.reset();
    return result;
  }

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

class SqliteStore final : public detail::StoredValues {
 public:
  SqliteStore(std::string path, std::unique_ptr<Connection> connection, ValueMap values)
      : StoredValues(std::move(values)),
        path_(std::move(path)),
        connection_(std::move(connection)) {}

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
    Connection& c = *connection_;
    std::string error;
    bool ok = Run(c.db, c.begin, &error);
    if (ok && pending_delete_all_) ok = Run(c.db, c.remove_all, &error);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
      const std::string& key = it->first;
      const std::optional<Value>& value = it->second;
      if (!value) {
        sqlite3_bind_text(c.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        ok = Run(c.db, c.remove, &error);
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
      ok = Run(c.db, c.upsert, &error);
    }
    if (ok) ok = Run(c.db, c.commit, &error);
    // Bound texts point into pending_, which is about to change.
    sqlite3_clear_bindings(c.upsert);
    sqlite3_clear_bindings(c.remove);
    if (!ok) {
      if (!sqlite3_get_autocommit(c.db)) Run(c.db, c.rollback, nullptr);
      Log::Error("settings file " + path_ + ": save failed (" + error +
                 "); the changes are kept for the next save");
      return false;
    }
    pending_.clear();
    pending_delete_all_ = false;
    return true;
  }

 private:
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
  // Key -> value to write, or nullopt to delete. Kept whole until a save commits.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  bool pending_delete_all_ = false;
};

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string AsideName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = path + ".broken-" + stamp;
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

std::unique_ptr<SettingsStore> StoreFrom(const std::string& path, OpenResult opened) {
  if (opened.keyless_rows > 0) {
    Log::Error("settings file " + path + ": ignored " + std::to_string(opened.keyless_rows) +
               " stored values without a key");
  }
  return std::make_unique<SqliteStore>(path, std::move(opened.connection),
                                       std::move(opened.values));
}

std::unique_ptr<SettingsStore> MemoryFallback(const std::string& message) {
  Log::Error(message + "; settings will not be kept after this run");
  return MakeMemoryStore();
}

}  // namespace

std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path) {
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

  OpenResult opened = OpenDatabase(path);
  if (opened.connection) return StoreFrom(path, std::move(opened));
  if (!opened.damaged) {
    return MemoryFallback("settings file " + path + " cannot be opened (" + opened.reason + ")");
  }

  const std::string aside = AsideName(path);
  std::string move_error;
  if (!MoveAside(path, aside, &move_error)) {
    return MemoryFallback("settings file " + path + " is damaged (" + opened.reason +
                          ") and cannot be moved aside (" + move_error + ")");
  }
  Log::Error("settings file " + path + " is damaged (" + opened.reason + "); moved it to " + aside +
             " and started fresh");

  OpenResult fresh = OpenDatabase(path);
  if (fresh.connection) return StoreFrom(path, std::move(fresh));
  return MemoryFallback("fresh settings file " + path + " cannot be opened (" + fresh.reason + ")");
}

}  // namespace wk
