#pragma once
// Where the player starts on one mission. Missions without one keep the scene's placement.
#include "platform/scene/Component.h"

class PlayerStartPosition : public wk::Component {
 public:
  wk::EntityRef startPosition;
  int levelNumber = 0;
  wk::EntityRef player;

  static void Describe(wk::TypeBuilder<PlayerStartPosition>& t);
  void Start() override;
};
