#pragma once
// A single scene entity that belongs to one level only: it removes itself before the first frame
// of any other level.
#include "platform/scene/Component.h"

class DestroyIfLevelDoesntMatch : public wk::Component {
 public:
  int levelNumber = 0;

  static void Describe(wk::TypeBuilder<DestroyIfLevelDoesntMatch>& t) {
    t.Field("levelNumber", &DestroyIfLevelDoesntMatch::levelNumber);
  }
  void Start() override;
};
