#pragma once
// The in-memory side that every settings store keeps: reads are answered from here; a store that
// writes somewhere else records the changes on its own.
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/storage/SettingsStore.h"

namespace wk::detail {

using StoredValue = std::variant<int, std::string>;
using StoredValueMap = std::map<std::string, StoredValue, std::less<>>;

class StoredValues : public SettingsStore {
 public:
  StoredValues() = default;
  explicit StoredValues(StoredValueMap values) : values_(std::move(values)) {}

  int GetInt(std::string_view key, int default_value) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return default_value;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : default_value;
  }

  std::string GetString(std::string_view key, std::string_view default_value) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(default_value);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(default_value);
  }

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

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

 private:
  StoredValueMap values_;
};

}  // namespace wk::detail
