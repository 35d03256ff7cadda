/*
 * Keeps a process-wide table of named callbacks and turns it into one JSON object, calling each
 * callback at build time rather than when it is added.
 */
#include "platform/app/Report.h"

#include <map>

namespace wk {
namespace {
// Created on first use, so Add also works during static initialisation.
std::map<std::string, std::function<nlohmann::json()>>& Fields() {
  static std::map<std::string, std::function<nlohmann::json()>> fields;
  return fields;
}
}  // namespace

void Report::Add(const std::string& key, std::function<nlohmann::json()> fn) {
  Fields()[key] = std::move(fn);
}
void Report::Remove(const std::string& key) {
  Fields().erase(key);
}

nlohmann::json Report::Build() {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, fn] : Fields()) out[k] = fn();
  return out;
}

}  // namespace wk
