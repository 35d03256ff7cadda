#include <map>
#include <string>
#include <variant>

#include "platform/storage/StoredValues.h"

namespace wk {
namespace {

// Keeps values for the life of the object only; Save has nothing to make durable.
class MemoryStore final : public detail::StoredValues {
 public:
  void SetInt(std::string_view key, int value) override { PutValue(key, value); }
  void SetString(std::string_view key, std::string_view value) override {
    PutValue(key, std::string(value));
  }
  void DeleteKey(std::string_view key) override { EraseValue(key); }
  void DeleteAll() override { ClearValues(); }
  bool Save() override { return true; }
};

}  // namespace

std::unique_ptr<SettingsStore> MakeMemoryStore() {
  return std::make_unique<MemoryStore>();
}

}  // namespace wk
