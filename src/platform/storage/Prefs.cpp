#include <cstdio>
#include <cstdlib>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {

SettingsStore* g_store = nullptr;

// Checked in every build, not only with asserts on: a release game reaching Prefs before the
// runner installed a store would otherwise dereference null somewhere far from the cause.
SettingsStore& Store() {
  WK_ASSERT(g_store,
            "Prefs used with no store installed. Did you call wk::Prefs::Install(store) at start? "
            "(tests: install a wk::MakeMemoryStore())");
  return *g_store;
}

}  // namespace

void Prefs::Install(SettingsStore* store) {
  g_store = store;
}
SettingsStore* Prefs::Installed() {
  return g_store;
}

int Prefs::GetInt(std::string_view key, int default_value) {
  return Store().GetInt(key, default_value);
}
std::string Prefs::GetString(std::string_view key, std::string_view default_value) {
  return Store().GetString(key, default_value);
}
void Prefs::SetInt(std::string_view key, int value) {
  Store().SetInt(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
  Store().SetString(key, value);
}
bool Prefs::HasKey(std::string_view key) {
  return Store().HasKey(key);
}
StoredInt Prefs::ReadInt(std::string_view key) {
  return Store().ReadInt(key);
}
void Prefs::DeleteKey(std::string_view key) {
  Store().DeleteKey(key);
}
void Prefs::DeleteAll() {
  Store().DeleteAll();
}
bool Prefs::Save() {
  return Store().Save();
}

}  // namespace wk
