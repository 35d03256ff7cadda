#pragma once
// The in-memory side that every settings store keeps: reads are answered from here; a store that
// writes somewhere else records the changes on its own.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk::detail {

// A stored integer that does not fit an int. Kept apart so a reader can clamp it instead of
// taking the key for missing.
struct WideInt {
  long long value;
  friend bool operator==(const WideInt&, const WideInt&) = default;
};
// A row that holds no usable value (NULL, a blob, text in an int row, an unknown kind): the key is
// present, its value is not. Only a file read back from disk holds these; writing the key mends it.
struct Damaged {
  std::string holds;
  friend bool operator==(const Damaged&, const Damaged&) = default;
};

using StoredValue = std::variant<int, std::string, WideInt, Damaged>;
using StoredValueMap = std::map<std::string, StoredValue, std::less<>>;

// A stored text as a log line shows it: quoted, and cut so a huge value keeps the line readable.
inline std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out = "\"" + std::string(text.substr(0, kShown)) + "\"";
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

class StoredValues : public SettingsStore {
 public:
  StoredValues() = default;
  explicit StoredValues(StoredValueMap values) : values_(std::move(values)) {}

  int GetInt(std::string_view key, int default_value) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return default_value;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    ReportDamage(it->first, it->second, std::to_string(default_value));
    return default_value;
  }

  std::string GetString(std::string_view key, std::string_view default_value) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(default_value);
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    ReportDamage(it->first, it->second, Quoted(default_value));
    return std::string(default_value);
  }

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

  StoredInt ReadInt(std::string_view key) const override {
    StoredInt r;
    auto it = values_.find(key);
    if (it == values_.end()) return r;
    if (const int* value = std::get_if<int>(&it->second)) {
      r.state = StoredInt::State::kInt;
      r.value = *value;
    } else if (const WideInt* wide = std::get_if<WideInt>(&it->second)) {
      r.state = StoredInt::State::kOutOfRange;
      r.value = wide->value;
      r.holds = std::to_string(wide->value);
    } else if (const std::string* text = std::get_if<std::string>(&it->second)) {
      r.state = StoredInt::State::kNotInt;
      r.holds = "text " + Quoted(*text);
    } else {
      r.state = StoredInt::State::kNotInt;
      r.holds = std::get<Damaged>(it->second).holds;
    }
    return r;
  }

 protected:
  void PutValue(std::string_view key, StoredValue value) {
    auto it = values_.find(key);
    if (it == values_.end())
      values_.emplace(std::string(key), std::move(value));
    else
      it->second = std::move(value);
  }
  void EraseValue(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }
  void ClearValues() { values_.clear(); }
  const StoredValueMap& Values() const { return values_; }

 private:
  // Once per key: the value a damaged row stands for is read as the default, and the log says so.
  // An int read of a text (or the other way round) is a kind mismatch, not damage, and stays quiet.
  void ReportDamage(const std::string& key, const StoredValue& value,
                    const std::string& default_text) const {
    std::string holds;
    if (const WideInt* wide = std::get_if<WideInt>(&value))
      holds = std::to_string(wide->value) + ", outside the int range";
    else if (const Damaged* damaged = std::get_if<Damaged>(&value))
      holds = damaged->holds;
    else
      return;
    if (!reported_.insert(key).second) return;
    Log::Error("Stored " + Quoted(key) + " holds " + holds + "; reading " + default_text +
               " instead");
  }

  StoredValueMap values_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace wk::detail
