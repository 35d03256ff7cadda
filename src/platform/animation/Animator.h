#pragma once
// The running state machine of one animated thing: parameter values, the playing state of each
// layer, crossfades, state hooks and animation events, advanced by Update(dt). It knows nothing of
// entities; its owner passes time in and receives events through a callback.
//
// How a step goes (all hooks and events fire from inside Update, never from a setter or Play):
//   For each layer in order, Update:
//   1. applies a pending Play (or, on the first Update, enters the default state);
//   2. advances the current state, and the crossfade destination if one is blending, and fires
//      the events whose clip time was crossed: the interval (before, after] of clip seconds, so an
//      event is never fired twice; events at the entry time (normally 0) fire on entering;
//   3. calls OnStateUpdate of the current state's hooks, then of the destination's;
//   4. if a crossfade is running, moves it on and completes it when its duration has passed;
//      otherwise evaluates transitions: any-state transitions first, then the current state's,
//      in file order; the first that passes is taken and the triggers it tested are consumed.
//   A layer changes state at most once per Update: after a Play, or while a crossfade runs,
//   transitions wait for the next Update.
//
// Crossfades: the current state stays the source until the crossfade completes (IsInTransition,
// NextStateInfo tell about the destination). OnStateEnter of the destination fires when the
// crossfade starts, OnStateExit of the source when it completes, so even a zero-length transition
// reads Enter(destination), then Exit(source). During the blend both states advance, fire events
// and get OnStateUpdate. A running crossfade is not interrupted by other transitions; Play cancels
// it (Exit of the source, then of the destination). Play itself does not blend: Exit(old), then
// Enter(new). Hooks run after the runtime has switched; their StateInfo names the state concerned.
//
// Time: a state's clip time is seconds × state speed × its speed parameter × the playback speed
// (negative rates count as 0). NormalizedTime is clip time ÷ length and keeps growing past 1 for
// looping and non-looping states alike (1.5 = halfway through the second loop, or half a length
// past the end of a one-shot); AnimatorPose::clip_time is the position inside the clip. A step
// longer than one loop fires each event of that loop once, not once per skipped loop. A
// transition's duration is measured in playback-scaled seconds, so speed 0 freezes it too.
//
// Exit times: for a looping state with exit_time below 1 the exit time recurs every loop (the
// transition may be taken from that point to the end of each loop); otherwise it is reached once
// NormalizedTime >= exit_time.
//
// Parameters: an unknown name logs `Parameter "X" does not exist.` once per name per runtime and
// does nothing (getters return false / 0). Bools and triggers answer to both SetBool and
// SetTrigger/ResetTrigger (the game fires "Idle" at controllers where it is a bool); other kind
// mismatches log once and do nothing.
//
// Re-entrancy: hooks and the event callback may call any method here. Play, Reset and
// SetEventCallback made during Update take effect after it; setters take effect at once (a trigger
// set by a hook of layer 0 is seen by layer 1 in the same Update). Update called from inside a
// hook or event is refused with a logged error. Do not destroy a runtime from its own hooks or
// events (the scene defers destroys to the end of the frame).
//
// Steady Update does not touch the heap: names are views into the shared asset, events carry
// views, and log-once bookkeeping only allocates on the error path.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateHooks.h"

namespace wk {

// One animation event as the owner receives it. Views point into the controller asset.
struct AnimationEvent {
  std::string_view message;  // "Method1", "AE_ShowMoney", ...
  std::string_view string_arg;
  float float_arg = 0.0f;
  int int_arg = 0;
  std::string_view state;
  int layer = 0;
  float time = 0.0f;  // seconds into the clip
};

// What the renderer needs of one layer.
struct AnimatorPose {
  std::string_view state;
  float normalized_time = 0.0f;  // as NormalizedTime
  float speed = 0.0f;            // clip seconds per second of Update: all multipliers applied
  bool enabled = false;
  float clip_time = 0.0f;       // seconds inside the clip: wrapped when looping, else clamped
  float weight = 1.0f;          // layer weight
  std::string_view next_state;  // crossfade destination; empty when not blending
  float next_clip_time = 0.0f;
  float blend = 0.0f;  // 0 → 1 progress toward next_state
};

class AnimatorRuntime {
 public:
  using EventCallback = std::function<void(const AnimationEvent&)>;

  // `hooks` may be null (no hooks are created); it is only read here. A null controller gives a
  // runtime with no layers that logs one error and ignores every call.
  explicit AnimatorRuntime(std::shared_ptr<const AnimatorController> controller,
                           const StateHookRegistry* hooks = nullptr);
  ~AnimatorRuntime();
  AnimatorRuntime(const AnimatorRuntime&) = delete;
  AnimatorRuntime& operator=(const AnimatorRuntime&) = delete;
  AnimatorRuntime(AnimatorRuntime&&) noexcept;
  AnimatorRuntime& operator=(AnimatorRuntime&&) noexcept;

  const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }
  std::string_view Name() const;

  bool HasParameter(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  // Jumps to a state at the next Update (queries keep answering the old state until then).
  // Always restarts, even the state already playing; a second Play before that Update replaces
  // the first. False (with one logged error per name) when
  // the layer or state does not exist. normalized_time below 0 counts as 0.
  bool Play(std::string_view state, int layer = 0, float normalized_time = 0.0f);
  void Update(float dt);
  // Back to a freshly created runtime: default parameters and states, playback speed 1, no
  // pending Play; no hooks fire (the default states are entered at the next Update). Keeps the
  // enabled flag, the event callback, the user pointer and the hook instances with their data.
  void Reset();

  // Disabled: Update does nothing and the pose stays as it is; parameters can still be set.
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }
  // Playback multiplier for every layer; negative or NaN counts as 0.
  void SetSpeed(float speed);
  float Speed() const { return speed_; }

  int LayerCount() const { return int(layers_.size()); }
  int LayerIndex(std::string_view name) const;  // -1 when absent
  float LayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);  // clamped to [0, 1]

  std::string_view CurrentStateName(int layer = 0) const;
  uint32_t CurrentStateHash(int layer = 0) const;
  float NormalizedTime(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  bool IsInState(std::string_view name, int layer = 0) const;
  StateInfo CurrentStateInfo(int layer = 0) const;
  StateInfo NextStateInfo(int layer = 0) const;  // index -1 when not blending
  AnimatorPose Pose(int layer = 0) const;

  void SetEventCallback(EventCallback callback);
  // Handed to every hook instance (StateHook::User) and kept for the owner.
  void SetUser(void* user);
  void* User() const { return user_; }

 private:
  struct Slot {
    int state = -1;
    double time = 0.0;  // clip seconds since the state was entered (plus its start offset)
  };
  struct LayerRun {
    Slot current;
    Slot next;  // crossfade destination; state -1 when not blending
    float blend_elapsed = 0.0f;
    float blend_duration = 0.0f;
    double eval_prev_nt = 0.0;  // normalised time at the last transition evaluation
    bool needs_enter = true;
    int pending_play = -1;
    float pending_time = 0.0f;
    float weight = 1.0f;
  };
  struct ParamValue {
    bool b = false;
    float f = 0.0f;
    int i = 0;
  };
  struct HookRange {
    uint32_t begin = 0;
    uint32_t count = 0;
  };
  enum class HookCall { Enter, Update, Exit };

  const AnimatorLayer* LayerAsset(int layer) const;
  bool ValidLayer(int layer) const;
  int Param(std::string_view name) const;  // logs once when missing
  void Mismatch(int index, std::string_view wanted) const;
  void LogOnce(std::string key, std::string_view text) const;

  void DoReset();
  void UpdateLayer(int layer, float step);
  void Advance(int layer, Slot& slot, float step);
  void FireEvents(int layer, const AnimatorState& state, double t0, double t1);
  void FireEntryEvents(int layer, const Slot& slot);
  void Emit(int layer, const AnimatorState& state, const AnimatorEventDesc& e);
  void CallHooks(HookCall call, int layer, const Slot& slot);
  const AnimatorTransition* ChooseTransition(int layer);
  bool Passes(const AnimatorTransition& t, const AnimatorState& from, double nt,
              double prev_nt) const;
  void CompleteCrossfade(int layer);
  double StateRate(const AnimatorState& state) const;
  StateInfo Info(int layer, const Slot& slot) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParamValue> params_;
  std::vector<LayerRun> layers_;
  std::vector<int> layer_base_;  // first global state index of each layer
  std::vector<std::unique_ptr<StateHook>> hooks_;
  std::vector<HookRange> state_hooks_;  // by global state index
  EventCallback callback_;
  EventCallback pending_callback_;
  bool callback_pending_ = false;
  void* user_ = nullptr;
  float speed_ = 1.0f;
  bool enabled_ = true;
  bool updating_ = false;
  bool reset_pending_ = false;
  mutable std::vector<std::string> logged_;
};

}  // namespace wk
