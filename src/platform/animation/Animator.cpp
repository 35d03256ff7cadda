/*
 * Steps an animator controller's layers through their states and reports what happens through
 * hooks and an event callback. Update scales dt, then lets each layer in turn start a waiting
 * Play, advance time, run hooks and either continue a crossfade or look for a transition.
 * Parameters are shared by the layers, so a trigger spent by one is gone for the layers after it.
 * Hooks and callbacks may call back in: Play waits for the layer's next turn, while Reset and a
 * new callback wait until the Update ends. States need a length above zero, because times are
 * divided by it.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace wk {
namespace {

// One Update never moves a clip further than this; it keeps a hitch (or a nonsense dt) from
// running time into ranges where the loop arithmetic loses precision.
constexpr double kMaxAdvanceSeconds = 3600.0;

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

AnimatorRuntime::AnimatorRuntime(std::shared_ptr<const AnimatorController> controller,
                                 const StateHookRegistry* hooks)
    : controller_(std::move(controller)) {
  if (!controller_) {
    Log::Error("AnimatorRuntime created without a controller; it will do nothing.");
    return;
  }
  const AnimatorController& c = *controller_;
  int base = 0;
  // Hooks of all layers share one flat table. With layers of 3 and 2 states the bases are 0 and 3,
  // so state 1 of layer 1 has entry 4.
  for (const AnimatorLayer& layer : c.layers) {
    layer_base_.push_back(base);
    base += int(layer.states.size());
  }
  state_hooks_.resize(size_t(base));
  layers_.resize(c.layers.size());
  params_.resize(c.parameters.size());

  for (size_t li = 0; li < c.layers.size(); ++li) {
    const AnimatorLayer& layer = c.layers[li];
    for (size_t si = 0; si < layer.states.size(); ++si) {
      const AnimatorState& state = layer.states[si];
      HookRange& range = state_hooks_[size_t(layer_base_[li]) + si];
      range.begin = uint32_t(hooks_.size());
      for (const std::string& name : state.hooks) {
        // Without a registry, or with an unknown name, the hook is left out and the range simply
        // gets shorter. The log key holds only the name, so the same unknown hook on a second
        // state is not reported again.
        std::unique_ptr<StateHook> hook = hooks ? hooks->Create(name) : nullptr;
        if (!hook) {
          LogOnce("hook:" + name, "Animator " + Quoted(c.name) + ": unknown state hook " +
                                      Quoted(name) + " on state " + Quoted(state.name) +
                                      "; ignored.");
          continue;
        }
        hooks_.push_back(std::move(hook));
      }
      range.count = uint32_t(hooks_.size()) - range.begin;
    }
  }
  DoReset();
}

AnimatorRuntime::~AnimatorRuntime() = default;
AnimatorRuntime::AnimatorRuntime(AnimatorRuntime&&) noexcept = default;
AnimatorRuntime& AnimatorRuntime::operator=(AnimatorRuntime&&) noexcept = default;

std::string_view AnimatorRuntime::Name() const {
  return controller_ ? std::string_view(controller_->name) : std::string_view();
}

// Keeps calls made each frame from flooding the log: a key reported once stays silent for the life
// of the runtime, Reset included. Prefixes such as "param:" and "layer:" keep equal names of
// different problems apart.
void AnimatorRuntime::LogOnce(std::string key, std::string_view text) const {
  if (std::find(logged_.begin(), logged_.end(), key) != logged_.end()) return;
  logged_.push_back(std::move(key));
  Log::Error(text);
}

// The parameter getters and setters look names up here and give up on -1. That covers a missing
// controller too, so past that check they can use controller_ directly. HasParameter asks without
// logging.
int AnimatorRuntime::Param(std::string_view name) const {
  if (controller_) {
    const auto& ps = controller_->parameters;
    for (size_t i = 0; i < ps.size(); ++i)
      if (ps[i].name == name) return int(i);
  }
  LogOnce("param:" + std::string(name), "Parameter " + Quoted(name) + " does not exist.");
  return -1;
}

void AnimatorRuntime::Mismatch(int index, std::string_view wanted) const {
  const AnimatorParameter& p = controller_->parameters[size_t(index)];
  const std::string_view kind = ToString(p.kind);
  LogOnce("kind:" + p.name, "Parameter " + Quoted(p.name) + " is " +
                                (kind == "int" ? "an " : "a ") + std::string(kind) + ", not " +
                                std::string(wanted) + ".");
}

bool AnimatorRuntime::HasParameter(std::string_view name) const {
  return controller_ && controller_->FindParameter(name) >= 0;
}

namespace {
// Bools and triggers share the field b, so the setters of one work on the other. Only the Trigger
// kind is cleared when a transition uses it: a Bool raised by SetTrigger stays true.
bool IsFlag(AnimatorParamKind k) {
  return k == AnimatorParamKind::Bool || k == AnimatorParamKind::Trigger;
}
}  // namespace

void AnimatorRuntime::SetBool(std::string_view name, bool value) {
  const int i = Param(name);
  if (i < 0) return;
  if (!IsFlag(controller_->parameters[size_t(i)].kind)) return Mismatch(i, "a bool");
  params_[size_t(i)].b = value;
}

bool AnimatorRuntime::GetBool(std::string_view name) const {
  const int i = Param(name);
  if (i < 0) return false;
  if (!IsFlag(controller_->parameters[size_t(i)].kind)) {
    Mismatch(i, "a bool");
    return false;
  }
  return params_[size_t(i)].b;
}

void AnimatorRuntime::SetFloat(std::string_view name, float value) {
  const int i = Param(name);
  if (i < 0) return;
  if (controller_->parameters[size_t(i)].kind != AnimatorParamKind::Float)
    return Mismatch(i, "a float");
  params_[size_t(i)].f = value;
}

float AnimatorRuntime::GetFloat(std::string_view name) const {
  const int i = Param(name);
  if (i < 0) return 0.0f;
  if (controller_->parameters[size_t(i)].kind != AnimatorParamKind::Float) {
    Mismatch(i, "a float");
    return 0.0f;
  }
  return params_[size_t(i)].f;
}

void AnimatorRuntime::SetInteger(std::string_view name, int value) {
  const int i = Param(name);
  if (i < 0) return;
  if (controller_->parameters[size_t(i)].kind != AnimatorParamKind::Int)
    return Mismatch(i, "an int");
  params_[size_t(i)].i = value;
}

int AnimatorRuntime::GetInteger(std::string_view name) const {
  const int i = Param(name);
  if (i < 0) return 0;
  if (controller_->parameters[size_t(i)].kind != AnimatorParamKind::Int) {
    Mismatch(i, "an int");
    return 0;
  }
  return params_[size_t(i)].i;
}

void AnimatorRuntime::SetTrigger(std::string_view name) {
  const int i = Param(name);
  if (i < 0) return;
  if (!IsFlag(controller_->parameters[size_t(i)].kind)) return Mismatch(i, "a trigger");
  params_[size_t(i)].b = true;
}

void AnimatorRuntime::ResetTrigger(std::string_view name) {
  const int i = Param(name);
  if (i < 0) return;
  if (!IsFlag(controller_->parameters[size_t(i)].kind)) return Mismatch(i, "a trigger");
  params_[size_t(i)].b = false;
}

const AnimatorLayer* AnimatorRuntime::LayerAsset(int layer) const {
  if (!controller_ || layer < 0 || layer >= int(layers_.size())) return nullptr;
  return &controller_->layers[size_t(layer)];
}

bool AnimatorRuntime::ValidLayer(int layer) const {
  if (LayerAsset(layer)) return true;
  LogOnce("layer:" + std::to_string(layer),
          "Animator " + Quoted(Name()) + ": layer " + std::to_string(layer) + " does not exist.");
  return false;
}

// Only queues the state; UpdateLayer makes the switch. A second Play before then replaces the
// first, and true means queued, not yet playing.
bool AnimatorRuntime::Play(std::string_view state, int layer, float normalized_time) {
  if (!ValidLayer(layer)) return false;
  const int index = controller_->FindState(layer, state);
  if (index < 0) {
    LogOnce("state:" + std::to_string(layer) + ":" + std::string(state),
            "Animator " + Quoted(Name()) + ": state " + Quoted(state) +
                " does not exist in layer " + std::to_string(layer) + ".");
    return false;
  }
  LayerRun& run = layers_[size_t(layer)];
  run.pending_play = index;
  run.pending_time = normalized_time > 0.0f ? normalized_time : 0.0f;  // NaN fails the test too
  return true;
}

void AnimatorRuntime::Reset() {
  if (updating_) {
    // A hook may call this while UpdateLayer is still working on its LayerRun, and a reset there
    // would swap the state under it.
    reset_pending_ = true;
    return;
  }
  DoReset();
}

// Puts parameters and layers back to the controller's defaults and the speed to 1, without calling
// Exit hooks for the states that were running. The callback, the hook objects and the logged keys
// are kept.
void AnimatorRuntime::DoReset() {
  if (!controller_) return;
  const AnimatorController& c = *controller_;
  for (size_t i = 0; i < c.parameters.size(); ++i) {
    const AnimatorParameter& p = c.parameters[i];
    params_[i] = ParamValue{p.default_bool, p.default_float, p.default_int};
  }
  for (size_t li = 0; li < c.layers.size(); ++li) {
    LayerRun& run = layers_[li];
    run = LayerRun{};
    run.current.state = c.layers[li].default_state;
    run.weight = c.layers[li].weight;
  }
  speed_ = 1.0f;
}

void AnimatorRuntime::SetSpeed(float speed) {
  // The test is false for NaN, so NaN gives 0 as negative values do. At 0, Update still runs hooks
  // and can take transitions, but clips and running crossfades stand still.
  speed_ = speed > 0.0f ? speed : 0.0f;
}

int AnimatorRuntime::LayerIndex(std::string_view name) const {
  return controller_ ? controller_->FindLayer(name) : -1;
}

float AnimatorRuntime::LayerWeight(int layer) const {
  return ValidLayer(layer) ? layers_[size_t(layer)].weight : 0.0f;
}

void AnimatorRuntime::SetLayerWeight(int layer, float weight) {
  if (!ValidLayer(layer)) return;
  layers_[size_t(layer)].weight = std::clamp(weight > 0.0f ? weight : 0.0f, 0.0f, 1.0f);
}

void AnimatorRuntime::SetEventCallback(EventCallback callback) {
  if (updating_) {
    // The callback being replaced may be the one running right now.
    pending_callback_ = std::move(callback);
    callback_pending_ = true;
    return;
  }
  callback_ = std::move(callback);
}

void AnimatorRuntime::SetUser(void* user) {
  user_ = user;
  for (auto& hook : hooks_) hook->SetUser(user);
}

// The rate of the state alone; the runtime's own speed_ is already in the step. A state speed of
// 1.5 with a parameter of 2 gives 3, and a negative product gives 0, so clips never run backwards.
double AnimatorRuntime::StateRate(const AnimatorState& state) const {
  double rate = state.speed;
  if (state.speed_param >= 0) rate *= params_[size_t(state.speed_param)].f;
  return rate > 0.0 ? rate : 0.0;  // negative and NaN
}

StateInfo AnimatorRuntime::Info(int layer, const Slot& slot) const {
  StateInfo info;
  const AnimatorLayer* asset = LayerAsset(layer);
  if (!asset || slot.state < 0) return info;
  const AnimatorState& s = asset->states[size_t(slot.state)];
  info.name = s.name;
  info.hash = s.hash;
  info.index = slot.state;
  // Not wrapped: a looping state of length 2 at time 5 reads 2.5, two full loops and half of the
  // third.
  info.normalized_time = float(slot.time / s.length);
  info.length = s.length;
  info.speed = float(StateRate(s));
  info.loop = s.loop;
  return info;
}

// During a crossfade the current state is still the one being left; the destination shows up in
// NextStateInfo until CompleteCrossfade swaps them.
std::string_view AnimatorRuntime::CurrentStateName(int layer) const {
  return ValidLayer(layer) ? Info(layer, layers_[size_t(layer)].current).name : std::string_view();
}

uint32_t AnimatorRuntime::CurrentStateHash(int layer) const {
  return ValidLayer(layer) ? Info(layer, layers_[size_t(layer)].current).hash : 0u;
}

float AnimatorRuntime::NormalizedTime(int layer) const {
  return ValidLayer(layer) ? Info(layer, layers_[size_t(layer)].current).normalized_time : 0.0f;
}

bool AnimatorRuntime::IsInTransition(int layer) const {
  return ValidLayer(layer) && layers_[size_t(layer)].next.state >= 0;
}

bool AnimatorRuntime::IsInState(std::string_view name, int layer) const {
  return ValidLayer(layer) && Info(layer, layers_[size_t(layer)].current).name == name;
}

StateInfo AnimatorRuntime::CurrentStateInfo(int layer) const {
  return ValidLayer(layer) ? Info(layer, layers_[size_t(layer)].current) : StateInfo{};
}

StateInfo AnimatorRuntime::NextStateInfo(int layer) const {
  return ValidLayer(layer) ? Info(layer, layers_[size_t(layer)].next) : StateInfo{};
}

AnimatorPose AnimatorRuntime::Pose(int layer) const {
  AnimatorPose pose;
  pose.enabled = enabled_;
  if (!ValidLayer(layer)) return pose;
  const LayerRun& run = layers_[size_t(layer)];
  const AnimatorLayer& asset = controller_->layers[size_t(layer)];
  auto clip_time = [&](const Slot& slot) {
    const AnimatorState& s = asset.states[size_t(slot.state)];
    // Unlike normalized_time this stays inside the clip: at time 2.5 of a 1 s clip, a looping
    // state gives 0.5 and a non-looping one holds 1.0.
    return float(s.loop ? std::fmod(slot.time, double(s.length))
                        : std::min(slot.time, double(s.length)));
  };
  const AnimatorState& cur = asset.states[size_t(run.current.state)];
  pose.state = cur.name;
  pose.normalized_time = float(run.current.time / cur.length);
  pose.speed = float(StateRate(cur) * speed_);
  pose.clip_time = clip_time(run.current);
  pose.weight = run.weight;
  if (run.next.state >= 0) {
    pose.next_state = asset.states[size_t(run.next.state)].name;
    pose.next_clip_time = clip_time(run.next);
    // Avoids dividing by a zero duration; a hook that reads Pose while such a crossfade is being
    // entered gets a full blend.
    pose.blend = run.blend_duration > 0.0f
                     ? std::clamp(run.blend_elapsed / run.blend_duration, 0.0f, 1.0f)
                     : 1.0f;
  }
  return pose;
}

void AnimatorRuntime::Update(float dt) {
  if (!enabled_ || !controller_) return;
  if (updating_) {
    LogOnce("reentrant", "Animator " + Quoted(Name()) +
                             ": Update called from inside its own hook or event; ignored.");
    return;
  }
  if (!(dt > 0.0f)) dt = 0.0f;  // negative and NaN
  // Read once: a hook that changes the playback speed (MotionSpeedSMB) affects the next step.
  const float step = dt * speed_;
  updating_ = true;
  for (int layer = 0; layer < int(layers_.size()); ++layer) UpdateLayer(layer, step);
  updating_ = false;
  if (callback_pending_) {
    callback_ = std::move(pending_callback_);
    pending_callback_ = nullptr;
    callback_pending_ = false;
  }
  if (reset_pending_) {
    reset_pending_ = false;
    DoReset();
  }
}

void AnimatorRuntime::UpdateLayer(int layer, float step) {
  LayerRun& run = layers_[size_t(layer)];
  const AnimatorLayer& asset = controller_->layers[size_t(layer)];
  bool changed = false;

  if (run.pending_play >= 0) {
    // Copied before the slots are overwritten, since the Exit hooks are given the old state and
    // time. A state still marked needs_enter never got Enter, so it gets no Exit either.
    const Slot old_current = run.current;
    const Slot old_next = run.next;
    const bool was_entered = !run.needs_enter;
    const AnimatorState& target = asset.states[size_t(run.pending_play)];
    // Normalized time becomes seconds here: 0.5 in a state of length 2 starts at 1.0.
    run.current = Slot{run.pending_play, double(run.pending_time) * target.length};
    run.next = Slot{};
    run.blend_elapsed = run.blend_duration = 0.0f;
    run.eval_prev_nt = run.pending_time;
    run.needs_enter = false;
    run.pending_play = -1;  // cleared before hooks run, so they may Play again
    if (was_entered) {
      CallHooks(HookCall::Exit, layer, old_current);
      if (old_next.state >= 0) CallHooks(HookCall::Exit, layer, old_next);
    }
    CallHooks(HookCall::Enter, layer, run.current);
    FireEntryEvents(layer, run.current);
    changed = true;
  } else if (run.needs_enter) {
    run.needs_enter = false;
    run.eval_prev_nt = run.current.time / asset.states[size_t(run.current.state)].length;
    CallHooks(HookCall::Enter, layer, run.current);
    FireEntryEvents(layer, run.current);
  }

  Advance(layer, run.current, step);
  if (run.next.state >= 0) Advance(layer, run.next, step);

  CallHooks(HookCall::Update, layer, run.current);
  if (run.next.state >= 0) CallHooks(HookCall::Update, layer, run.next);

  // No transition is looked for while blending, so only Play or Reset cuts a crossfade short.
  if (run.next.state >= 0) {
    // Counts the step without the state rates, so a state's speed does not change the blend
    // length. With a duration of 0.25 and steps of 0.1 it reads 0.1, 0.2, 0.3 and ends in the
    // third Update after the one that chose the transition.
    run.blend_elapsed += step;
    if (run.blend_elapsed >= run.blend_duration) CompleteCrossfade(layer);
    return;
  }
  // A state just started by Play is not left in the same Update, even if a transition from any
  // state already passes.
  if (changed) return;

  const AnimatorTransition* t = ChooseTransition(layer);
  if (!t) return;
  // Only triggers that the chosen transition tests with If are spent; others stay set. This comes
  // before the Enter hooks, so a trigger raised by such a hook is kept.
  for (const AnimatorCondition& c : t->conditions) {
    if (c.mode == AnimatorConditionMode::If &&
        controller_->parameters[size_t(c.param)].kind == AnimatorParamKind::Trigger)
      params_[size_t(c.param)].b = false;
  }
  run.next = Slot{t->to, 0.0};
  run.blend_elapsed = 0.0f;
  run.blend_duration = t->duration;
  CallHooks(HookCall::Enter, layer, run.next);
  FireEntryEvents(layer, run.next);
  // A hook of the destination may have asked for a Play; that still waits for the next Update,
  // but a zero-length crossfade ends here either way.
  if (run.next.state >= 0 && run.blend_duration <= 0.0f) CompleteCrossfade(layer);
}

// Here the old state's Exit hooks run after the new state's Enter hooks, the reverse of the order
// Play uses.
void AnimatorRuntime::CompleteCrossfade(int layer) {
  LayerRun& run = layers_[size_t(layer)];
  const Slot source = run.current;
  run.current = run.next;
  run.next = Slot{};
  run.blend_elapsed = run.blend_duration = 0.0f;
  const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(run.current.state)];
  // Exit points that a looping state passed in earlier loops of the blend do not count. If the
  // blend ends at 1.2 and the exit time is 0.5, the next chance is at 1.5.
  run.eval_prev_nt = run.current.time / s.length;
  CallHooks(HookCall::Exit, layer, source);
}

// The first match wins: transitions from any state in their listed order, then the state's own.
const AnimatorTransition* AnimatorRuntime::ChooseTransition(int layer) {
  LayerRun& run = layers_[size_t(layer)];
  const AnimatorLayer& asset = controller_->layers[size_t(layer)];
  const AnimatorState& from = asset.states[size_t(run.current.state)];
  const double nt = run.current.time / from.length;
  const double prev = run.eval_prev_nt;
  // Moved on at each evaluation, even when nothing passes, so an exit point that was jumped over
  // is offered only once.
  run.eval_prev_nt = nt;
  for (const AnimatorTransition& t : asset.any_state_transitions) {
    if (t.to == run.current.state && !t.can_transition_to_self) continue;
    if (Passes(t, from, nt, prev)) return &t;
  }
  for (const AnimatorTransition& t : from.transitions)
    if (Passes(t, from, nt, prev)) return &t;
  return nullptr;
}

bool AnimatorRuntime::Passes(const AnimatorTransition& t, const AnimatorState& from, double nt,
                             double prev_nt) const {
  if (t.has_exit_time) {
    const double e = t.exit_time;
    bool reached;
    // With exit time 0.75 and a step from 0.7 to 1.1, the fraction 0.1 is too small, but last
    // loop's point 0.75 lies beyond 0.7, so it counts. From 0.8 to 1.1 it does not: that point had
    // its turn at 0.8.
    if (from.loop && e < 1.0) {
      const double loop_start = std::floor(nt);
      // Inside this loop's window, or the step jumped over last loop's exit point.
      const double last_point = loop_start - 1.0 + e;
      reached = nt - loop_start >= e || (last_point >= 0.0 && last_point > prev_nt);
    } else {
      // Total time, not wrapped: an exit time of 2.5 on a looping state means two and a half
      // loops, and it stays reached from then on.
      reached = nt >= e;
    }
    if (!reached) return false;
  }
  // All conditions have to hold; a transition with neither conditions nor an exit time passes at
  // once.
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[size_t(c.param)];
    const AnimatorParamKind kind = controller_->parameters[size_t(c.param)].kind;
    const float value = kind == AnimatorParamKind::Int ? float(v.i) : v.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        ok = value > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = value < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = v.i == int(c.threshold);
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v.i != int(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void AnimatorRuntime::Advance(int layer, Slot& slot, float step) {
  const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(slot.state)];
  double advance = double(step) * StateRate(s);
  if (!(advance > 0.0)) return;
  advance = std::min(advance, kMaxAdvanceSeconds);
  const double t0 = slot.time;
  // Stored before the events fire, so a callback that asks for the time sees the end of the step.
  slot.time = t0 + advance;
  FireEvents(layer, s, t0, slot.time);
}

// Covers the times after t0 up to and including t1. Leaving out t0 keeps an event on the border of
// two steps from firing twice; one at the very start of a state is left to FireEntryEvents.
void AnimatorRuntime::FireEvents(int layer, const AnimatorState& s, double t0, double t1) {
  if (s.events.empty() || !callback_) return;
  const double len = s.length;
  if (!s.loop) {
    if (t0 >= len) return;
    const double hi = std::min(t1, len);
    for (const AnimatorEventDesc& e : s.events)
      if (e.time > t0 && e.time <= hi) Emit(layer, s, e);
    return;
  }
  // At most one loop's worth per step: a long hitch fires each event once.
  if (t1 - t0 > len) t0 = t1 - len;
  // The window spans at most two loops; one loop of margin on each side absorbs rounding in the
  // division, and the interval test below decides.
  const double first = std::floor(t0 / len) - 1.0;
  // With length 1, an event at 0.25 and a step from 0.9 to 1.3, the bases are -1, 0, 1 and 2, and
  // only 1.25 falls inside.
  for (int k = 0; k < 4; ++k) {
    const double base = (first + k) * len;
    for (const AnimatorEventDesc& e : s.events) {
      const double at = base + e.time;
      if (at > t0 && at <= t1) Emit(layer, s, e);
    }
  }
}

void AnimatorRuntime::FireEntryEvents(int layer, const Slot& slot) {
  const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(slot.state)];
  if (s.events.empty() || !callback_) return;
  double at = slot.time;
  if (s.loop)
    at = std::fmod(at, double(s.length));
  else if (at > s.length)
    return;
  // Exact equality fits the open lower end in FireEvents: an event precisely at the starting time
  // fires here, and the following Advance only looks past it.
  for (const AnimatorEventDesc& e : s.events)
    if (double(e.time) == at) Emit(layer, s, e);
}

// The layer's weight is not looked at, so a layer at weight 0 still sends its events.
void AnimatorRuntime::Emit(int layer, const AnimatorState& s, const AnimatorEventDesc& e) {
  if (!callback_) return;
  AnimationEvent ev;
  ev.message = e.message;
  ev.string_arg = e.string_arg;
  ev.float_arg = e.float_arg;
  ev.int_arg = e.int_arg;
  ev.state = s.name;
  ev.layer = layer;
  ev.time = e.time;
  callback_(ev);
}

void AnimatorRuntime::CallHooks(HookCall call, int layer, const Slot& slot) {
  const HookRange range = state_hooks_[size_t(layer_base_[size_t(layer)] + slot.state)];
  if (range.count == 0) return;
  // Taken once, so the hooks of a state all get the same values even when an earlier one changes a
  // parameter that drives the speed.
  const StateInfo info = Info(layer, slot);
  for (uint32_t i = range.begin; i < range.begin + range.count; ++i) {
    StateHook& hook = *hooks_[i];
    switch (call) {
      case HookCall::Enter:
        hook.OnStateEnter(*this, info, layer);
        break;
      case HookCall::Update:
        hook.OnStateUpdate(*this, info, layer);
        break;
      case HookCall::Exit:
        hook.OnStateExit(*this, info, layer);
        break;
    }
  }
}

}  // namespace wk
