#pragma once
// State hooks: small objects attached by name to states of a controller asset, called when the
// state is entered, on every update while it plays and when it is left. The game registers its
// hook types once, by an explicit call at start-up; each runtime then creates its own instance of
// every hook of every state, so a hook may keep per-animal data.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

class AnimatorRuntime;

// A state as a hook or a query sees it. `name` points into the shared controller asset and stays
// valid while the runtime lives.
struct StateInfo {
  std::string_view name;
  uint32_t hash = 0;
  int index = -1;  // within its layer; -1 for "no state"
  float normalized_time = 0.0f;
  float length = 0.0f;  // seconds
  float speed = 0.0f;   // the state's speed times its speed parameter (not the playback speed)
  bool loop = false;
};

class StateHook {
 public:
  virtual ~StateHook() = default;
  virtual void OnStateEnter(AnimatorRuntime& animator, const StateInfo& state, int layer);
  virtual void OnStateUpdate(AnimatorRuntime& animator, const StateInfo& state, int layer);
  virtual void OnStateExit(AnimatorRuntime& animator, const StateInfo& state, int layer);

  // Whatever the owner of the runtime sets with AnimatorRuntime::SetUser (the game's animator
  // component puts its entity here); null until then.
  void* User() const { return user_; }
  void SetUser(void* user) { user_ = user; }

 private:
  void* user_ = nullptr;
};

using StateHookFactory = std::function<std::unique_ptr<StateHook>()>;

class StateHookRegistry {
 public:
  // A second registration under the same name replaces the first, with one logged error.
  void Register(std::string name, StateHookFactory factory);
  bool Has(std::string_view name) const;
  // Null when the name is unknown or the factory gave nothing; never logs (the runtime does).
  std::unique_ptr<StateHook> Create(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    std::string name;
    StateHookFactory factory;
  };
  std::vector<Entry> entries_;
};

}  // namespace wk
