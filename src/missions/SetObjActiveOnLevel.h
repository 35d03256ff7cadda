#pragma once
// The level sets of the game scene: one child per mission level holding what that level adds to
// the one world (its animals, confined or pinned, its props). On creation only the set of the
// level being played stays on. Its authoring commands build, number and sort the sets and fill
// the sets of Reach missions with still copies of the mission's animals.
//
// A set's number is the first run of decimal digits in its name (" (12)", "Level 12 b" both read
// 12), which is also the index of its mission in the mission controller's list.
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

class SetObjActiveOnLevel : public wk::Component {
 public:
  std::vector<wk::EntityRef> setActiveObj;

  static void Describe(wk::TypeBuilder<SetObjActiveOnLevel>& t);
  void Awake() override;

  void Init();
  float GetRadius() const;

  // Authoring commands.
  void Sort();
  void InitSetActiveObj();
  void InstatuateSetActiveObj();
  void SetReach();
  void DestroyOldMission();

  // The first run of decimal digits of `name`, as text ("" when it has none).
  static std::string FirstNumberText(const std::string& name);
  // The same as a number; none for a name without digits (or one too long to be a level).
  static std::optional<int> FirstNumber(const std::string& name);
};
