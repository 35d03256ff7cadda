#pragma once
// The relay between an attack animation and whoever owns the animal: the clip's events and the
// attack state's hook call Method1..Method6 by name, and each calls the action registered under
// that number. Sits on the entity of the animator whose events reach it. Init replaces the whole
// registration, so an animal tamed into an ally strikes with the ally's action from then on.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

class AnimationEventRef : public wk::Component {
 public:
  struct Action {
    std::string name;  // shown in the inspector under "Names of referred methods"
    std::function<void()> call;
  };

  std::vector<Action> MethodsToCall;
  std::vector<std::string> _methods;

  static void Describe(wk::TypeBuilder<AnimationEventRef>& t);

  void Init(std::vector<Action> actions);

  void Method1() { Call(0); }
  void Method2() { Call(1); }
  void Method3() { Call(2); }
  void Method4() { Call(3); }
  void Method5() { Call(4); }
  void Method6() { Call(5); }

 private:
  // Nothing registered (a plain food item never runs Init): the event is dropped.
  void Call(size_t i);
};
