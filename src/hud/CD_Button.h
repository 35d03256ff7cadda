#pragma once
// A button with a cooldown: once started it stays disabled for `time` while `fill` drains.
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class CD_Button : public wk::Component {
 public:
  wk::Ref<wk::Button> button;
  wk::Ref<wk::Image> fill;
  float time = 1;

  static void Describe(wk::TypeBuilder<CD_Button>& t);
  void Init(float cd) { time = cd; }
  void StartCD();

 private:
  wk::Routine cr_Timer();
};
