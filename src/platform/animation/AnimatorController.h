#pragma once
// Animation controller assets: the parameters, layers, states and transitions of one animated
// thing, loaded once from JSON and shared read-only by every runtime that plays it
// (platform/animation/Animator.h). The asset never changes after loading; runtimes keep their own
// parameter values and state.
//
// File format (content/animation/*.json). Keys not listed here are refused, so a misspelt key
// ("lenght") is an error and not a silent default.
//
// {
//   "unscaled_time": false,            optional: the owner should advance it with unscaled time
//                                      (screens shown while the game is paused)
//   "parameters": [                    optional
//     { "name": "Speed",  "kind": "float",   "default": 1.0 },
//     { "name": "Moving", "kind": "bool",    "default": false },
//     { "name": "Count",  "kind": "int",     "default": 0 },
//     { "name": "Attack", "kind": "trigger" }
//   ],
//   "layers": [                        at least one; layer 0 is the base layer
//     {
//       "name": "Base",
//       "weight": 1.0,                 optional, in [0, 1]; only the renderer reads it
//       "default_state": "Idle",       optional; the first state when absent
//       "any_state_transitions": [ TRANSITION... ],   optional; may carry
//                                      "can_transition_to_self" (default false)
//       "states": [
//         {
//           "name": "Walk",
//           "length": 1.2,             clip length in seconds, above 0
//           "loop": true,              optional, default false
//           "speed": 1.0,              optional, default 1, not negative
//           "speed_param": "Speed",    optional float parameter that multiplies "speed"
//           "hooks": ["MotionSpeedSMB"],   optional state hook names (StateHooks.h)
//           "events": [                optional; time in seconds of the clip, in [0, length]
//             { "time": 0.4, "message": "Method1", "string": "", "float": 0, "int": 0 }
//           ],
//           "transitions": [ TRANSITION... ]        optional
//         }
//       ]
//     }
//   ]
// }
//
// TRANSITION:
//   { "to": "Run",
//     "conditions": [ { "param": "Speed", "mode": "greater", "threshold": 1.5 } ],
//     "has_exit_time": false, "exit_time": 0.9, "duration": 0.25 }
//   Modes: "if" / "ifnot" for bool and trigger parameters (no threshold); "greater" / "less" for
//   float and int; "equals" / "notequal" for int only, with a whole-number threshold. All
//   conditions of one transition must hold. "exit_time" is a normalised time and may only be
//   given with "has_exit_time": true (default 1). "duration" is the crossfade in seconds
//   (default 0). A transition needs at least one condition or an exit time; without either it
//   would fire on every frame.
//
// Loading never throws and never crashes: a bad file gives one error text naming the file and
// the JSON path, e.g. `animal.json: layers[0].states[3].transitions[1]: unknown state "Rn"`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"

namespace wk {

// FNV-1a of a state name, so the game can compare states without strings.
constexpr uint32_t AnimatorStateHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

enum class AnimatorParamKind { Bool, Float, Int, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

std::string_view ToString(AnimatorParamKind kind);

struct AnimatorParameter {
  std::string name;
  AnimatorParamKind kind = AnimatorParamKind::Bool;
  // Only the member matching `kind` is meaningful; triggers use default_bool.
  bool default_bool = false;
  float default_float = 0.0f;
  int default_int = 0;
};

struct AnimatorCondition {
  int param = -1;  // index into AnimatorController::parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
};

struct AnimatorTransition {
  int to = -1;  // state index within the same layer
  std::vector<AnimatorCondition> conditions;
  bool has_exit_time = false;
  float exit_time = 1.0f;               // normalised
  float duration = 0.0f;                // seconds of crossfade
  bool can_transition_to_self = false;  // any-state transitions only
};

struct AnimatorEventDesc {
  float time = 0.0f;  // seconds into the clip
  std::string message;
  std::string string_arg;
  float float_arg = 0.0f;
  int int_arg = 0;
};

struct AnimatorState {
  std::string name;
  uint32_t hash = 0;
  float length = 1.0f;  // seconds, above 0
  bool loop = false;
  float speed = 1.0f;
  int speed_param = -1;  // float parameter index, or -1
  std::vector<std::string> hooks;
  std::vector<AnimatorEventDesc> events;  // sorted by time; equal times keep file order
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1.0f;
  int default_state = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> any_state_transitions;
};

class AnimatorController {
 public:
  std::string name;  // file name, for log lines
  bool unscaled_time = false;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  // -1 when absent. Neither logs: callers decide what a missing name means.
  int FindParameter(std::string_view param_name) const;
  int FindLayer(std::string_view layer_name) const;
  int FindState(int layer, std::string_view state_name) const;
  int StateCount() const;  // over all layers
};

// The controller, or the error naming the file and what is wrong in it.
using ControllerLoadResult = Result<std::shared_ptr<const AnimatorController>>;

// `name` is what error texts and log lines call the asset (usually its file name).
ControllerLoadResult LoadControllerJson(std::string_view text, std::string_view name);
// Reads a file; errors name the file by its last path component, except "cannot read the file",
// which gives the path as passed.
ControllerLoadResult LoadControllerFile(const std::string& path);

}  // namespace wk
