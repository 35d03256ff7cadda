#pragma once
// Plants rows in a settings file behind the store's back, the way a disk fault or a hand edit
// would: values of the wrong kind, NULLs, blobs, numbers beyond int.
#include <sqlite3.h>

#include <string>

namespace wk::test {

// Runs `sql` on the file at `path`; returns sqlite's error text, empty on success.
inline std::string RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "cannot open";
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : "failed";
    }
    sqlite3_free(message);
  }
  sqlite3_close_v2(db);
  return error;
}

}  // namespace wk::test

namespace wk::test {

// The first column of the first row of `sql` as an int, or `missing` when there is no row.
inline long long QueryInt(const std::string& path, const std::string& sql, long long missing = -1) {
  sqlite3* db = nullptr;
  long long value = missing;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return value;
}

}  // namespace wk::test
