#pragma once
// A registry of numbered places: each child is a point keyed by the first run of digits of its
// name ("Waterhole 3" is point "3"). Filled by the authoring command InitPoints, or on first use.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/World.h"

class MissionPoints : public wk::Component {
 public:
  struct Point {
    std::string key;
    wk::EntityRef t_point;

    static void Describe(wk::RecordBuilder<Point>& r) {
      r.Field("key", &Point::key).Field("t_point", &Point::t_point);
    }
  };

  std::vector<Point> points;
  // Built by InitPoints; absent until then.
  std::optional<std::map<std::string, wk::EntityRef>> Points;

  static MissionPoints* instance();

  static void Describe(wk::TypeBuilder<MissionPoints>& t);
  void Awake() override;

  // The point of `key`, or null; fills Points first when it was never filled.
  wk::Entity* operator[](const std::string& key);
  bool Contains(const std::string& key) const;

  // Authoring command. A second child with the same key is an error: the first one stays.
  void InitPoints();

 private:
  static inline wk::StaticInstance<MissionPoints> cached;
};
