/*
 * Builds an AnimatorController from JSON text and looks up its parameters, layers and states by
 * name. LoadControllerFile reads the bytes and passes them to LoadControllerJson, which checks the
 * nesting, parses the text and runs a Loader over the tree. The Loader fills the controller from
 * the top down, parameters before layers, because speed parameters and conditions are stored as
 * indices found through FindParameter. The first broken rule throws, so the caller gets either a
 * complete controller or one error text, never a half-filled asset.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/JsonShape.h"

namespace wk {

std::string_view ToString(AnimatorParamKind kind) {
  switch (kind) {
    case AnimatorParamKind::Bool:
      return "bool";
    case AnimatorParamKind::Float:
      return "float";
    case AnimatorParamKind::Int:
      return "int";
    case AnimatorParamKind::Trigger:
      return "trigger";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new kind is not handled.
  return "?";
}

// Returns the position in `parameters`, which is also what conditions and speed_param store, so
// reordering that vector would break them. The loader uses -1 both to prove a new name is unused
// and to detect an unknown reference.
int AnimatorController::FindParameter(std::string_view param_name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == param_name) return int(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layer_name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layer_name) return int(i);
  return -1;
}

int AnimatorController::FindState(int layer, std::string_view state_name) const {
  // The range check lets a caller pass the -1 of a failed FindLayer straight in and get -1 back.
  if (layer < 0 || layer >= int(layers.size())) return -1;
  const auto& states = layers[size_t(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state_name) return int(i);
  return -1;
}

int AnimatorController::StateCount() const {
  int n = 0;
  for (const auto& l : layers) n += int(l.states.size());
  return n;
}

namespace {

using nlohmann::json;

// Thrown inside the loader only; LoadControllerJson turns it into the result's error text.
struct LoadError {
  // Already starts with the JSON path when there is one; the asset name is put in front where it
  // is caught.
  std::string text;
};

// Names from the file, quoted in errors; cut so one huge name cannot flood the log.
std::string Quote(std::string_view s) {
  return "\"" + CutForMessage(s) + "\"";
}

// Walks one parsed document and appends to the controller it refers to. It never clears that
// controller, so it must be given an empty one, and the controller must outlive the loader.
class Loader {
 public:
  explicit Loader(AnimatorController& out) : out_(out) {}

  void Root(const json& root) {
    if (!root.is_object()) Fail("", "the file must hold a JSON object");
    Keys(root, "", {"unscaled_time", "parameters", "layers"});
    out_.unscaled_time = Bool(root, "", "unscaled_time", false);
    if (root.contains("parameters")) {
      const json& params = Array(root, "", "parameters");
      for (size_t i = 0; i < params.size(); ++i) Parameter(params[i], Index("parameters", i));
    }
    if (!root.contains("layers")) Fail("", "missing \"layers\"");
    const json& layers = Array(root, "", "layers");
    // With this check and the one on "states", a loaded controller has a layer 0 and every layer
    // has a state 0, so the default index 0 is valid.
    if (layers.empty()) Fail("layers", "must hold at least one layer");
    for (size_t i = 0; i < layers.size(); ++i) Layer(layers[i], Index("layers", i));
  }

 private:
  // An empty path means the root object, and the message then stands alone. Since this never
  // returns, callers need no return or else after it.
  [[noreturn]] static void Fail(const std::string& path, std::string_view message) {
    throw LoadError{path.empty() ? std::string(message) : path + ": " + std::string(message)};
  }

  // Paths are built from these two helpers: Index(Member("layers[0]", "states"), 3) gives
  // "layers[0].states[3]".
  static std::string Index(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }
  static std::string Member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

  static void Object(const json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, "must be an object");
  }

  // The value must already be known to be an object, because key() throws the library's own
  // exception on array elements. Callers run Object first, or an equal check of their own.
  static void Keys(const json& j, const std::string& path,
                   std::initializer_list<std::string_view> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        Fail(path, "unknown key " + Quote(it.key()));
    }
  }

  static const json& Array(const json& j, const std::string& path, std::string_view key) {
    // at() throws a json exception when the key is absent, so callers test contains() first. The
    // returned reference points into the parsed tree and is valid only as long as that is.
    const json& a = j.at(std::string(key));
    if (!a.is_array()) Fail(Member(path, key), "must be an array");
    return a;
  }

  static bool Bool(const json& j, const std::string& path, std::string_view key, bool fallback) {
    auto it = j.find(std::string(key));
    // Only an absent key takes the fallback. An explicit null is present with the wrong type and
    // fails in the next check; Number, Integer and String work the same way.
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) Fail(Member(path, key), "must be true or false");
    return it->get<bool>();
  }

  static float Number(const json& j, const std::string& path, std::string_view key,
                      float fallback) {
    auto it = j.find(std::string(key));
    if (it == j.end()) return fallback;
    if (!it->is_number()) Fail(Member(path, key), "must be a number");
    const double v = it->get<double>();
    // The range is tested on the double, before narrowing, because converting a value beyond the
    // float range is undefined. For example, 1e39 is refused, as the largest float is about
    // 3.4e38.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
      Fail(Member(path, key), "is out of range");
    return float(v);
  }

  static int Integer(const json& j, const std::string& path, std::string_view key, int fallback) {
    auto it = j.find(std::string(key));
    if (it == j.end()) return fallback;
    // The test is on how the number was written: 3 passes, while 3.0 is parsed as floating point
    // and refused. Number takes both.
    if (!it->is_number_integer()) Fail(Member(path, key), "must be a whole number");
    const auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Fail(Member(path, key), "is out of range");
    return int(v);
  }

  // With `required` false and `non_empty` true, an empty result can only mean that the key is
  // absent, since a present "" fails. Optional references such as "default_state" and
  // "speed_param" rely on this.
  static std::string String(const json& j, const std::string& path, std::string_view key,
                            bool required, bool non_empty) {
    auto it = j.find(std::string(key));
    if (it == j.end()) {
      if (required) Fail(path, "missing " + Quote(key));
      return {};
    }
    if (!it->is_string()) Fail(Member(path, key), "must be a string");
    std::string s = it->get<std::string>();
    if (non_empty && s.empty()) Fail(Member(path, key), "must not be empty");
    return s;
  }

  void Parameter(const json& j, const std::string& path) {
    Object(j, path);
    Keys(j, path, {"name", "kind", "default"});
    AnimatorParameter p;
    p.name = String(j, path, "name", true, true);
    // Parameters are appended only once complete, so this sees the earlier ones and the error
    // names the second use.
    if (out_.FindParameter(p.name) >= 0) Fail(path, "parameter " + Quote(p.name) + " is repeated");
    const std::string kind = String(j, path, "kind", true, true);
    // The kind decides which type "default" must have, so it is read first: "default": 1 is fine
    // for an int or float but fails for a bool.
    if (kind == "bool") {
      p.kind = AnimatorParamKind::Bool;
      p.default_bool = Bool(j, path, "default", false);
    } else if (kind == "trigger") {
      p.kind = AnimatorParamKind::Trigger;
      p.default_bool = Bool(j, path, "default", false);
    } else if (kind == "float") {
      p.kind = AnimatorParamKind::Float;
      p.default_float = Number(j, path, "default", 0.0f);
    } else if (kind == "int") {
      p.kind = AnimatorParamKind::Int;
      p.default_int = Integer(j, path, "default", 0);
    } else {
      Fail(Member(path, "kind"), "unknown kind " + Quote(kind) + " (bool, float, int or trigger)");
    }
    out_.parameters.push_back(std::move(p));
  }

  void Layer(const json& j, const std::string& path) {
    Object(j, path);
    Keys(j, path, {"name", "weight", "default_state", "states", "any_state_transitions"});
    AnimatorLayer layer;
    layer.name = String(j, path, "name", true, true);
    // `layer` is a local that joins the controller only at the end, so a layer is never compared
    // with itself.
    if (out_.FindLayer(layer.name) >= 0) Fail(path, "layer " + Quote(layer.name) + " is repeated");
    layer.weight = Number(j, path, "weight", 1.0f);
    if (layer.weight < 0.0f || layer.weight > 1.0f)
      Fail(Member(path, "weight"), "must be in [0, 1]");
    if (!j.contains("states")) Fail(path, "missing \"states\"");
    const json& states = Array(j, path, "states");
    if (states.empty()) Fail(Member(path, "states"), "must hold at least one state");

    // Names first: transitions may point at states listed after them.
    for (size_t i = 0; i < states.size(); ++i) {
      const std::string spath = Index(Member(path, "states"), i);
      Object(states[i], spath);
      // This pass sets just the name and hash; the other fields keep their defaults until State
      // fills them.
      AnimatorState s;
      s.name = String(states[i], spath, "name", true, true);
      for (const auto& other : layer.states)
        if (other.name == s.name) Fail(spath, "state " + Quote(s.name) + " is repeated");
      s.hash = AnimatorStateHash(s.name);
      layer.states.push_back(std::move(s));
    }
    // The first pass pushed exactly one entry per JSON element in the same order, so index i
    // matches on both sides. State must not add to layer.states, because it works on a reference
    // into that vector.
    for (size_t i = 0; i < states.size(); ++i)
      State(states[i], Index(Member(path, "states"), i), layer, layer.states[i]);

    const std::string def = String(j, path, "default_state", false, true);
    if (!def.empty()) {
      // -1 marks "not found" during the search. When the key is absent this block is skipped and
      // default_state stays 0, the first state.
      layer.default_state = -1;
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == def) layer.default_state = int(i);
      if (layer.default_state < 0)
        Fail(Member(path, "default_state"), "unknown state " + Quote(def));
    }

    if (j.contains("any_state_transitions")) {
      const json& any = Array(j, path, "any_state_transitions");
      for (size_t i = 0; i < any.size(); ++i)
        layer.any_state_transitions.push_back(
            Transition(any[i], Index(Member(path, "any_state_transitions"), i), layer, true));
    }
    out_.layers.push_back(std::move(layer));
  }

  // Second pass over one state. There is no Object check because the first pass in Layer made it,
  // and every parameter and state name of the layer is known by now, so references can become
  // indices.
  void State(const json& j, const std::string& path, const AnimatorLayer& layer, AnimatorState& s) {
    Keys(j, path,
         {"name", "length", "loop", "speed", "speed_param", "hooks", "events", "transitions"});
    if (!j.contains("length")) Fail(path, "missing \"length\"");
    s.length = Number(j, path, "length", 1.0f);
    // Tested after narrowing to float, so a tiny value such as 1e-50, which becomes 0, is refused
    // too. A speed of 0, in contrast, is allowed.
    if (!(s.length > 0.0f)) Fail(Member(path, "length"), "must be above 0 seconds");
    s.loop = Bool(j, path, "loop", false);
    s.speed = Number(j, path, "speed", 1.0f);
    if (s.speed < 0.0f) Fail(Member(path, "speed"), "must not be negative");
    const std::string sp = String(j, path, "speed_param", false, true);
    if (!sp.empty()) {
      // Stays -1 when the key is absent. The kind check below indexes `parameters`, so it must
      // follow the test for -1.
      s.speed_param = out_.FindParameter(sp);
      if (s.speed_param < 0) Fail(Member(path, "speed_param"), "unknown parameter " + Quote(sp));
      if (out_.parameters[size_t(s.speed_param)].kind != AnimatorParamKind::Float)
        Fail(Member(path, "speed_param"), "parameter " + Quote(sp) + " is not a float");
    }
    if (j.contains("hooks")) {
      const json& hooks = Array(j, path, "hooks");
      for (size_t i = 0; i < hooks.size(); ++i) {
        const std::string hpath = Index(Member(path, "hooks"), i);
        // The order matters: get<std::string>() throws on any other type, so it may run only after
        // is_string() has held. Names are not compared with registered hooks here, so an unknown
        // one still loads.
        if (!hooks[i].is_string() || hooks[i].get<std::string>().empty())
          Fail(hpath, "must be a hook name");
        s.hooks.push_back(hooks[i].get<std::string>());
      }
    }
    if (j.contains("events")) {
      // Events are checked against s.length, so the length has to be read before this block.
      const json& events = Array(j, path, "events");
      for (size_t i = 0; i < events.size(); ++i)
        s.events.push_back(Event(events[i], Index(Member(path, "events"), i), s.length));
      // Sorting comes after parsing, so error paths still use the file's indices. Times 0.4, 0.1,
      // 0.4 become 0.1, 0.4, 0.4, with the two at 0.4 in file order.
      std::stable_sort(
          s.events.begin(), s.events.end(),
          [](const AnimatorEventDesc& a, const AnimatorEventDesc& b) { return a.time < b.time; });
    }
    if (j.contains("transitions")) {
      const json& ts = Array(j, path, "transitions");
      for (size_t i = 0; i < ts.size(); ++i)
        s.transitions.push_back(
            Transition(ts[i], Index(Member(path, "transitions"), i), layer, false));
    }
  }

  AnimatorEventDesc Event(const json& j, const std::string& path, float length) {
    Object(j, path);
    Keys(j, path, {"time", "message", "string", "float", "int"});
    AnimatorEventDesc e;
    if (!j.contains("time")) Fail(path, "missing \"time\"");
    e.time = Number(j, path, "time", 0.0f);
    // Both ends are included: an event at 1.2 in a clip of length 1.2 passes, as both values were
    // narrowed to float in the same way.
    if (e.time < 0.0f || e.time > length)
      Fail(Member(path, "time"), "must lie within the clip (0 to " + FormatSeconds(length) + " s)");
    e.message = String(j, path, "message", true, true);
    e.string_arg = String(j, path, "string", false, false);
    e.float_arg = Number(j, path, "float", 0.0f);
    e.int_arg = Integer(j, path, "int", 0);
    return e;
  }

  // Reads a transition of a state or of the any-state list. All names in layer.states must be set
  // before the call, or a valid target would be reported as unknown.
  AnimatorTransition Transition(const json& j, const std::string& path, const AnimatorLayer& layer,
                                bool any_state) {
    Object(j, path);
    // On an ordinary transition "can_transition_to_self" is refused as an unknown key, so the
    // later read of it yields false there.
    if (any_state)
      Keys(
          j, path,
          {"to", "conditions", "has_exit_time", "exit_time", "duration", "can_transition_to_self"});
    else
      Keys(j, path, {"to", "conditions", "has_exit_time", "exit_time", "duration"});
    AnimatorTransition t;
    const std::string to = String(j, path, "to", true, true);
    // State names are unique within a layer, so at most one index matches and no break is needed.
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == to) t.to = int(i);
    if (t.to < 0) Fail(path, "unknown state " + Quote(to));
    t.has_exit_time = Bool(j, path, "has_exit_time", false);
    if (j.contains("exit_time") && !t.has_exit_time)
      Fail(Member(path, "exit_time"), "is set but \"has_exit_time\" is false");
    t.exit_time = Number(j, path, "exit_time", 1.0f);
    // There is no upper limit, so an exit time of 2.5 is accepted.
    if (t.exit_time < 0.0f) Fail(Member(path, "exit_time"), "must not be negative");
    t.duration = Number(j, path, "duration", 0.0f);
    if (t.duration < 0.0f) Fail(Member(path, "duration"), "must not be negative");
    t.can_transition_to_self = Bool(j, path, "can_transition_to_self", false);
    if (j.contains("conditions")) {
      const json& cs = Array(j, path, "conditions");
      for (size_t i = 0; i < cs.size(); ++i)
        t.conditions.push_back(Condition(cs[i], Index(Member(path, "conditions"), i)));
    }
    // An empty "conditions" array counts the same as a missing one.
    if (t.conditions.empty() && !t.has_exit_time)
      Fail(path, "needs a condition or an exit time (it would fire on every frame)");
    return t;
  }

  // Resolves the parameter first, because its kind decides which modes are allowed, and the mode
  // in turn decides whether a threshold is required or forbidden.
  AnimatorCondition Condition(const json& j, const std::string& path) {
    Object(j, path);
    Keys(j, path, {"param", "mode", "threshold"});
    AnimatorCondition c;
    const std::string name = String(j, path, "param", true, true);
    c.param = out_.FindParameter(name);
    if (c.param < 0) Fail(Member(path, "param"), "unknown parameter " + Quote(name));
    const AnimatorParamKind kind = out_.parameters[size_t(c.param)].kind;
    const std::string mode = String(j, path, "mode", true, true);
    static constexpr struct {
      std::string_view name;
      AnimatorConditionMode mode;
    } kModes[] = {
        {"if", AnimatorConditionMode::If},           {"ifnot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals},   {"notequal", AnimatorConditionMode::NotEqual}};
    // c.mode already defaults to If, so it cannot show whether the text matched; this flag does.
    // Matching is case-sensitive, so "If" is unknown.
    bool found = false;
    for (const auto& m : kModes)
      if (m.name == mode) {
        c.mode = m.mode;
        found = true;
      }
    if (!found)
      Fail(Member(path, "mode"),
           "unknown mode " + Quote(mode) + " (if, ifnot, greater, less, equals or notequal)");

    // The three flags sort modes and kinds into groups. For "equals" on a float parameter, flag
    // and flag_mode are both false, so the first two checks pass, then int_mode is true while the
    // kind is Float and the third refuses it.
    const bool flag = kind == AnimatorParamKind::Bool || kind == AnimatorParamKind::Trigger;
    const bool flag_mode =
        c.mode == AnimatorConditionMode::If || c.mode == AnimatorConditionMode::IfNot;
    const bool int_mode =
        c.mode == AnimatorConditionMode::Equals || c.mode == AnimatorConditionMode::NotEqual;
    const std::string kind_text = std::string(ToString(kind));
    if (flag_mode && !flag)
      Fail(Member(path, "mode"), "mode " + Quote(mode) + " needs a bool or trigger parameter; " +
                                     Quote(name) + " is " + Article(kind_text));
    if (!flag_mode && flag)
      Fail(Member(path, "mode"), "mode " + Quote(mode) + " needs a float or int parameter; " +
                                     Quote(name) + " is " + Article(kind_text));
    if (int_mode && kind != AnimatorParamKind::Int)
      Fail(Member(path, "mode"), "mode " + Quote(mode) + " needs an int parameter; " + Quote(name) +
                                     " is " + Article(kind_text));
    if (flag_mode) {
      if (j.contains("threshold"))
        Fail(Member(path, "threshold"), "is not used by mode " + Quote(mode));
    } else {
      if (!j.contains("threshold")) Fail(path, "missing \"threshold\"");
      c.threshold = Number(j, path, "threshold", 0.0f);
      // For "equals" and "notequal", 2.5 is refused because its floor is 2, while -3 passes.
      // "greater" and "less" skip this test, so 1.5 is allowed there even with an int parameter.
      if (int_mode && c.threshold != std::floor(c.threshold))
        Fail(Member(path, "threshold"), "must be a whole number for an int parameter");
    }
    return c;
  }

  static std::string Article(const std::string& kind) {
    return (kind == "int" ? "an " : "a ") + kind;
  }

  // Stream output drops trailing zeros, so 1.2 appears as "1.2" where std::to_string would give
  // "1.200000".
  static std::string FormatSeconds(float s) {
    std::ostringstream o;
    o << s;
    return o.str();
  }

  AnimatorController& out_;
};

}  // namespace

ControllerLoadResult LoadControllerJson(std::string_view text, std::string_view name) {
  const std::string prefix = std::string(name) + ": ";
  // The parser recurses per level: refuse deep nesting before it can overflow the stack.
  if (std::string shape = CheckJsonShape(text, JsonLimits{64, size_t(64) << 10}); !shape.empty()) {
    // Returned as a value, unlike Loader::Fail, which throws.
    return Fail(prefix + shape);
  }
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return Fail(prefix + "invalid JSON: " + e.what());
  }
  // Created non-const so the Loader can fill it. On an error return this is the only owner, so the
  // partial controller is destroyed.
  auto controller = std::make_shared<AnimatorController>();
  controller->name = std::string(name);
  try {
    Loader(*controller).Root(root);
  } catch (const LoadError& e) {
    return Fail(prefix + e.text);
  } catch (const json::exception& e) {
    // Only reachable through a loader bug; still a refusal, not a crash.
    return Fail(prefix + e.what());
  }
  // The result type points to a const controller, so those who share it cannot change it through
  // this pointer.
  return ControllerLoadResult(std::move(controller));
}

ControllerLoadResult LoadControllerFile(const std::string& path) {
  // Controllers are a few kilobytes; anything this big is not one.
  constexpr size_t kMaxBytes = size_t(4) << 20;
  // Keeps the last component only: "content/animation/animal.json" gives "animal.json".
  const std::string name = std::filesystem::path(path).filename().string();
  FileText file = ReadRegularFile(path, kMaxBytes, "an animation controller");
  // A file that cannot be opened is reported with the path as passed, with a placeholder for an
  // empty one; other problems keep the reader's own text.
  if (!file.ok)
    return Fail(file.problem == FileProblem::CannotOpen
                    ? (path.empty() ? std::string("(no path)") : path) + ": cannot read the file"
                    : file.error);
  return LoadControllerJson(file.text, name);
}

}  // namespace wk
