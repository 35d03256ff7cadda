#pragma once
// One mission button of the level menu.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class LvlButton : public wk::Component {
 public:
  wk::Ref<wk::Text> lvlText;
  int lvl = 1;
  wk::Ref<wk::Button> btn;

  static void Describe(wk::TypeBuilder<LvlButton>& t);
  // Names the button after its level, writes the number and makes a click start that mission.
  void Set(int level);
};
