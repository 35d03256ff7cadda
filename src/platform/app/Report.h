#pragma once
// The headless runner's closing report: one JSON object. Subsystems add their fields by name.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace wk {

class Report {
 public:
  // A field computed when the report is built; a later Add of the same key replaces it.
  static void Add(const std::string& key, std::function<nlohmann::json()> fn);
  static void Remove(const std::string& key);
  static nlohmann::json Build();
};

}  // namespace wk
