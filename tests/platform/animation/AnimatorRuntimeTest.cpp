/*
 * Drives AnimatorRuntime through controllers written as inline JSON and checks state names,
 * normalised time, hook calls, animation events and logged errors. The fixture holds a hook
 * registry, a hook journal and an event list; Make builds a runtime on them, the test sets
 * parameters and calls Update, and Journal or Events hands over what was recorded since it was
 * last asked. Expected lines are compared in order, so a test's steps build on the ones before.
 * Two tests at the end work without the fixture: one on a null controller, one on the animal
 * controller from the content folder, stepped at 60 updates a second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateHooks.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace wk {
namespace {

// A parse error marks the test as failed but does not stop it; the null returned then goes into
// the runtime as its controller. The label "test.json" turns up again in the messages that
// PlayRefusesUnknownStatesAndLayersOnce expects.
std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
  auto r = LoadControllerJson(json, "test.json");
  if (!r.ok()) ADD_FAILURE() << r.error();
  return r.ok() ? *r : nullptr;
}

// Writes "enter A", "update A", "exit A" (with "@1" for layer 1) into a shared journal.
class RecordingHook : public StateHook {
 public:
  // The journal is borrowed, not owned, and has to outlive the hook.
  explicit RecordingHook(std::vector<std::string>* journal) : journal_(journal) {}
  void OnStateEnter(AnimatorRuntime&, const StateInfo& s, int layer) override {
    Add("enter", s, layer);
  }
  void OnStateUpdate(AnimatorRuntime&, const StateInfo& s, int layer) override {
    Add("update", s, layer);
  }
  void OnStateExit(AnimatorRuntime&, const StateInfo& s, int layer) override {
    Add("exit", s, layer);
  }

 private:
  // Layer 0 gets no suffix, so single-layer tests read "enter A" while layer 1 gives "enter
  // Still@1".
  void Add(const char* what, const StateInfo& s, int layer) {
    journal_->push_back(std::string(what) + " " + std::string(s.name) +
                        (layer ? "@" + std::to_string(layer) : std::string()));
  }
  std::vector<std::string>* journal_;
};

// Member order matters here: runtime_ is declared last and so destroyed first, while the registry
// and the two lists that it and its hooks point to still exist.
class AnimatorTest : public ::testing::Test {
 protected:
  // The factory makes a new hook per call, but they write to the same journal_, which is what lets
  // a test check the order of calls between states and layers.
  AnimatorTest() {
    registry_.Register("Rec", [this] { return std::make_unique<RecordingHook>(&journal_); });
  }

  // The returned reference is good until the next Make, which replaces runtime_ and destroys the
  // old runtime. The journal and event list carry over, so a test that calls Make twice must empty
  // them itself if leftovers matter.
  AnimatorRuntime& Make(const std::string& json) {
    runtime_ = std::make_unique<AnimatorRuntime>(Controller(json), &registry_);
    // Just the message text is kept, as an owned string. A test that needs the other event fields
    // sets its own callback in place of this one.
    runtime_->SetEventCallback(
        [this](const AnimationEvent& e) { events_.push_back(std::string(e.message)); });
    return *runtime_;
  }

  // Reading also empties the list, so a comparison covers just the lines since the previous call.
  // A bare Journal() statement throws away the lines of the set-up steps.
  std::vector<std::string> Journal() { return std::exchange(journal_, {}); }
  std::vector<std::string> Events() { return std::exchange(events_, {}); }

  StateHookRegistry registry_;
  std::vector<std::string> journal_;
  std::vector<std::string> events_;
  std::unique_ptr<AnimatorRuntime> runtime_;
};

using Lines = std::vector<std::string>;

// Two looping one-second states; A goes to B when the bool "Go" is set.
const std::string kTwoStates = R"json({
  "parameters": [ { "name": "Go", "kind": "bool" }, { "name": "T", "kind": "trigger" } ],
  "layers": [ { "name": "Base", "states": [
    { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
      "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ] } ] },
    { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] },
    { "name": "C", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] } ] })json";

// Values are read first as the JSON defaults and then after setting, with negative numbers to show
// that neither float nor int is clamped.
TEST_F(AnimatorTest, ParametersKeepTheirKindsAndDefaults) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "B", "kind": "bool", "default": true },
                    { "name": "F", "kind": "float", "default": 0.5 },
                    { "name": "I", "kind": "int", "default": 3 },
                    { "name": "T", "kind": "trigger" } ],
    "layers": [ { "name": "Base", "states": [ { "name": "A", "length": 1 } ] } ] })json");
  EXPECT_TRUE(a.GetBool("B"));
  EXPECT_FLOAT_EQ(a.GetFloat("F"), 0.5f);
  EXPECT_EQ(a.GetInteger("I"), 3);
  // A trigger has no default in the JSON and starts unset; GetBool is the way to read it.
  EXPECT_FALSE(a.GetBool("T"));

  a.SetBool("B", false);
  a.SetFloat("F", -2.25f);
  a.SetInteger("I", -7);
  a.SetTrigger("T");
  EXPECT_FALSE(a.GetBool("B"));
  EXPECT_FLOAT_EQ(a.GetFloat("F"), -2.25f);
  EXPECT_EQ(a.GetInteger("I"), -7);
  EXPECT_TRUE(a.GetBool("T"));
  a.ResetTrigger("T");
  EXPECT_FALSE(a.GetBool("T"));

  // The game fires "Idle" at animals whose "Idle" is a bool: trigger calls reach bools.
  a.SetTrigger("B");
  EXPECT_TRUE(a.GetBool("B"));
  a.ResetTrigger("B");
  EXPECT_FALSE(a.GetBool("B"));

  // Using the wrong kind leaves the value alone: "I" stays -7 after two SetFloat calls, and
  // reading the float "F" as an int gives 0, not -2.25 cut to -2. The two SetFloat calls share one
  // error line, so the total is 2.
  Log::Capture cap;
  a.SetFloat("I", 2.0f);
  a.SetFloat("I", 3.0f);
  EXPECT_EQ(a.GetInteger("I"), -7);
  EXPECT_EQ(a.GetInteger("F"), 0);
  EXPECT_EQ(cap.Count("Parameter \"I\" is an int, not a float."), 1);
  EXPECT_EQ(cap.Count("Parameter \"F\" is a float, not an int."), 1);
  EXPECT_EQ(cap.Errors(), 2);
}

// "Nope" is used by two setter calls and two getter calls yet logged once, and "Other" adds the
// second line. Reads of an unknown name give false or 0.
TEST_F(AnimatorTest, UnknownParameterLogsOncePerNamePerRuntime) {
  Log::Capture cap;
  AnimatorRuntime& a = Make(kTwoStates);
  a.SetBool("Nope", true);
  a.SetBool("Nope", true);
  EXPECT_FALSE(a.GetBool("Nope"));
  EXPECT_EQ(a.GetFloat("Nope"), 0.0f);
  a.SetTrigger("Other");
  EXPECT_FALSE(a.HasParameter("Nope"));
  EXPECT_EQ(cap.Count("Parameter \"Nope\" does not exist."), 1);
  EXPECT_EQ(cap.Count("Parameter \"Other\" does not exist."), 1);
  EXPECT_EQ(cap.Errors(), 2);

  // The same controller in a second runtime raises the count for "Nope" to 2, so the record of
  // names already reported belongs to the runtime and not to the shared asset.
  AnimatorRuntime second(a.Controller());
  second.SetInteger("Nope", 1);
  EXPECT_EQ(cap.Count("Parameter \"Nope\" does not exist."), 2);
}

// T leads from A to B and also from B back to A, so a trigger that survived its first use would
// show up as a bounce.
TEST_F(AnimatorTest, TriggerIsConsumedOnceByTheTransitionThatUsesIt) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "T", "kind": "trigger" }, { "name": "Ready", "kind": "bool" } ],
    "layers": [ { "name": "Base", "states": [
      { "name": "A", "length": 1, "loop": true, "transitions": [
        { "to": "B", "conditions": [ { "param": "T", "mode": "if" }, { "param": "Ready", "mode": "if" } ] } ] },
      { "name": "B", "length": 1, "loop": true, "transitions": [
        { "to": "A", "conditions": [ { "param": "T", "mode": "if" } ] } ] } ] } ] })json");
  // The transition needs both T and Ready. With Ready false it is not taken, and T must not be
  // used up by the failed attempt.
  a.SetTrigger("T");
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_TRUE(a.GetBool("T")) << "a trigger no transition could use stays set";

  a.SetBool("Ready", true);
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "B");
  EXPECT_FALSE(a.GetBool("T"));
  // Were T still set, B's own transition would return to A on the first of these five updates.
  for (int i = 0; i < 5; ++i) a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "B") << "one SetTrigger, one transition";

  a.SetTrigger("T");
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "A");
}

// Each row builds a one-transition controller from A to B and tells from the state after one
// Update whether the condition held.
TEST_F(AnimatorTest, ConditionModesCompareAsWritten) {
  struct Case {
    const char* kind;
    const char* mode;
    const char* threshold;  // empty for if / ifnot
    float value;
    bool passes;
  };
  // The rows on the threshold itself fix the comparisons as strict: 1.0 is neither greater nor
  // less than 1, and 2 is not less than 2.
  const Case cases[] = {
      {"float", "greater", "1", 1.5f, true}, {"float", "greater", "1", 1.0f, false},
      {"float", "less", "1", 0.5f, true},    {"float", "less", "1", 1.0f, false},
      {"int", "greater", "2", 3, true},      {"int", "less", "2", 2, false},
      {"int", "equals", "2", 2, true},       {"int", "equals", "2", 3, false},
      {"int", "notequal", "2", 3, true},     {"int", "notequal", "2", 2, false},
      {"bool", "if", "", 1, true},           {"bool", "if", "", 0, false},
      {"bool", "ifnot", "", 0, true},        {"bool", "ifnot", "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.mode + " " + c.threshold + " @ " +
                 std::to_string(c.value));
    // Bool rows have an empty threshold, and the key is then left out of the JSON altogether
    // instead of being written with no value.
    const std::string threshold =
        *c.threshold ? std::string(R"(, "threshold": )") + c.threshold : std::string();
    AnimatorRuntime& a = Make(std::string(R"({ "parameters": [ { "name": "X", "kind": ")") +
                              c.kind + R"(" } ], "layers": [ { "name": "L", "states": [
        { "name": "A", "length": 1, "transitions": [ { "to": "B", "conditions": [
          { "param": "X", "mode": ")" +
                              c.mode + "\"" + threshold + R"( } ] } ] },
        { "name": "B", "length": 1 } ] } ] })");
    // The setter has to match the declared kind, since a mismatch is logged and leaves the
    // parameter at its default.
    if (std::string(c.kind) == "float") a.SetFloat("X", c.value);
    if (std::string(c.kind) == "int") a.SetInteger("X", int(c.value));
    if (std::string(c.kind) == "bool") a.SetBool("X", c.value != 0);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), c.passes ? "B" : "A");
  }
}

// Exit time is a fraction of the clip, not seconds: 0.75 of a 2 s clip is 1.5 s. The steps reach
// 1.0 s (0.5), 1.4 s (0.7) and 1.6 s (0.8), so the third one crosses it.
TEST_F(AnimatorTest, ExitTimeOfAOneShotIsReachedOnce) {
  AnimatorRuntime& a = Make(R"json({ "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 2, "transitions": [ { "to": "B", "has_exit_time": true, "exit_time": 0.75 } ] },
      { "name": "B", "length": 1, "loop": true } ] } ] })json");
  a.Update(1.0f);
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
  a.Update(0.4f);
  EXPECT_EQ(a.CurrentStateName(), "A");
  a.Update(0.2f);  // normalised 0.8
  EXPECT_EQ(a.CurrentStateName(), "B");
  // The 0.05 by which A overshot its exit point is not passed on to B.
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.0f) << "the destination starts at its beginning";
}

// With a looping state the exit point comes round at 0.5, 1.5, 2.5 and so on, and the condition
// has to hold in the step that crosses one of them.
TEST_F(AnimatorTest, ExitTimeOfALoopRecursEveryLoop) {
  const std::string json = R"json({
    "parameters": [ { "name": "Go", "kind": "bool" } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true, "transitions": [ { "to": "B",
        "conditions": [ { "param": "Go", "mode": "if" } ], "has_exit_time": true, "exit_time": 0.5 } ] },
      { "name": "B", "length": 1, "loop": true } ] } ] })json";
  {
    // The step from 0.3 to 0.55 crosses 0.5 with Go already set.
    SCOPED_TRACE("condition true before the exit point waits for it");
    AnimatorRuntime& a = Make(json);
    a.SetBool("Go", true);
    a.Update(0.3f);
    EXPECT_EQ(a.CurrentStateName(), "A");
    a.Update(0.25f);
    EXPECT_EQ(a.CurrentStateName(), "B");
  }
  {
    SCOPED_TRACE("condition set after this loop's exit point waits for the next loop's");
    AnimatorRuntime& a = Make(json);
    // This crosses 0.5 while Go is still false, so that chance passes unused.
    a.Update(0.6f);
    a.Update(0.5f);  // 1.1
    a.SetBool("Go", true);
    // Time is past 0.5 within the loop here, but the step from 1.1 to 1.2 crosses no exit point.
    // Comparing the position alone would leave A too early.
    a.Update(0.1f);  // 1.2
    EXPECT_EQ(a.CurrentStateName(), "A");
    EXPECT_NEAR(a.NormalizedTime(), 1.2f, 1e-5f) << "looping time keeps growing past 1";
    a.Update(0.35f);  // 1.55
    EXPECT_EQ(a.CurrentStateName(), "B");
  }
  {
    SCOPED_TRACE("a step that jumps over the exit point still takes it");
    AnimatorRuntime& a = Make(json);
    a.Update(0.4f);
    a.SetBool("Go", true);
    a.Update(0.7f);  // 0.4 -> 1.1
    EXPECT_EQ(a.CurrentStateName(), "B");
  }
}

// Go satisfies two transitions out of A: the any-state one to C and A's own to B. Ending in C
// shows that the any-state list is tried first.
TEST_F(AnimatorTest, AnyStateGoesFirstAndDoesNotReenterItselfUnlessAllowed) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "bool" }, { "name": "T", "kind": "trigger" } ],
    "layers": [ { "name": "Base",
      "any_state_transitions": [
        { "to": "C", "conditions": [ { "param": "Go", "mode": "if" } ] },
        { "to": "B", "conditions": [ { "param": "T", "mode": "if" } ], "can_transition_to_self": true } ],
      "states": [
        { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
          "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ] } ] },
        { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] },
        { "name": "C", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] } ] })json");
  a.SetBool("Go", true);
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "C");
  // Go stays set, so the any-state transition to C keeps matching while C plays. Without the self
  // check C would be entered again on these updates.
  for (int i = 0; i < 3; ++i) a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "C");
  Lines j = Journal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "enter C"), 1);

  // Go is cleared so that T alone decides. The second T finds B already playing and enters it
  // again, because that transition allows going to itself.
  a.SetBool("Go", false);
  a.SetTrigger("T");
  a.Update(0.1f);
  a.SetTrigger("T");
  a.Update(0.1f);
  // In a transition the destination is entered before the source is left, also when both are the
  // same state: "enter B" comes before "exit B".
  EXPECT_EQ(Journal(), (Lines{"update C", "enter B", "exit C", "update B", "enter B", "exit B"}));
  EXPECT_EQ(a.CurrentStateName(), "B");
  EXPECT_NEAR(a.NormalizedTime(), 0.0f, 1e-6f) << "re-entered from its start";
}

// The blend lasts 0.25 s and is followed over three updates: start, middle and end.
// CurrentStateName stays "A" until the last one, with B visible through NextStateInfo and Pose.
TEST_F(AnimatorTest, CrossfadeReportsTheSourceUntilItCompletes) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "bool" } ],
    "layers": [ { "name": "Base", "states": [
      { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
        "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ], "duration": 0.25 } ] },
      { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] } ] })json");
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"enter A", "update A"}));

  a.SetBool("Go", true);
  // The starting update enters B but neither updates it nor exits A. Its 0.1 s does not count
  // towards the blend either.
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"update A", "enter B"}));
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_EQ(a.NextStateInfo().name, "B");
  EXPECT_EQ(a.Pose().next_state, "B");

  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"update A", "update B"}));
  EXPECT_EQ(a.CurrentStateName(), "A");
  // One step into the blend, 0.1 s of 0.25 s is 0.4.
  EXPECT_NEAR(a.Pose().blend, 0.4f, 1e-5f);

  // The blend reaches 0.3 s, past its 0.25 s, so both states get a last shared update and then A
  // is left.
  a.Update(0.2f);
  EXPECT_EQ(Journal(), (Lines{"update A", "update B", "exit A"}));
  EXPECT_EQ(a.CurrentStateName(), "B");
  EXPECT_EQ(a.CurrentStateHash(), AnimatorStateHash("B"));
  EXPECT_FALSE(a.IsInTransition());
  // An index of -1 means that there is no destination state.
  EXPECT_EQ(a.NextStateInfo().index, -1);
  // B has its own clock from the moment it is entered: 0.1 + 0.2 = 0.3 on a 1 s clip.
  EXPECT_NEAR(a.NormalizedTime(), 0.3f, 1e-5f) << "the destination played during the blend";
}

// Compares two ways of changing state. A transition updates the source, enters the destination and
// then exits the source; Play exits first, then enters, and the new state gets its update in the
// same call.
TEST_F(AnimatorTest, HookOrderForInstantTransitionsAndPlay) {
  AnimatorRuntime& a = Make(kTwoStates);
  a.Update(0.1f);
  a.SetBool("Go", true);
  a.Update(0.1f);
  // The first state is entered by the first Update, not on construction. B gets no update line in
  // the step that enters it.
  EXPECT_EQ(Journal(), (Lines{"enter A", "update A", "update A", "enter B", "exit A"}));
  EXPECT_EQ(a.CurrentStateName(), "B");

  a.Play("C");
  EXPECT_EQ(a.CurrentStateName(), "B") << "Play takes effect at the next Update";
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"exit B", "enter C", "update C"}));

  // Playing the state that is already current is not ignored: it is left and entered again.
  a.Play("C");
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"exit C", "enter C", "update C"})) << "Play restarts";
}

// B was entered when the blend began, so it needs its exit as well as A, or its enter would have
// no counterpart.
TEST_F(AnimatorTest, PlayDuringACrossfadeLeavesBothStates) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "bool" } ],
    "layers": [ { "name": "Base", "states": [
      { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
        "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ], "duration": 1 } ] },
      { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] },
      { "name": "C", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] } ] })json");
  a.SetBool("Go", true);
  a.Update(0.1f);
  ASSERT_TRUE(a.IsInTransition());
  Journal();
  // The third argument is the normalised time at which C starts.
  EXPECT_TRUE(a.Play("C", 0, 0.5f));
  // A zero-length step is enough to apply the pending Play, and it leaves the start offset of 0.5
  // untouched.
  a.Update(0.0f);
  EXPECT_EQ(Journal(), (Lines{"exit A", "exit B", "enter C", "update C"}));
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
}

// A refusal is reported twice over, by the false result of the call and by a log line. The
// repeated "Nope" returns false again without a second line.
TEST_F(AnimatorTest, PlayRefusesUnknownStatesAndLayersOnce) {
  Log::Capture cap;
  AnimatorRuntime& a = Make(kTwoStates);
  EXPECT_FALSE(a.Play("Nope"));
  EXPECT_FALSE(a.Play("Nope"));
  EXPECT_FALSE(a.Play("A", 3));
  EXPECT_EQ(cap.Count("Animator \"test.json\": state \"Nope\" does not exist in layer 0."), 1);
  EXPECT_EQ(cap.Count("Animator \"test.json\": layer 3 does not exist."), 1);
  EXPECT_EQ(cap.Errors(), 2);
  // A refused Play leaves nothing pending, so the default state starts as usual. Asking for the
  // state of a layer that does not exist gives an empty name.
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_EQ(a.CurrentStateName(5), "");
}

// The clip of "A" is one second long; "Mid" at 0.5 and "End" at 1.
TEST_F(AnimatorTest, EventFiresOnceWhenItsTimeIsCrossed) {
  AnimatorRuntime& a = Make(R"json({ "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "events": [ { "time": 0.5, "message": "Mid" },
                                              { "time": 1, "message": "End" } ] } ] } ] })json");
  a.Update(0.25f);
  EXPECT_EQ(Events(), Lines{});
  a.Update(0.25f);  // lands exactly on 0.5
  EXPECT_EQ(Events(), Lines{"Mid"});
  // The step before ended exactly on 0.5 and fired "Mid" there. This one starts at 0.5 and must
  // not fire it again, so the end of a step counts and its start does not.
  a.Update(0.25f);
  EXPECT_EQ(Events(), Lines{});
  // Goes from 0.75 to 1.25, over the end of the clip, and still fires the event placed at 1.
  a.Update(0.5f);
  EXPECT_EQ(Events(), Lines{"End"});
  a.Update(5.0f);
  EXPECT_EQ(Events(), Lines{}) << "a one-shot past its end fires nothing";
  // Normalised time goes on growing after a one-shot has ended (0.25 + 0.25 + 0.25 + 0.5 + 5 =
  // 6.25), while the clip time in the pose is held at the clip's end.
  EXPECT_NEAR(a.NormalizedTime(), 6.25f, 1e-5f);
  EXPECT_FLOAT_EQ(a.Pose().clip_time, 1.0f);
}

// An event at 0 has two occasions to fire: when the state is entered and at each wrap to a new
// loop.
TEST_F(AnimatorTest, LoopingEventsFireAcrossTheWrap) {
  AnimatorRuntime& a = Make(R"json({ "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true, "events": [ { "time": 0, "message": "Start" },
                                                            { "time": 0.9, "message": "Late" } ] } ] } ] })json");
  a.Update(0.5f);
  EXPECT_EQ(Events(), Lines{"Start"}) << "an event at 0 fires on entering";
  a.Update(0.45f);
  EXPECT_EQ(Events(), Lines{"Late"});
  a.Update(0.1f);  // 0.95 -> 1.05
  EXPECT_EQ(Events(), Lines{"Start"});
  // From 1.05 to 1.95 the step stays within one loop, so "Late" fires and "Start" does not.
  a.Update(0.9f);  // 1.95
  EXPECT_EQ(Events(), Lines{"Late"});
  a.Update(0.1f);  // 2.05: both the wrap and nothing else
  EXPECT_EQ(Events(), Lines{"Start"});
  // For a looping state the pose gives the position within the loop, so 2.05 becomes 0.05.
  EXPECT_NEAR(a.Pose().clip_time, 0.05f, 1e-5f);
}

// Both limits keep a long stall from flooding the game: an event fires at most once per Update
// however many loops were skipped, and a layer changes state at most once.
TEST_F(AnimatorTest, HugeStepFiresEachEventOnceAndChangesStateOnce) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "bool", "default": true } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true,
        "events": [ { "time": 0.25, "message": "Q1" }, { "time": 0.75, "message": "Q3" } ],
        "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ] } ] },
      { "name": "B", "length": 1, "loop": true,
        "transitions": [ { "to": "A", "conditions": [ { "param": "Go", "mode": "if" } ] } ] } ] } ] })json");
  a.SetBool("Go", false);
  // Go defaults to true, so it is cleared before the first step. This zero-length step enters A
  // without moving its clock.
  a.Update(0.0f);
  // A thousand loops in one step, yet Q1 and Q3 come once and in clip order.
  a.Update(1000.0f);
  EXPECT_EQ(Events(), (Lines{"Q1", "Q3"}));
  a.SetBool("Go", true);
  // An infinite step has to end too. A fires its events, then leaves for B, whose way back to A is
  // also open because Go is still set.
  a.Update(std::numeric_limits<float>::infinity());
  EXPECT_EQ(Events(), (Lines{"Q1", "Q3"}));
  EXPECT_EQ(a.CurrentStateName(), "B") << "one state change per Update, not a ping-pong";
}

// Playback can be stopped by the runtime's own speed or by the state's speed parameter. The two
// blocks try one each, and the second Make starts again from a runtime at normal speed.
TEST_F(AnimatorTest, SpeedZeroFiresNothing) {
  const std::string json = R"json({
    "parameters": [ { "name": "F", "kind": "float", "default": 1 } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true, "speed_param": "F",
        "events": [ { "time": 0.5, "message": "Mid" } ] } ] } ] })json";
  {
    AnimatorRuntime& a = Make(json);
    a.SetSpeed(0.0f);
    for (int i = 0; i < 100; ++i) a.Update(0.1f);
    EXPECT_EQ(Events(), Lines{});
    EXPECT_EQ(a.NormalizedTime(), 0.0f);
    EXPECT_EQ(a.Pose().speed, 0.0f);
  }
  {
    AnimatorRuntime& a = Make(json);
    a.SetFloat("F", 0.0f);
    for (int i = 0; i < 100; ++i) a.Update(0.1f);
    a.SetFloat("F", -3.0f);  // negative rates count as 0
    for (int i = 0; i < 100; ++i) a.Update(0.1f);
    EXPECT_EQ(Events(), Lines{});
    EXPECT_EQ(a.NormalizedTime(), 0.0f);
  }
}

// A has no events, so the list stays empty until the trigger leads to B. B's event at 0 then fires
// in the same Update that enters it.
TEST_F(AnimatorTest, EventsCarryTheirArgumentsAndFireOnEnteringByTransition) {
  std::vector<AnimationEvent> seen;
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "trigger" } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true,
        "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ] } ] },
      { "name": "B", "length": 2,
        "events": [ { "time": 0, "message": "AE_Start", "string": "roar", "float": 0.5, "int": 4 } ] } ] } ] })json");
  // Events hold views into the asset; copying the struct keeps them valid as long as it lives.
  a.SetEventCallback([&](const AnimationEvent& e) { seen.push_back(e); });
  a.Update(0.1f);
  EXPECT_TRUE(seen.empty());
  a.SetTrigger("Go");
  a.Update(0.1f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "AE_Start");
  EXPECT_EQ(seen[0].string_arg, "roar");
  EXPECT_FLOAT_EQ(seen[0].float_arg, 0.5f);
  EXPECT_EQ(seen[0].int_arg, 4);
  EXPECT_EQ(seen[0].state, "B");
  EXPECT_EQ(seen[0].layer, 0);
  EXPECT_EQ(seen[0].time, 0.0f);
}

// While disabled, Update does nothing, but parameters and Play calls are still accepted and kept
// for later. The pose goes on reporting the frozen state with enabled set to false.
TEST_F(AnimatorTest, DisabledRuntimeFreezesUntilEnabled) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Go", "kind": "bool" } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
        "events": [ { "time": 0.5, "message": "Mid" } ],
        "transitions": [ { "to": "B", "conditions": [ { "param": "Go", "mode": "if" } ] } ] },
      { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] } ] })json");
  a.Update(0.1f);
  Journal();
  a.SetEnabled(false);
  a.SetBool("Go", true);
  a.Play("B");
  for (int i = 0; i < 3; ++i) a.Update(1.0f);
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(Events(), Lines{});
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.1f);
  EXPECT_FALSE(a.Pose().enabled);
  EXPECT_EQ(a.Pose().state, "A");

  a.SetEnabled(true);
  // Go is cleared so that the change to B can come from the waiting Play alone. The exit before
  // the enter confirms it, as a transition would give the reverse order.
  a.SetBool("Go", false);
  a.Update(0.0f);
  EXPECT_EQ(Journal(), (Lines{"exit A", "enter B", "update B"})) << "the Play waited";
}

TEST_F(AnimatorTest, SpeedsMultiply) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "F", "kind": "float", "default": 1.5 } ],
    "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 2, "loop": true, "speed": 2, "speed_param": "F" } ] } ] })json");
  a.SetSpeed(0.5f);
  a.Update(1.0f);
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.75f);  // 1 s × 2 × 1.5 × 0.5 over a 2 s clip
  // The pose includes the runtime's speed (2 × 1.5 × 0.5 = 1.5), whereas the state info has just
  // the state's own part (2 × 1.5 = 3).
  EXPECT_FLOAT_EQ(a.Pose().speed, 1.5f);
  EXPECT_FLOAT_EQ(a.CurrentStateInfo().speed, 3.0f);
  // A negative runtime speed is stored as 0, not kept and clamped on use.
  a.SetSpeed(-1.0f);
  EXPECT_EQ(a.Speed(), 0.0f);
  a.Update(-1.0f);
  // Speed 0 alone would not protect the clock here, because NaN times 0 is still NaN.
  a.Update(std::nanf(""));
  EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.75f);
}

// The locomotion hook of the game: playback speed follows the float "Speed" while the state
// plays and returns to 1 when it is left.
class MotionSpeedHook : public StateHook {
 public:
  // Runs after the clock has moved for this step, so the speed it sets counts from the next Update
  // on.
  void OnStateUpdate(AnimatorRuntime& a, const StateInfo&, int) override {
    a.SetSpeed(a.GetFloat("Speed"));
  }
  // The speed belongs to the whole runtime, so without this reset the state that follows would go
  // on playing at the walking speed.
  void OnStateExit(AnimatorRuntime& a, const StateInfo&, int) override { a.SetSpeed(1.0f); }
};

TEST_F(AnimatorTest, HooksMayDrivePlaybackSpeedFromAParameter) {
  // The hook must be registered before Make, because the runtime looks up hook names while it is
  // being built.
  registry_.Register("MotionSpeedSMB", [] { return std::make_unique<MotionSpeedHook>(); });
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "Speed", "kind": "float", "default": 1 },
                    { "name": "Moving", "kind": "bool", "default": true } ],
    "layers": [ { "name": "L", "states": [
      { "name": "Walk", "length": 1, "loop": true, "hooks": [ "MotionSpeedSMB" ],
        "transitions": [ { "to": "Idle", "conditions": [ { "param": "Moving", "mode": "ifnot" } ] } ] },
      { "name": "Idle", "length": 1, "loop": true } ] } ] })json");
  a.SetFloat("Speed", 2.0f);
  a.Update(0.1f);  // played at 1; the hook sets 2 for the next step
  a.Update(0.1f);
  // The first step runs at speed 1 and the second at 2: 0.1 + 0.2 = 0.3.
  EXPECT_NEAR(a.NormalizedTime(), 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(a.Speed(), 2.0f);
  a.SetBool("Moving", false);
  // Walk's update sets 2 once more before the transition, and its exit then puts 1 back. The order
  // of update before exit is what leaves Idle at normal speed.
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(a.Speed(), 1.0f);
}

// Both layers have a transition on T, but parameters are shared between layers, so the layer that
// runs first takes the trigger away from the other.
TEST_F(AnimatorTest, LayersRunIndependentlyAndTheFirstConsumesASharedTrigger) {
  AnimatorRuntime& a = Make(R"json({
    "parameters": [ { "name": "T", "kind": "trigger" }, { "name": "U", "kind": "trigger" } ],
    "layers": [
      { "name": "Base", "states": [
        { "name": "A", "length": 1, "loop": true, "hooks": [ "Rec" ],
          "transitions": [ { "to": "B", "conditions": [ { "param": "T", "mode": "if" } ] } ] },
        { "name": "B", "length": 1, "loop": true, "hooks": [ "Rec" ] } ] },
      { "name": "Ears", "weight": 0.5, "states": [
        { "name": "Still", "length": 2, "loop": true, "hooks": [ "Rec" ],
          "transitions": [ { "to": "Twitch", "conditions": [ { "param": "T", "mode": "if" } ] },
                           { "to": "Twitch", "conditions": [ { "param": "U", "mode": "if" } ] } ] },
        { "name": "Twitch", "length": 0.5, "hooks": [ "Rec" ] } ] } ] })json");
  EXPECT_EQ(a.LayerCount(), 2);
  EXPECT_EQ(a.LayerIndex("Ears"), 1);
  a.Update(0.5f);
  // Layer 0 finishes its step before layer 1 begins. Still has a 2 s clip, so 0.5 s puts it at
  // 0.25.
  EXPECT_EQ(Journal(), (Lines{"enter A", "update A", "enter Still@1", "update Still@1"}));
  EXPECT_FLOAT_EQ(a.NormalizedTime(1), 0.25f);
  EXPECT_FLOAT_EQ(a.Pose(1).weight, 0.5f);

  a.SetTrigger("T");
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(0), "B");
  // Base used T in this same Update, so Ears did not see it. U, which Ears alone listens for, then
  // gets it to Twitch.
  EXPECT_EQ(a.CurrentStateName(1), "Still");
  a.SetTrigger("U");
  a.Update(0.1f);
  EXPECT_EQ(a.CurrentStateName(1), "Twitch");
  EXPECT_EQ(a.CurrentStateName(0), "B");

  // Weights are clamped, so 3 is stored as 1.
  a.SetLayerWeight(1, 3.0f);
  EXPECT_FLOAT_EQ(a.LayerWeight(1), 1.0f);
  a.Play("Still", 1);
  a.Update(0.0f);
  EXPECT_TRUE(a.IsInState("Still", 1));
}

// "Ghost" is named three times over two states and gives one error, logged during construction.
// The known hook listed between two unknown ones still runs.
TEST_F(AnimatorTest, UnknownHookIsLoggedOnceAndIgnored) {
  Log::Capture cap;
  // Any address would do: the pointer is just stored and handed back.
  void* owner = &cap;
  AnimatorRuntime& a = Make(R"json({ "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "hooks": [ "Ghost", "Rec", "Ghost" ] },
      { "name": "B", "length": 1, "hooks": [ "Ghost" ] } ] } ] })json");
  EXPECT_EQ(cap.Count("unknown state hook \"Ghost\""), 1);
  EXPECT_EQ(cap.Errors(), 1);
  a.SetUser(owner);
  EXPECT_EQ(a.User(), owner);
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"enter A", "update A"}));
}

// Builds up state worth clearing: a set parameter, a changed speed, a current state other than the
// default and a pending Play.
TEST_F(AnimatorTest, ResetReturnsToAFreshRuntimeWithoutHooks) {
  AnimatorRuntime& a = Make(kTwoStates);
  a.SetBool("Go", true);
  a.SetSpeed(3.0f);
  a.Update(0.1f);
  ASSERT_EQ(a.CurrentStateName(), "B");
  a.Play("C");
  Journal();
  a.Reset();
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_FALSE(a.GetBool("Go"));
  EXPECT_EQ(a.Speed(), 1.0f);
  // Reset drops B without calling its exit hook, and A's enter waits for the next Update, as in a
  // new runtime.
  EXPECT_EQ(Journal(), Lines{});
  a.Update(0.1f);
  EXPECT_EQ(Journal(), (Lines{"enter A", "update A"})) << "no pending Play, no exit of B";
}

// The callback runs in the middle of an Update and calls back into the runtime. The nested Update
// is refused and logged, while Play, Reset and the new callback are put off until the outer Update
// is done.
TEST_F(AnimatorTest, CallsFromInsideEventsTakeEffectSafely) {
  Log::Capture cap;
  AnimatorRuntime& a = Make(R"json({ "layers": [ { "name": "L", "states": [
      { "name": "A", "length": 1, "loop": true, "events": [ { "time": 0.5, "message": "Mid" } ] },
      { "name": "B", "length": 1, "loop": true } ] } ] })json");
  int later = 0;
  a.SetEventCallback([&](const AnimationEvent&) {
    a.Update(1.0f);  // refused
    // Order matters: the Reset comes after this Play and wipes it out, which is why A is still
    // current later.
    a.Play("B");
    a.Reset();
    a.SetEventCallback([&](const AnimationEvent&) { ++later; });
  });
  a.Update(0.6f);
  EXPECT_EQ(cap.Count("Update called from inside its own hook or event; ignored."), 1);
  EXPECT_EQ(a.CurrentStateName(), "A");
  EXPECT_EQ(a.NormalizedTime(), 0.0f) << "the Reset waited for the end of the Update";
  // The clock starts from 0 again after the Reset, so this step crosses 0.5 a second time. The
  // event now goes to the replacement, which shows that Reset keeps the callback.
  a.Update(0.6f);
  EXPECT_EQ(a.CurrentStateName(), "A") << "Reset dropped the pending Play";
  EXPECT_EQ(later, 1) << "the replacement callback took over after the Update";
}

// Construction reports the missing controller with one error. After that the runtime can be called
// as usual: it has no layers, refuses Play and gives an empty state name.
TEST(AnimatorRuntime, NullControllerDoesNothing) {
  Log::Capture cap;
  AnimatorRuntime a(nullptr);
  EXPECT_EQ(cap.Errors(), 1);
  a.Update(1.0f);
  a.SetBool("X", true);
  EXPECT_FALSE(a.Play("A"));
  EXPECT_EQ(a.LayerCount(), 0);
  EXPECT_EQ(a.CurrentStateName(), "");
}

// The relay of the game's attack hook: a counter reached through the runtime's user pointer.
struct Relay {
  int method1 = 0;
};

// The cast in the enter hook relies on SetUser having been given a Relay, as the test does before
// its first update. Leaving the state drops a DamageTaken that arrived during the attack, so that
// it does not linger as a set trigger.
class AttackHook : public StateHook {
 public:
  void OnStateEnter(AnimatorRuntime&, const StateInfo&, int) override {
    ++static_cast<Relay*>(User())->method1;
  }
  void OnStateExit(AnimatorRuntime& a, const StateInfo&, int) override {
    a.ResetTrigger("DamageTaken");
  }
};

TEST(AnimatorContentRun, AnimalFightsAndDiesAsTheBehaviourDrivesIt) {
  const auto loaded = LoadControllerFile(Paths::ContentPath("animation/animal.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  StateHookRegistry reg;
  reg.Register("NPCAttackSMB", [] { return std::make_unique<AttackHook>(); });
  Log::Capture cap;
  AnimatorRuntime a(loaded.value(), &reg);
  Relay relay;
  a.SetUser(&relay);
  // Steps in frames of 1/60 s, about 30 for half a second. The float sum may add or drop a frame
  // at the end, so the checks are placed where one frame makes no difference.
  auto run = [&](float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) a.Update(1.0f / 60.0f);
  };
  run(0.5f);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  a.SetBool("Idle", false);  // Walk
  run(0.5f);
  EXPECT_EQ(a.CurrentStateName(), "Walk");
  a.SetBool("Agrro", true);  // battle locomotion
  run(0.5f);
  EXPECT_EQ(a.CurrentStateName(), "Run");
  a.SetBool("AttackRange", true);  // stands in range until the attack is re-armed
  run(0.5f);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_EQ(relay.method1, 0);

  // DamageTaken is set together with the attack so that the exit hook has something to clear; the
  // check after the attack looks for exactly that.
  a.SetTrigger("AttackEnable");
  a.SetTrigger("DamageTaken");
  run(0.3f);
  EXPECT_EQ(a.CurrentStateName(), "Attack");
  EXPECT_EQ(relay.method1, 1);
  run(1.0f);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_EQ(relay.method1, 1) << "one strike per entry";
  EXPECT_FALSE(a.GetBool("DamageTaken")) << "reset when the attack state was left";

  // Entering the attack a second time adds one more strike, so the count follows entries and not
  // frames.
  a.SetTrigger("AttackEnable");
  run(0.3f);
  EXPECT_EQ(relay.method1, 2);

  a.Play("Death");
  // An attack trigger set after the Play must not pull the animal out of Death again.
  a.SetTrigger("AttackEnable");
  run(3.0f);
  EXPECT_EQ(a.CurrentStateName(), "Death");
  EXPECT_GE(a.NormalizedTime(), 1.0f);
  // Unknown parameters and states log errors, so zero errors also means that the names used here
  // exist in the content file.
  EXPECT_EQ(cap.Errors(), 0);
}

}  // namespace
}  // namespace wk
