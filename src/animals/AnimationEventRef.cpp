/*
 * Forwards six methods callable by name to the list of actions that Init stores.
 */
#include "animals/AnimationEventRef.h"

void AnimationEventRef::Describe(wk::TypeBuilder<AnimationEventRef>& t) {
  t.Method("Method1", &AnimationEventRef::Method1)
      .Method("Method2", &AnimationEventRef::Method2)
      .Method("Method3", &AnimationEventRef::Method3)
      .Method("Method4", &AnimationEventRef::Method4)
      .Method("Method5", &AnimationEventRef::Method5)
      .Method("Method6", &AnimationEventRef::Method6);
}

void AnimationEventRef::Init(std::vector<Action> actions) {
  MethodsToCall = std::move(actions);
  // Holds only the names, so it is rebuilt along with the actions.
  _methods.clear();
  for (const Action& a : MethodsToCall) _methods.push_back(a.name);
}

void AnimationEventRef::Call(size_t i) {
  // With two actions registered, Method3 passes index 2 and ends here.
  if (i >= MethodsToCall.size()) return;
  // Copied: the action may re-register (a strike that tames) and replace the list under us.
  const std::function<void()> fn = MethodsToCall[i].call;
  // An action without a function is skipped.
  if (fn) fn();
}
