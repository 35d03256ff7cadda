#pragma once
// A water source that goes away for `time` seconds once used, then comes back (tag "water").
#include "platform/scene/Component.h"

class water_barrel : public wk::Component {
 public:
  int time = 30;
  bool enable = true;
  bool global_water = false;

  static void Describe(wk::TypeBuilder<water_barrel>& t);
  void Use();

 private:
  wk::Routine wait();
  void SetPresent(bool present);
};
