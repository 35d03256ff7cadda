#pragma once
// A place to find: a trigger volume that tells the achievements the player got here. A Find
// achievement whose `point` is this entity counts it.
#include "platform/scene/World.h"

class AchievementController;

class AchievementQuestFind : public wk::Component {
 public:
  wk::Ref<AchievementController> achievementController;

  static void Describe(wk::TypeBuilder<AchievementQuestFind>& t);
  void OnTriggerEnter(wk::Collider& other) override;
};
