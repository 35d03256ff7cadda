// The quests and achievements the game ships with, read from its content files.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "support/TestWorld.h"

namespace {

// Parsing is told not to throw, so broken text comes back as a discarded value. The check on empty
// text is an EXPECT because ASSERT can't be used in a function that returns a value.
nlohmann::json Content(const std::string& file) {
  const std::string text = ReadContent(file);
  EXPECT_FALSE(text.empty()) << file;
  return nlohmann::json::parse(text, nullptr, false);
}

// The reference points into the entity, which must outlive it. If the type isn't there, the test
// is marked failed and a static null is returned, so the reference stays valid.
const nlohmann::json& ComponentOf(const nlohmann::json& entity, const std::string& type) {
  for (const auto& c : entity["components"])
    if (c["type"] == type) return c;
  static const nlohmann::json none;
  ADD_FAILURE() << "no " << type;
  return none;
}

// Looks at direct children only. The pointer leads into the entity passed in and is null when no
// child has that name, so callers check it before use.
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
    // Kind and key together name a series, for example "0Rat". Within one series the counts must
    // strictly rise in list order: 10 then 25 passes, 10 then 10 fails.
    const std::string series =
        std::to_string(kind) + a["task_keys_values"]["task_key"].get<std::string>();
    // Kind 5 is finding a place, where the count sets no rising goal, so it is left out of the
    // series.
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
  // Each landmark needs two things: a place of the same name within 0.01 of it on each axis, and
  // an achievement of kind 5 whose point is that place's path. A moved or renamed landmark fails
  // here until the place follows.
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

namespace {

// Checks that each quest can be finished and paid: its kind completes, its target makes sense for
// that kind, and its point, if it has one, sits on a landmark of the same name.
TEST(QuestContent, QuestsOfSeveralKindsAtTheLandmarksWithGiversOnTheWay) {
  const nlohmann::json q = Content("templates/quests/quests.json")["entity"];
  const nlohmann::json& list = ComponentOf(q, "TaskGiverController")["QuestsList"];
  EXPECT_GE(list.size(), 12u);
  const std::set<std::string> pool = {"Rat",   "Snake",      "Zebra",     "Boar",
                                      "Wolf",  "Human",      "Crocodile", "Lion",
                                      "Hippo", "Rhinoceros", "Elephant"};
  // Kinds that complete: Eat, Kill, Reach, Bring, Save, KillThemAll.
  const std::set<int> completing = {0, 1, 2, 3, 4, 6};
  std::set<int> kinds;
  std::set<std::string> texts;
  const nlohmann::json landmarks = Content("templates/world/landmarks.json")["entity"];
  const nlohmann::json* points = Child(q, "Points");
  ASSERT_NE(points, nullptr);
  for (const auto& quest : list) {
    const std::string text = quest["description"];
    EXPECT_TRUE(texts.insert(text).second) << "two quests read " << text;
    const int kind = quest["action_req"];
    kinds.insert(kind);
    EXPECT_TRUE(completing.count(kind)) << text << " could never complete";
    EXPECT_GT(quest["reward"].get<int>(), 0) << text;
    const std::string key = quest["quest_key_value"]["quest_key"];
    // Reach asks only for a place, so its key is not looked at; the other kinds must name an
    // animal from the pool.
    if (kind != 2) {
      EXPECT_TRUE(pool.count(key)) << text << ": " << key;
    }
    // Eat, Kill, Save and KillThemAll need a count above zero, while Reach and Bring below need a
    // point and a radius instead.
    if (kind == 0 || kind == 1 || kind == 4 || kind == 6) {
      EXPECT_GT(quest["quest_key_value"]["value"].get<int>(), 0) << text;
    }
    if (kind == 2 || kind == 3) {
      ASSERT_TRUE(quest.contains("point")) << text;
      EXPECT_GT(quest["radius"].get<double>(), 0) << text;
    }
    // Applies to quests of any kind that carry a point, not just those that must.
    if (quest.contains("point")) {
      const std::string path = quest["point"];
      // Keeps what follows the last slash, so "Quests/Points/Ford" gives "Ford". Without a slash,
      // rfind gives npos, adding 1 wraps to 0, and the whole path is the name.
      const std::string name = path.substr(path.rfind('/') + 1);
      const nlohmann::json* at = Child(*points, name);
      ASSERT_NE(at, nullptr) << path;
      const nlohmann::json* lm = Child(landmarks, name);
      ASSERT_NE(lm, nullptr) << name << " is no landmark";
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(at->at("position")[i].get<double>(), lm->at("position")[i].get<double>(), 0.01);
    }
  }
  // Four different kinds among the six allowed are enough; not each one has to appear.
  EXPECT_GE(kinds.size(), 4u);
  const nlohmann::json* givers = Child(q, "Givers");
  ASSERT_NE(givers, nullptr);
  EXPECT_GE(givers->at("children").size(), 4u);
}

// Loads the real scene rather than reading its JSON, so a reference that logs an error on loading
// fails here, as does a missing quest entity or arrow.
TEST(QuestContent, TheGameSceneStartsTheQuestsAndTheirWindow) {
  TestWorld tw;
  tw.Load(ReadContent("scenes/game.json"), "game");
  EXPECT_EQ(tw.log().Errors(), 0);
  ASSERT_NE(tw.Find("Game/Quests"), nullptr);
  ASSERT_NE(tw.Find("World/Player/QuestArrow"), nullptr);
}

}  // namespace
