/*
 * Checks the loader that turns controller JSON into an AnimatorController, then the controllers in
 * the content folder. One complete document is read back field by field, and a table of faulty
 * ones must each be refused with an error that starts with the source name and, for faults inside
 * the document, gives the path to the offending element. LoadControllerJson takes text plus the
 * name to report, while LoadControllerFile reads from disk, and the tests cover both routes. The
 * content tests load real files, so they depend on the content root that Paths holds when they
 * run; nothing here sets it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateHooks.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace wk {
namespace {

// Sets nearly every field to something other than zero or false, so a field the loader skipped
// would show up as a wrong value. References between elements come back as indexes: default_state
// "Walk" becomes 1, speed_param "Speed" becomes 0 and the transition target "Idle" becomes 0. The
// second layer leaves default_state out to exercise the fallback.
TEST(AnimatorControllerLoad, ReadsEveryFieldOfTheFormat) {
  const auto r = LoadControllerJson(R"json({
    "unscaled_time": true,
    "parameters": [
      { "name": "Speed", "kind": "float", "default": 1.5 },
      { "name": "Moving", "kind": "bool", "default": true },
      { "name": "Count", "kind": "int", "default": -3 },
      { "name": "Go", "kind": "trigger" }
    ],
    "layers": [
      { "name": "Base", "default_state": "Walk",
        "any_state_transitions": [
          { "to": "Idle", "conditions": [ { "param": "Count", "mode": "equals", "threshold": 2 } ],
            "can_transition_to_self": true }
        ],
        "states": [
          { "name": "Idle", "length": 2 },
          { "name": "Walk", "length": 1.25, "loop": true, "speed": 0.5, "speed_param": "Speed",
            "hooks": [ "H1", "H2" ],
            "events": [ { "time": 0.9, "message": "Late" },
                        { "time": 0.1, "message": "Early", "string": "s", "float": 2.5, "int": 7 } ],
            "transitions": [
              { "to": "Idle", "conditions": [ { "param": "Go", "mode": "if" },
                                              { "param": "Speed", "mode": "less", "threshold": 0.5 } ],
                "has_exit_time": true, "exit_time": 0.8, "duration": 0.25 } ] } ] },
      { "name": "Top", "weight": 0.5, "states": [ { "name": "Ears", "length": 1 } ] }
    ]
  })json",
                                    "full.json");
  // Has to be an ASSERT: a failed load leaves no controller, and the dereference below needs one.
  ASSERT_TRUE(r.ok()) << r.error();
  // The first star opens the result and the second the pointer it holds. The reference, and those
  // taken from it below, stay valid because r lives to the end of the test.
  const AnimatorController& c = **r;
  EXPECT_EQ(c.name, "full.json");
  EXPECT_TRUE(c.unscaled_time);
  ASSERT_EQ(c.parameters.size(), 4u);
  EXPECT_EQ(c.parameters[0].kind, AnimatorParamKind::Float);
  EXPECT_FLOAT_EQ(c.parameters[0].default_float, 1.5f);
  EXPECT_TRUE(c.parameters[1].default_bool);
  EXPECT_EQ(c.parameters[2].default_int, -3);
  EXPECT_EQ(c.parameters[3].kind, AnimatorParamKind::Trigger);

  // The size checks are ASSERTs wherever elements are indexed afterwards, so a short vector ends
  // the test instead of being read out of bounds.
  ASSERT_EQ(c.layers.size(), 2u);
  const AnimatorLayer& base = c.layers[0];
  EXPECT_EQ(base.default_state, 1);
  const AnimatorState& walk = base.states[1];
  EXPECT_EQ(walk.hash, AnimatorStateHash("Walk"));
  EXPECT_TRUE(walk.loop);
  EXPECT_FLOAT_EQ(walk.speed, 0.5f);
  EXPECT_EQ(walk.speed_param, 0);
  EXPECT_EQ(walk.hooks, (std::vector<std::string>{"H1", "H2"}));
  // The document lists "Late" at 0.9 s before "Early" at 0.1 s, so finding "Early" first shows
  // that the order comes from the times and not from the file.
  ASSERT_EQ(walk.events.size(), 2u);
  EXPECT_EQ(walk.events[0].message, "Early");  // sorted by time
  EXPECT_EQ(walk.events[0].string_arg, "s");
  EXPECT_FLOAT_EQ(walk.events[0].float_arg, 2.5f);
  EXPECT_EQ(walk.events[0].int_arg, 7);
  ASSERT_EQ(walk.transitions.size(), 1u);
  const AnimatorTransition& t = walk.transitions[0];
  EXPECT_EQ(t.to, 0);
  EXPECT_TRUE(t.has_exit_time);
  EXPECT_FLOAT_EQ(t.exit_time, 0.8f);
  EXPECT_FLOAT_EQ(t.duration, 0.25f);
  ASSERT_EQ(t.conditions.size(), 2u);
  EXPECT_EQ(t.conditions[1].mode, AnimatorConditionMode::Less);
  ASSERT_EQ(base.any_state_transitions.size(), 1u);
  EXPECT_TRUE(base.any_state_transitions[0].can_transition_to_self);
  EXPECT_FLOAT_EQ(c.layers[1].weight, 0.5f);
  EXPECT_EQ(c.layers[1].default_state, 0);  // first state when not named
  EXPECT_EQ(c.FindState(1, "Ears"), 0);
  // The controller has layers 0 and 1, so layer 2 is out of range and must give -1 like an unfound
  // state, not an invalid read.
  EXPECT_EQ(c.FindState(2, "Ears"), -1);
  // Counts over all layers: Idle and Walk in the first plus Ears in the second.
  EXPECT_EQ(c.StateCount(), 3);
}

// One faulty document and the message it must produce. The label doubles as the test's name suffix
// and as the key for BadJson, so it must be unique and hold just letters, digits and underscores,
// which is what GoogleTest accepts. A null error means that only the "bad.json: " prefix is
// compared, for messages whose wording belongs to the JSON parser.
struct BadAsset {
  const char* label;
  const char* json;
  const char* error;  // the whole text after "bad.json: "
};

// Parameters P (bool), F (float), I (int), T (trigger); states A and B. Each case breaks one thing.
#define PARAMS                                                                            \
  R"("parameters": [ { "name": "P", "kind": "bool" }, { "name": "F", "kind": "float" },)" \
  R"( { "name": "I", "kind": "int" }, { "name": "T", "kind": "trigger" } ],)"
// Leaves the states array, the layer object and the layers array open, so a row must close them
// and the root itself, normally with " ] } ] }". The root's opening brace is left to the row too,
// which lets PARAMS, ending in a comma, be placed between the two. These are macros because
// adjacent string literals are joined at compile time, which constants would not allow.
#define LAYER_OPEN R"("layers": [ { "name": "L", "states": [ )"
#define STATE_A R"({ "name": "A", "length": 1 })"

// Some rows also pin the order of checks, since only one error is reported. In "param_repeated"
// the layers are missing too, yet the repeated parameter is what must be named; in
// "state_misspelt_key" the unknown key must win over the absent length. Rows with valid elements
// before the faulty one prove the index in the path: "unknown_target" has three good states and
// one good transition first, giving states[3].transitions[1]. In "event_outside_clip" time 0 is
// accepted and 1.5 exceeds the 1 s clip, so events[1] is blamed.
const BadAsset kBadAssets[] = {
    {"not_json", "{ \"layers\": [ ", nullptr},
    {"not_object", "[]", "the file must hold a JSON object"},
    {"unknown_root_key", R"({ "layer": [] })", "unknown key \"layer\""},
    {"no_layers", R"({ "parameters": [] })", "missing \"layers\""},
    {"empty_layers", R"({ "layers": [] })", "layers: must hold at least one layer"},
    {"param_kind", R"({ "parameters": [ { "name": "X", "kind": "double" } ], "layers": [] })",
     "parameters[0].kind: unknown kind \"double\" (bool, float, int or trigger)"},
    {"param_repeated",
     R"({ "parameters": [ { "name": "X", "kind": "bool" }, { "name": "X", "kind": "int" } ]})",
     "parameters[1]: parameter \"X\" is repeated"},
    {"param_default_type",
     R"({ "parameters": [ { "name": "X", "kind": "int", "default": 1.5 } ], "layers": [] })",
     "parameters[0].default: must be a whole number"},
    {"param_no_name", R"({ "parameters": [ { "kind": "int" } ], "layers": [] })",
     "parameters[0]: missing \"name\""},
    {"layer_no_states", R"({ "layers": [ { "name": "L" } ] })", "layers[0]: missing \"states\""},
    {"layer_weight", R"({ "layers": [ { "name": "L", "weight": 2, "states": [ )" STATE_A " ] } ] }",
     "layers[0].weight: must be in [0, 1]"},
    {"default_state",
     R"({ "layers": [ { "name": "L", "default_state": "Z", "states": [ )" STATE_A " ] } ] }",
     "layers[0].default_state: unknown state \"Z\""},
    {"state_repeated", "{" LAYER_OPEN STATE_A ", " STATE_A " ] } ] }",
     "layers[0].states[1]: state \"A\" is repeated"},
    {"state_misspelt_key", "{" LAYER_OPEN R"({ "name": "A", "lenght": 1 } ] } ] })",
     "layers[0].states[0]: unknown key \"lenght\""},
    {"state_no_length", "{" LAYER_OPEN R"({ "name": "A" } ] } ] })",
     "layers[0].states[0]: missing \"length\""},
    {"state_zero_length", "{" LAYER_OPEN R"({ "name": "A", "length": 0 } ] } ] })",
     "layers[0].states[0].length: must be above 0 seconds"},
    {"state_negative_speed", "{" LAYER_OPEN R"({ "name": "A", "length": 1, "speed": -1 } ] } ] })",
     "layers[0].states[0].speed: must not be negative"},
    {"speed_param_kind",
     "{" PARAMS LAYER_OPEN R"({ "name": "A", "length": 1, "speed_param": "I" })"
     " ] } ] }",
     "layers[0].states[0].speed_param: parameter \"I\" is not a float"},
    {"hook_not_string", "{" LAYER_OPEN R"({ "name": "A", "length": 1, "hooks": [ 3 ] } ] } ] })",
     "layers[0].states[0].hooks[0]: must be a hook name"},
    {"event_outside_clip",
     "{" LAYER_OPEN R"({ "name": "A", "length": 1, "events": [ { "time": 0, "message": "M" },)"
     R"( { "time": 1.5, "message": "M" } ] } ] } ] })",
     "layers[0].states[0].events[1].time: must lie within the clip (0 to 1 s)"},
    {"event_no_message",
     "{" LAYER_OPEN R"({ "name": "A", "length": 1, "events": [ { "time": 0 } ] } ] } ] })",
     "layers[0].states[0].events[0]: missing \"message\""},
    {"unknown_target",
     "{" PARAMS LAYER_OPEN STATE_A
     R"(, { "name": "B", "length": 1 }, { "name": "C", "length": 1 }, { "name": "D", "length": 1,)"
     R"( "transitions": [ { "to": "A", "has_exit_time": true }, { "to": "Rn", "has_exit_time": true })"
     R"( ] } ] } ] })",
     "layers[0].states[3].transitions[1]: unknown state \"Rn\""},
    {"transition_fires_always",
     "{" LAYER_OPEN R"({ "name": "A", "length": 1, "transitions": [ { "to": "A" } ] } ] } ] })",
     "layers[0].states[0].transitions[0]: needs a condition or an exit time (it would fire on "
     "every frame)"},
    {"exit_time_without_flag",
     "{" LAYER_OPEN
     R"({ "name": "A", "length": 1, "transitions": [ { "to": "A", "exit_time": 0.5 } ] } ] } ] })",
     "layers[0].states[0].transitions[0].exit_time: is set but \"has_exit_time\" is false"},
    {"self_flag_on_state_transition",
     "{" LAYER_OPEN
     R"({ "name": "A", "length": 1, "transitions": [ { "to": "A", "has_exit_time": true,)"
     R"( "can_transition_to_self": true } ] } ] } ] })",
     "layers[0].states[0].transitions[0]: unknown key \"can_transition_to_self\""},
    {"negative_duration",
     "{" LAYER_OPEN
     R"({ "name": "A", "length": 1, "transitions": [ { "to": "A", "has_exit_time": true,)"
     R"( "duration": -1 } ] } ] } ] })",
     "layers[0].states[0].transitions[0].duration: must not be negative"},
    {"unknown_param",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "Q", "mode": "if" } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].param: unknown parameter \"Q\""},
    {"unknown_mode",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "P", "mode": "is" } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].mode: unknown mode \"is\" (if, ifnot, "
     "greater, less, equals or notequal)"},
    {"if_on_float",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "F", "mode": "if" } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].mode: mode \"if\" needs a bool or trigger "
     "parameter; \"F\" is a float"},
    {"greater_on_trigger",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "T", "mode": "greater", "threshold": 1 } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].mode: mode \"greater\" needs a float or int "
     "parameter; \"T\" is a trigger"},
    {"equals_on_float",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "F", "mode": "equals", "threshold": 1 } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].mode: mode \"equals\" needs an int "
     "parameter; \"F\" is a float"},
    {"missing_threshold",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "F", "mode": "less" } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0]: missing \"threshold\""},
    {"threshold_on_if",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "P", "mode": "if", "threshold": 1 } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].threshold: is not used by mode \"if\""},
    {"fractional_int_threshold",
     "{" PARAMS LAYER_OPEN STATE_A R"( ], "any_state_transitions": [ { "to": "A", "conditions": [)"
     R"( { "param": "I", "mode": "notequal", "threshold": 0.5 } ] } ] } ] })",
     "layers[0].any_state_transitions[0].conditions[0].threshold: must be a whole number for an "
     "int parameter"},
    {"wrong_type_string", "{" LAYER_OPEN R"({ "name": "A", "length": "long" } ] } ] })",
     "layers[0].states[0].length: must be a number"},
};

// Lets other tests reuse a row's document by label. The string_view on the left makes this a
// comparison of text, not of pointers. An unmatched label still yields a non-null pointer, which
// matters because streaming a null char pointer is undefined.
const char* BadJson(std::string_view label) {
  for (const BadAsset& b : kBadAssets)
    if (label == b.label) return b.json;
  return "";
}

class AnimatorControllerBadAsset : public ::testing::TestWithParam<BadAsset> {};

TEST_P(AnimatorControllerBadAsset, RefusesWithOneErrorNamingFileAndPath) {
  const BadAsset& bad = GetParam();
  const auto r = LoadControllerJson(bad.json, "bad.json");
  EXPECT_FALSE(r.ok());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: 0 when the text begins that way, npos otherwise.
  ASSERT_EQ(r.error().rfind("bad.json: ", 0), 0u) << r.error();
  if (bad.error) {
    EXPECT_EQ(r.error(), std::string("bad.json: ") + bad.error);
  }
}

// ValuesIn copies the rows, which is fine because their pointers refer to string literals. The
// lambda names each test after its label, so a failure shows which row broke instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Table, AnimatorControllerBadAsset, ::testing::ValuesIn(kBadAssets),
                         [](const auto& info) { return std::string(info.param.label); });

// Feeds a table document in under another name, showing that the prefix comes from the name
// argument.
TEST(AnimatorControllerLoad, ErrorNamesTheTransitionAndTheMisspeltState) {
  const auto r = LoadControllerJson(BadJson("unknown_target"), "animal.json");
  EXPECT_EQ(r.error(), "animal.json: layers[0].states[3].transitions[1]: unknown state \"Rn\"");
}

// Only the start is compared, as what follows is the parser's own description of the fault.
TEST(AnimatorControllerLoad, InvalidJsonSaysSo) {
  const auto r = LoadControllerJson("{ \"layers\": [ ", "broken.json");
  EXPECT_EQ(r.error().rfind("broken.json: invalid JSON: ", 0), 0u) << r.error();
}

// The two failures name the file differently: an unreadable one is reported with its whole path,
// while a fault in the content is reported with the file name alone.
TEST(AnimatorControllerLoad, FileErrorsNameTheFile) {
  const auto missing = LoadControllerFile("/nonexistent/dir/ghost.json");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "/nonexistent/dir/ghost.json: cannot read the file");

  const std::string path =
      (std::filesystem::path(WILDKIN_BINARY_DIR) / "anim_test_bad_target.json").string();
  {
    // The inner scope closes the stream, and so flushes it, before the loader opens the same path.
    std::ofstream out(path);
    out << BadJson("unknown_target");
  }
  const auto bad = LoadControllerFile(path);
  EXPECT_EQ(bad.error(),
            "anim_test_bad_target.json: layers[0].states[3].transitions[1]: unknown state \"Rn\"");
  // Reached even when the comparison above fails, because EXPECT does not leave the test; an
  // ASSERT there would leave the file behind.
  std::filesystem::remove(path);
}

// The game's own hook names, as the game registers them; the tests only need them to exist.
StateHookRegistry GameHookNames() {
  // Each name gets a plain StateHook, enough for the runtime to look up and create.
  StateHookRegistry reg;
  for (const char* name : {"NPCAttackSMB", "MotionSpeedSMB"})
    reg.Register(name, [] { return std::make_unique<StateHook>(); });
  return reg;
}

TEST(AnimatorContent, EveryCommittedControllerLoadsAndNamesOnlyKnownHooks) {
  const std::vector<std::string> names = Paths::ListFolder("animation", ".json");
  // Guards against an empty pass: with no files found, the loop below would check nothing and
  // succeed.
  ASSERT_GE(names.size(), 2u);
  // The runtimes below receive this registry by address, so it is declared outside the loop and
  // outlives them all.
  const StateHookRegistry reg = GameHookNames();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto r = LoadControllerFile(Paths::ContentPath("animation/" + name + ".json"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)->name, name + ".json");
    // Must exist before the runtime is built, so that errors logged during construction are
    // counted along with those from the single 1/60 s step.
    Log::Capture cap;
    AnimatorRuntime runtime(r.value(), &reg);
    runtime.Update(1.0f / 60.0f);
    EXPECT_EQ(cap.Errors(), 0);
  }
}

// Names are looked up exactly as spelled here, so renaming a state or parameter in the content
// fails this test. "Idle", "Attack", "Eat", "Sleep" and "Jump" are each both a state and a
// parameter in animal.json, with separate lookups.
TEST(AnimatorContent, AnimalAndPlayerHaveTheStatesAndParametersTheGameUses) {
  const auto animal = LoadControllerFile(Paths::ContentPath("animation/animal.json"));
  ASSERT_TRUE(animal.ok()) << animal.error();
  for (const char* state :
       {"Idle", "Walk", "Run", "Attack", "Hit", "Death", "Eat", "Sleep", "Jump"})
    EXPECT_GE((*animal)->FindState(0, state), 0) << state;
  // The kind is pinned as well as the name, so turning a trigger into a bool in the content would
  // fail here too. For the player below, only presence is checked.
  const std::pair<const char*, AnimatorParamKind> animal_params[] = {
      {"Speed", AnimatorParamKind::Float},          {"Moving", AnimatorParamKind::Bool},
      {"Attack", AnimatorParamKind::Trigger},       {"Dead", AnimatorParamKind::Bool},
      {"Eat", AnimatorParamKind::Trigger},          {"Sleep", AnimatorParamKind::Bool},
      {"Jump", AnimatorParamKind::Trigger},         {"Idle", AnimatorParamKind::Bool},
      {"Agrro", AnimatorParamKind::Bool},           {"AttackRange", AnimatorParamKind::Bool},
      {"AttackEnable", AnimatorParamKind::Trigger}, {"Rnd", AnimatorParamKind::Float},
      {"DamageTaken", AnimatorParamKind::Trigger}};
  for (const auto& [name, kind] : animal_params) {
    const int i = (*animal)->FindParameter(name);
    // Stops on -1 before the cast to size_t, which would turn it into a huge index.
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ((*animal)->parameters[size_t(i)].kind, kind) << name;
  }

  const auto player = LoadControllerFile(Paths::ContentPath("animation/player.json"));
  ASSERT_TRUE(player.ok()) << player.error();
  EXPECT_GE((*player)->FindState(0, "Attack1"), 0);
  for (const char* p : {"Speed", "Moving", "Jump", "Attack", "Event"})
    EXPECT_GE((*player)->FindParameter(p), 0) << p;
}

}  // namespace
}  // namespace wk
