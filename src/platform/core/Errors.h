#pragma once
// Errors come in three kinds, and each has one way to be handled:
//
// 1. A programmer's mistake: code used against its contract (a routine wait outside a routine, a
//    base type inherited before it is registered, a second World, Prefs before a store). Nothing
//    sensible can follow, and the cause is in the code, not in a file a designer can mend:
//      WK_ASSERT(cond, "how to fix it");
//    checks in every build (a release build too; it is not `assert`), writes the file, line, the
//    condition and the fix to stderr and the log, and stops the program.
//
// 2. A file that cannot be loaded (a scene, a template, an animation controller, a sound clip, a
//    terrain file, a script): the loader returns a wk::Result<T>, the value or one error text that
//    names the file and says what is wrong and where ("game.json: entity \"World/Player\":
//    component PlayerController: field \"base_speed\": expected a number"). Loading never
//    half-loads; the caller decides what the failure means (the runner stops, the editor refuses
//    to write, a sound plays silence).
//
// 3. Bad data met in play (a reference left empty in a scene, a pool key with no template, a stat
//    out of range): one clear Log::Error line naming what and where, then the game goes on with
//    the safe choice (nothing spawned, the button hidden). Bad data never aborts a run.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wk {

namespace detail {
[[noreturn]] void AssertFailed(const char* condition, std::string_view how_to_fix, const char* file,
                               int line);
}  // namespace detail

// The error of a failed load, convertible to a wk::Result of any type: `return wk::Fail(text);`.
struct Failure {
  std::string error;
};
inline Failure Fail(std::string error) {
  return Failure{std::move(error)};
}

// What a loader gives back: a T, or the text of why there is none.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(Failure f) : error_(std::move(f.error)) {
    if (error_.empty()) error_ = "failed (no reason given)";
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Empty on success.
  const std::string& error() const { return error_; }

  T& value() {
    Check();
    return *value_;
  }
  const T& value() const {
    Check();
    return *value_;
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  void Check() const;
  std::optional<T> value_;
  std::string error_;
};

// A load that gives nothing back but success or why not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : ok_(false), error_(std::move(f.error)) {  // NOLINT
    if (error_.empty()) error_ = "failed (no reason given)";
  }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};

}  // namespace wk

// Checked in every build: a programmer's mistake stops the program with the fix to make.
// `how_to_fix` is only evaluated when `cond` fails, so it may build a string.
#define WK_ASSERT(cond, how_to_fix)                                        \
  do {                                                                     \
    if (!(cond)) [[unlikely]]                                              \
      ::wk::detail::AssertFailed(#cond, (how_to_fix), __FILE__, __LINE__); \
  } while (false)

template <class T>
void wk::Result<T>::Check() const {
  WK_ASSERT(value_.has_value(), "a failed load has no value: check ok() first, then use error()");
}
