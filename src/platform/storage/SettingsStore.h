#pragma once
// Stored settings: int and string values by key. Writes go to memory; Save() commits every pending
// write in one transaction, so a crash leaves the last committed state whole. A key holds one kind
// of value: reading it as the other kind gives the default.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wk {

// What a key holds, read as an int, for readers that must tell a missing key from a damaged value
// (a save edited by hand or hit by a disk fault) and report the damage instead of guessing.
struct StoredInt {
  enum class State {
    kMissing,     // no such key
    kInt,         // `value` is the stored int
    kOutOfRange,  // an integer outside the int range, in `value`
    kNotInt,      // text, NULL, a blob or an unknown kind, described by `holds`
  };
  State state = State::kMissing;
  long long value = 0;
  std::string holds;  // kOutOfRange and kNotInt: what is stored, cut to a readable length
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int GetInt(std::string_view key, int default_value = 0) const = 0;
  virtual std::string GetString(std::string_view key,
                                std::string_view default_value = "") const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // A key holding a damaged value is present: it is not taken for a missing one.
  virtual bool HasKey(std::string_view key) const = 0;
  virtual StoredInt ReadInt(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Commits pending writes; true when they are durable (or there was nothing to write).
  virtual bool Save() = 0;
};

// The memory-only store used by tests and by authoring runs that must not touch a player's save.
std::unique_ptr<SettingsStore> MakeMemoryStore();

struct SqliteStoreOptions {
  // Seconds on a monotonic clock; tests step it over the minute between repeated save-failure
  // lines and the minutes between generations. Empty: the steady clock.
  std::function<double()> clock;
  // Called after every commit that reached the file and after every kept generation: the browser
  // build copies its file system into the page's IndexedDB here.
  std::function<void()> committed;
};

// The SQLite store at `path` (created when missing). Never returns null.
// - It keeps the last kSettingsGenerations good copies of the file beside it
//   (SettingsGeneration(path, 1) the newest): one at open and at close when the content changed
//   since the newest copy, and one at a save at most every few minutes of a long session.
// - A damaged file is moved aside under a dated name and the newest good generation is put in its
//   place, with one logged error saying which copy of when; with none, a fresh store starts.
// - A file in a read-only folder, or in use by another running copy of the game (the folder is
//   locked for the store's life), is loaded read-only with one logged error: progress made then
//   is kept in memory only, and Save returns false.
// - Saves never wait for a lock: a busy or full disk fails the save at once, the changes stay for
//   the next one, and the failure is logged at most once a minute.
std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path,
                                               const SqliteStoreOptions& options = {});

constexpr int kSettingsGenerations = 3;
// The file of generation `n` (1 the newest) of the settings file at `path`.
std::string SettingsGeneration(const std::string& path, int n);

// The store the game uses, reached from anywhere on the main thread. The runner installs one at
// start; `Prefs` without a store installed asserts.
class Prefs {
 public:
  static void Install(SettingsStore* store);
  static SettingsStore* Installed();
  static int GetInt(std::string_view key, int default_value = 0);
  static std::string GetString(std::string_view key, std::string_view default_value = "");
  static void SetInt(std::string_view key, int value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static StoredInt ReadInt(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static bool Save();
};

}  // namespace wk
