#include <map>
#include <string>
#include <variant>

#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

// Keeps values for the life of the object only; Save has nothing to make durable.
class MemoryStore final : public SettingsStore {
 public:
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

  void SetInt(std::string_view key, int value) override { Put(key, value); }
  void SetString(std::string_view key, std::string_view value) override {
    Put(key, std::string(value));
  }

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

  void DeleteKey(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }

  void DeleteAll() override { values_.clear(); }
  bool Save() override { return true; }

 private:
  using Value = std::variant<int, std::string>;

  void Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), std::move(value));
    } else {
      it->second = std::move(value);
    }
  }

  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeMemoryStore() {
  return std::make_unique<MemoryStore>();
}

}  // namespace wk
