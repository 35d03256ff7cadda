/*
 * Keeps hook factories by name in registration order and runs the matching one on request. The
 * base callbacks do nothing, so a hook type overrides just those it needs.
 */
#include "platform/animation/StateHooks.h"

#include "platform/core/Log.h"

namespace wk {

void StateHook::OnStateEnter(AnimatorRuntime&, const StateInfo&, int) {}
void StateHook::OnStateUpdate(AnimatorRuntime&, const StateInfo&, int) {}
void StateHook::OnStateExit(AnimatorRuntime&, const StateInfo&, int) {}

void StateHookRegistry::Register(std::string name, StateHookFactory factory) {
  if (name.empty() || !factory) {
    Log::Error("State hook registration needs a name and a factory; ignored.");
    return;
  }
  for (Entry& e : entries_) {
    // Replacing the factory in place keeps names unique and leaves the order of Names() unchanged.
    if (e.name == name) {
      Log::Error("State hook \"" + name + "\" is registered twice; the later one wins.");
      e.factory = std::move(factory);
      return;
    }
  }
  entries_.push_back({std::move(name), std::move(factory)});
}

bool StateHookRegistry::Has(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return true;
  return false;
}

// Runs the factory on every call and keeps nothing, so the caller owns the hook.
std::unique_ptr<StateHook> StateHookRegistry::Create(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.factory();
  return nullptr;
}

std::vector<std::string> StateHookRegistry::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

}  // namespace wk
