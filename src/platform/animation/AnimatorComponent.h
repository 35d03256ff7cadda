#pragma once
// The animation controller of an entity, as scenes and game code know it ("Animator"): a
// controller asset from content/animation/, played by one AnimatorRuntime that the
// AnimationService advances after routines (step 6 of the frame, Entity.h).
//
// - Animation events become messages to the entity: every component of it with a registered
//   method of the event's name ("Method1", "AE_ShowMoney", ...) is called, with the event's
//   string, float or int argument, whichever is set.
// - State hooks are made from Animator::Hooks(), the registry the game fills at start-up; their
//   User() is the owning Animator (Animator::Owner reads it back from the runtime).
// - Switched off (the component or its entity), the pose freezes: no time, no events, no hooks.
//   Parameters can still be set and take effect when it runs again.
// - A controller that cannot be loaded is logged once per path for the whole run; the component
//   then does nothing and every query answers its default.
//
// Events and hooks run inside the service's step, so their handlers may switch entities off or
// queue destroys; they must not destroy anything immediately.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateHooks.h"
#include "platform/scene/Component.h"

namespace wk {

class AnimationService;

class Animator : public Component {
 public:
  static constexpr int kGameTime = 0;
  static constexpr int kUnscaledTime = 1;

  // Content path without extension: "animation/animal" is content/animation/animal.json.
  AssetRef controller;
  // Playback multiplier. Hooks that change the runtime's speed (MotionSpeedSMB) show up here after
  // the step; writing the field directly takes effect at the next step.
  float speed = 1.0f;
  // kGameTime or kUnscaledTime; a controller asset marked "unscaled_time" always runs unscaled.
  int update_mode = kGameTime;

  static void Describe(TypeBuilder<Animator>& t);

  // The registry new runtimes make their state hooks from. The game registers its hook types here
  // once, before the first scene loads.
  static StateHookRegistry& Hooks();
  // The Animator that owns `runtime` (what its hooks get as User()); null for a runtime that is
  // not an Animator's.
  static Animator* Owner(const AnimatorRuntime& runtime) {
    return static_cast<Animator*>(runtime.User());
  }
  // The shared asset of a controller path, loaded once per run. Null (logged the first time) when
  // the file is missing or bad.
  static std::shared_ptr<const AnimatorController> LoadController(std::string_view path);
  // Forgets every cached asset and failure (runtimes keep the assets they play). For tools that
  // reload content, and tests.
  static void ClearControllerCache();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Replaces the controller; the new one starts from its default states at the next step. Called
  // from one of this animator's own hooks or events, the swap waits until the step is over.
  void SetController(AssetRef ref);

  bool HasParameter(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  // Jumps to `state` at the next step (see AnimatorRuntime::Play); false when there is no such
  // state or no controller.
  bool Play(std::string_view state, int layer = 0, float normalized_time = 0.0f);
  // Back to the default states and parameters, as freshly loaded; `speed` stays.
  void Rebind();

  std::string_view CurrentStateName(int layer = 0) const;
  uint32_t CurrentStateHash(int layer = 0) const;
  bool IsInState(std::string_view state, int layer = 0) const;
  float NormalizedTime(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  StateInfo CurrentStateInfo(int layer = 0) const;
  StateInfo NextStateInfo(int layer = 0) const;
  int LayerCount() const;
  int LayerIndex(std::string_view name) const;
  float LayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  void set_speed(float value);
  // The playback speed in use (the field until a runtime exists).
  float Speed() const;
  // Game or real time, as this animator is advanced.
  bool UsesUnscaledTime() const;

  // Advances only every `frames`-th frame (at least 1), with the time of the frames skipped: for
  // figures too far off to show the difference. Back at 1, the next frame catches up.
  void set_update_period(int frames) { update_period_ = frames > 1 ? frames : 1; }
  int update_period() const { return update_period_; }

  // What the renderer poses the figure from; null while there is no controller.
  const AnimatorRuntime* runtime() const { return runtime_.get(); }

 private:
  friend class AnimationService;

  // One step of the service. Events and hooks fire from here.
  void Advance(float game_dt, float real_dt);
  // Makes the runtime match `controller` if it was changed (not while this animator is stepping).
  void Refresh();
  void Build();
  void Relay(const AnimationEvent& event);

  void PlayMessage(std::string state) { Play(state); }
  void SetTriggerMessage(std::string name) { SetTrigger(name); }
  void ResetTriggerMessage(std::string name) { ResetTrigger(name); }

  std::unique_ptr<AnimatorRuntime> runtime_;
  std::string built_for_;  // the controller path runtime_ was made from (or failed to be)
  bool built_ = false;
  bool stepping_ = false;
  bool reapply_speed_ = false;
  float applied_speed_ = 1.0f;
  int service_slot_ = -1;
  int update_period_ = 1;
  int skipped_ = 0;  // frames not advanced yet, and their time
  float skipped_game_ = 0, skipped_real_ = 0;
};

}  // namespace wk
