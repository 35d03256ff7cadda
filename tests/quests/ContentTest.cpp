// The quests and achievements the game ships with, read from its content files.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "support/TestWorld.h"

namespace {

nlohmann::json Content(const std::string& file) {
  const std::string text = ReadContent(file);
  EXPECT_FALSE(text.empty()) << file;
  return nlohmann::json::parse(text, nullptr, false);
}

const nlohmann::json& ComponentOf(const nlohmann::json& entity, const std::string& type) {
  for (const auto& c : entity["components"])
    if (c["type"] == type) return c;
  static const nlohmann::json none;
  ADD_FAILURE() << "no " << type;
  return none;
}

const nlohmann::json* Child(const nlohmann::json& entity, const std::string& name) {
  for (const auto& c : entity["children"])
    if (c["name"] == name) return &c;
  return nullptr;
}

TEST(AchievementContent, EveryKindWithUniqueNamesRisingCountsAndAPlaceAtEachLandmark) {
  const nlohmann::json ach = Content("templates/achievements/achievements.json")["entity"];
  const nlohmann::json& list = ComponentOf(ach, "AchievementController")["achievement"];
  EXPECT_GE(list.size(), 20u);
  std::set<std::string> names, rows;
  std::set<int> kinds;
  std::map<std::string, int> last_count;  // kind and key -> count of the previous one
  for (const auto& a : list) {
    EXPECT_TRUE(names.insert(a["name"].get<std::string>()).second) << "two named " << a["name"];
    EXPECT_TRUE(rows.insert(a["achievementAttribute"].get<std::string>()).second) << a["name"];
    const int kind = a["achievementType"];
    kinds.insert(kind);
    EXPECT_GT(a["reward"].get<int>(), 0) << a["name"];
    EXPECT_GT(a["task_keys_values"]["value"].get<int>(), 0) << a["name"];
    const std::string series =
        std::to_string(kind) + a["task_keys_values"]["task_key"].get<std::string>();
    if (kind != 5) {
      const int count = a["task_keys_values"]["value"];
      if (last_count.count(series)) {
        EXPECT_GT(count, last_count[series]) << a["name"];
      }
      last_count[series] = count;
    }
  }
  for (int kind = 0; kind <= 7; ++kind)
    EXPECT_TRUE(kinds.count(kind)) << "no achievement of kind " << kind;

  // One place to find at each landmark, standing on it.
  const nlohmann::json landmarks = Content("templates/world/landmarks.json")["entity"];
  const nlohmann::json* places = Child(ach, "Places");
  ASSERT_NE(places, nullptr);
  std::set<std::string> found_points;
  for (const auto& a : list)
    if (a["achievementType"] == 5) found_points.insert(a["point"].get<std::string>());
  for (const auto& lm : landmarks["children"]) {
    const std::string name = lm["name"];
    const nlohmann::json* place = Child(*places, name);
    ASSERT_NE(place, nullptr) << "no place to find at " << name;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(place->at("position")[i].get<double>(), lm["position"][i].get<double>(), 0.01)
          << name;
    EXPECT_TRUE(found_points.count("Achievements/Places/" + name))
        << "no achievement finds " << name;
  }
}

}  // namespace
