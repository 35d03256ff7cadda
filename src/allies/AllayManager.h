#pragma once
// Gathers a group of entities at a start point: the routine `death` moves them all there 1.3 game
// seconds after it starts. Nothing in the game starts it; a scene button or script may.
#include <vector>

#include "platform/scene/Component.h"

class AllayManager : public wk::Component {
 public:
  std::vector<wk::EntityRef> allys;
  wk::EntityRef StartPos;

  static constexpr float kGatherDelay = 1.3f;

  static void Describe(wk::TypeBuilder<AllayManager>& t);
  // Starts `death`.
  void Gather();

 private:
  wk::Routine death();
};
