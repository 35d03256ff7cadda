// Awkward uses of the scene model, routines, delayed calls, events and the clock: the things that
// game code does from inside hooks and that broke the engine before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "support/TestWorld.h"

namespace {

// Drives the engine through TestWorld and checks exact results when hooks, routines, delayed calls
// and events act on the very objects that are calling them. EdgeProbe appends "label.hook" to the
// fixture's trace through g_trace, then runs an action supplied by the test. Worker supplies
// coroutines and a Ping that can be invoked by name, and the FrameGuard locals in its routines
// turn leaked coroutine frames into a nonzero g_alive_frames. SetUp connects these globals and
// TearDown disconnects them. A typical test builds entities, runs a frame to get past the wake-up,
// clears the trace, then compares the whole of what follows, order included.
std::vector<std::string>* g_trace = nullptr;
// What the probe labelled "hook" does in Awake, for probes that come from a scene file.
std::function<void(wk::Component&)> g_awake_hook;

// Records its hooks; each hook may run one extra action given by the test.
struct EdgeProbe : wk::Component {
  // Prefix of the trace entries. Probe() assigns it after AddComponent returns, so a hook that
  // runs inside AddComponent is still noted under the default "p".
  std::string label = "p";
  // Empty unless a test fills them; Run skips empty ones.
  std::function<void(EdgeProbe&)> on_awake, on_enable, on_start, on_update, on_fixed, on_disable,
      on_destroy;
  int updates = 0;
  void Note(const char* hook) {
    if (g_trace) g_trace->push_back(label + "." + hook);
  }
  // The copy keeps the running closure alive even if the action assigns to its own slot; a
  // replacement takes effect from the next call.
  static void Run(std::function<void(EdgeProbe&)>& fn, EdgeProbe& self) {
    if (fn) {
      auto copy = fn;  // the hook may clear or replace itself
      copy(self);
    }
  }
  void Awake() override {
    Note("Awake");
    // A probe made by a scene load can't be given on_awake in time, so the global hook stands in
    // for it. This relies on the label being filled from the file before Awake runs.
    if (label == "hook" && g_awake_hook) g_awake_hook(*this);
    Run(on_awake, *this);
  }
  void OnEnable() override {
    Note("OnEnable");
    Run(on_enable, *this);
  }
  void Start() override {
    Note("Start");
    Run(on_start, *this);
  }
  // FixedUpdate and Update leave no note, so the traces don't depend on how many frames or steps a
  // test runs.
  void FixedUpdate() override { Run(on_fixed, *this); }
  void Update() override {
    ++updates;
    Run(on_update, *this);
  }
  void OnDisable() override {
    Note("OnDisable");
    Run(on_disable, *this);
  }
  void OnDestroy() override {
    Note("OnDestroy");
    Run(on_destroy, *this);
  }
  // Lets scene JSON set the label. Instantiated copies carry it too, which is why a copy of "b"
  // first reports as "b.Awake".
  static void Describe(wk::TypeBuilder<EdgeProbe>& t) { t.Field("label", &EdgeProbe::label); }
};

// Counts how many of its routine frames are alive (locals of this type live in the frames).
int g_alive_frames = 0;
// Counts up when the body reaches the guard and down when the frame is destroyed, even if the
// routine is still suspended at an await. Don't copy a guard: the implicit copy constructor
// doesn't count up, but the copy's destructor would count down.
struct FrameGuard {
  FrameGuard() { ++g_alive_frames; }
  ~FrameGuard() { --g_alive_frames; }
};

struct Worker : wk::Component {
  std::vector<std::string> steps;
  int pings = 0;
  std::function<void(Worker&)> on_ping;
  // The count goes up before the callback, so on_ping sees the number of the call in progress: 3
  // during the third.
  void Ping() {
    ++pings;
    if (on_ping) on_ping(*this);
  }
  wk::Routine InnerWaits() {
    FrameGuard g;
    steps.push_back("inner");
    co_await wk::WaitSeconds(1);
    steps.push_back("inner done");
  }
  // Awaiting the inner routine keeps both frames alive during its wait, so g_alive_frames reads 2
  // until the inner one ends or the outer one is stopped.
  wk::Routine OuterWaits() {
    FrameGuard g;
    co_await InnerWaits();
    steps.push_back("outer done");
  }
  // Stops itself while its own body is executing, so the frame has to last until the next await.
  // "never" would show that a stopped routine had been resumed.
  wk::Routine StopsAll() {
    FrameGuard g;
    StopAllRoutines();
    co_await wk::NextFrame();
    steps.push_back("never");
  }
  // Destroy is deferred, so the body still reaches the await with its component alive. Resuming
  // after that would touch the steps of a dead Worker.
  wk::Routine DestroysItsEntity() {
    FrameGuard g;
    wk::Destroy(&entity());
    co_await wk::NextFrame();
    steps.push_back("never");
  }
  // Has no end of its own and must be stopped from outside. It adds one "tick" per frame after the
  // one it starts in, so two frames give two entries.
  wk::Routine Ticks() {
    FrameGuard g;
    for (;;) {
      co_await wk::NextFrame();
      steps.push_back("tick");
    }
  }
  // Registers Ping by name, which lets Invoke("Ping", 5) work without a callable.
  static void Describe(wk::TypeBuilder<Worker>& t) { t.Method("Ping", &Worker::Ping); }
};

class Edge : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::TypeRegistry::Get().Add<EdgeProbe>("EdgeProbe");
    wk::TypeRegistry::Get().Add<Worker>("Worker");
    g_trace = &trace;
    // Starts from zero so that a count left by a failed test doesn't carry over into this one.
    g_alive_frames = 0;
  }
  void TearDown() override {
    // g_trace points into this fixture and g_awake_hook may hold references to a test's locals, so
    // neither may outlive the test.
    g_trace = nullptr;
    g_awake_hook = nullptr;
  }
  // For a test that needs the label or an action in place before Awake, call this on an inactive
  // entity and switch the entity on afterwards.
  EdgeProbe* Probe(wk::Entity* e, std::string label) {
    EdgeProbe* p = e->AddComponent<EdgeProbe>();
    p->label = std::move(label);
    return p;
  }
  std::vector<std::string> trace;
  using Trace = std::vector<std::string>;
};

// ---- re-parenting -------------------------------------------------------------------------------

TEST_F(Edge, ReparentingBetweenActiveAndInactiveParentsRunsEachHookOnce) {
  TestWorld tw;
  wk::Entity* on = tw.Create("on");
  wk::Entity* off = tw.Create("off");
  off->SetActive(false);
  wk::Entity* c = tw.Create("c", on);
  Probe(c, "c");
  tw.Frames(1);
  trace.clear();
  // The hooks run inside SetParent itself: the trace is compared before another frame runs. Going
  // dark gives one OnDisable, coming back gives one OnEnable, and the repeated call adds nothing.
  c->SetParent(off);
  EXPECT_FALSE(c->ActiveInHierarchy());
  c->SetParent(on);
  c->SetParent(on);  // no change: nothing happens
  EXPECT_EQ(trace, (Trace{"c.OnDisable", "c.OnEnable"}));

  // A child that never woke under an inactive parent wakes when moved out.
  wk::Entity* sleeper = tw.Create("s", off);
  Probe(sleeper, "s");
  EXPECT_EQ(trace.size(), 2u);
  // This probe has had no Awake yet, so becoming active has to give Awake before OnEnable, unlike
  // "c" above. The frame afterwards is there for Start.
  sleeper->SetParent(nullptr);
  tw.Frames(1);
  EXPECT_EQ(trace, (Trace{"c.OnDisable", "c.OnEnable", "s.Awake", "s.OnEnable", "s.Start"}));
}

TEST_F(Edge, SetParentInsideOnEnableMovesItUnderAnInactiveParent) {
  TestWorld tw;
  wk::Entity* off = tw.Create("off");
  off->SetActive(false);
  wk::Entity* e = tw.Create("e");
  e->SetActive(false);
  EdgeProbe* a = Probe(e, "a");
  Probe(e, "b");
  // Set while the entity is inactive, otherwise OnEnable would be over before the action existed.
  // It then fires halfway through the wake-up, between a's turn and b's, so the walk over the
  // components must check again whether the entity is still active.
  a->on_enable = [off](EdgeProbe& self) { self.entity().SetParent(off); };
  e->SetActive(true);
  tw.Frames(2);
  // The entity was off again before b's turn: b stays asleep; a went dark; no Start for either.
  EXPECT_EQ(trace, (Trace{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  EXPECT_FALSE(a->IsActiveAndEnabled());
}

// ---- instantiate --------------------------------------------------------------------------------

TEST_F(Edge, InstantiateOfInactiveOriginalAndOfDisabledComponents) {
  TestWorld tw;
  wk::Entity* src = tw.Create("src");
  src->SetActive(false);
  Probe(src, "a");
  wk::Entity* kid = tw.Create("kid", src);
  Probe(kid, "k")->set_enabled(false);
  // The copy takes over the inactive state of the original, so making it wakes nothing and the
  // trace stays empty.
  wk::Entity* copy = tw.world().Instantiate(*src);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->active_self());
  EXPECT_TRUE(trace.empty());
  copy->SetActive(true);
  tw.Frames(1);
  // "k" is disabled, so it gets Awake but neither OnEnable nor Start. Both Awakes come before a's
  // Start, which waits for the frame.
  EXPECT_EQ(trace, (Trace{"a.Awake", "a.OnEnable", "k.Awake", "a.Start"}));
  EXPECT_FALSE(copy->child(0)->GetComponent<EdgeProbe>()->enabled());
  EXPECT_FALSE(src->ActiveInHierarchy());
}

TEST_F(Edge, InstantiateInsideUpdate) {
  TestWorld tw;
  wk::EntityRef made;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "EdgeProbe", "label": "a"}]},
                           {"name": "B", "components": [{"type": "EdgeProbe", "label": "b"}]}]})");
  tw.Frames(1);
  trace.clear();
  wk::Entity* proto = tw.Find("B");
  ASSERT_NE(proto, nullptr);
  EdgeProbe* pa = tw.Find("A")->GetComponent<EdgeProbe>();
  pa->on_update = [&made, proto](EdgeProbe& self) {
    // Without this check each Update would make another copy.
    if (made) return;
    made = wk::Instantiate(*proto);
    // Awake and OnEnable have already run inside Instantiate under the copied label "b", so the
    // new label first shows in Start.
    made->GetComponent<EdgeProbe>()->label = "copy";
    (void)self;
  };
  // Start comes before Update within a frame, so a copy made in Update needs the second frame to
  // get its Start.
  tw.Frames(2);
  ASSERT_TRUE(made);
  EXPECT_EQ(trace, (Trace{"b.Awake", "b.OnEnable", "copy.Start"}));
}

// ---- destroy ------------------------------------------------------------------------------------

TEST_F(Edge, DestroyParentAndChildInOneFrameEitherOrder) {
  for (bool child_first : {false, true}) {
    trace.clear();
    TestWorld tw;
    wk::Entity* p = tw.Create("p");
    wk::Entity* c = tw.Create("c", p);
    Probe(p, "p");
    Probe(c, "c");
    tw.Frames(1);
    trace.clear();
    // Nothing is freed until the frame ends, so the second Destroy still gets a valid pointer in
    // both orders.
    if (child_first) tw.world().Destroy(c);
    tw.world().Destroy(p);
    if (!child_first) tw.world().Destroy(c);
    tw.Frames(1);
    // Child first, the two entities go one after the other, each with its own pair of hooks.
    // Parent first, the subtree goes as one: both OnDisable calls, then both OnDestroy calls, and
    // the later request for the child adds nothing.
    if (child_first)
      EXPECT_EQ(trace, (Trace{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    else
      EXPECT_EQ(trace, (Trace{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
    EXPECT_EQ(tw.world().active_scene().roots().size(), 0u);
  }
}

TEST_F(Edge, DestroyThenSetActiveStillGoesOnceAtTheEnd) {
  TestWorld tw;
  wk::Entity* e = tw.Create("e");
  Probe(e, "e");
  tw.Frames(1);
  trace.clear();
  wk::EntityRef ref = e;
  tw.world().Destroy(e);
  // A pending destroy doesn't freeze the entity: switching it off and on still runs both hooks at
  // once. The last two trace entries come from the end of the frame, and two Destroy requests
  // still give a single OnDestroy.
  e->SetActive(false);
  e->SetActive(true);
  tw.world().Destroy(e);
  tw.Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(trace, (Trace{"e.OnDisable", "e.OnEnable", "e.OnDisable", "e.OnDestroy"}));
}

TEST_F(Edge, DestroyFromOnDestroyOfAnotherEntityIsTakenInTheSamePass) {
  TestWorld tw;
  wk::Entity* a = tw.Create("a");
  wk::Entity* b = tw.Create("b");
  wk::EntityRef bref = b;
  // Asks for another destroy while the pending ones are being handled. The single frame below has
  // to remove b as well, so the pass must pick up requests added while it runs.
  Probe(a, "a")->on_destroy = [bref](EdgeProbe&) { wk::Destroy(bref.Get()); };
  Probe(b, "b");
  tw.Frames(1);
  tw.world().Destroy(a);
  tw.Frames(1);
  EXPECT_FALSE(bref);
}

// ---- routines -----------------------------------------------------------------------------------

TEST_F(Edge, RoutinesFromOnEnableRunAndFromOnDisableOrOnDestroyAreRefused) {
  TestWorld tw;
  wk::Entity* e = tw.Create("e");
  e->SetActive(false);
  // The Worker is added before the probe, so it is already enabled when the probe's OnEnable
  // starts a routine on it.
  Worker* w = e->AddComponent<Worker>();
  EdgeProbe* p = Probe(e, "p");
  p->on_enable = [w](EdgeProbe&) { w->StartRoutine("t", w->Ticks()); };
  p->on_disable = [w](EdgeProbe&) { w->StartRoutine("t2", w->Ticks()); };
  e->SetActive(true);
  // True without a frame in between, since StartRoutine takes effect at once.
  EXPECT_TRUE(w->IsRoutineRunning("t"));
  tw.Frames(2);
  EXPECT_EQ(w->steps.size(), 2u);
  e->SetActive(false);
  EXPECT_FALSE(w->IsRoutineRunning("t"));
  EXPECT_FALSE(w->IsRoutineRunning("t2"));
  // Covers the frame of "t", ended by the switch-off, and that of the refused "t2", which was
  // created as an argument before StartRoutine could turn it down.
  EXPECT_EQ(g_alive_frames, 0);
  EXPECT_TRUE(tw.log().Contains("couldn't be started"));
  // From OnDestroy of its own component: refused as well, nothing left behind.
  Worker* w2 = tw.Create("x")->AddComponent<Worker>();
  EdgeProbe* p2 = Probe(&w2->entity(), "p2");
  p2->on_destroy = [w2](EdgeProbe&) { w2->StartRoutine("late", w2->Ticks()); };
  tw.world().Destroy(&w2->entity());
  tw.Frames(2);
  EXPECT_EQ(g_alive_frames, 0);
  // Zero alive frames alone could hide a stale scheduler entry, so the entries are counted as
  // well.
  EXPECT_EQ(tw.world().scheduler().Count(), 0);
}

TEST_F(Edge, StopAllInsideARoutineAndSelfDestroyThenWait) {
  TestWorld tw;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  w->StartRoutine("t", w->Ticks());
  // StartRoutine runs the body up to its first await, so StopAllRoutines has already happened when
  // this returns and the checks need no frame.
  w->StartRoutine("s", w->StopsAll());
  EXPECT_FALSE(w->IsRoutineRunning("t"));
  EXPECT_FALSE(w->IsRoutineRunning("s"));
  tw.Frames(3);
  EXPECT_TRUE(w->steps.empty());
  EXPECT_EQ(g_alive_frames, 0);

  Worker* d = tw.Create("d")->AddComponent<Worker>();
  // From the next frame on, d dangles, so the checks below go through the entity's name and the
  // counters.
  d->StartRoutine("d", d->DestroysItsEntity());
  tw.Frames(3);
  EXPECT_EQ(tw.Find("d"), nullptr);
  EXPECT_EQ(g_alive_frames, 0);
  EXPECT_EQ(tw.world().scheduler().Count(), 0);
}

TEST_F(Edge, NestedRoutineStoppedWhileTheInnerOneWaits) {
  TestWorld tw;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  w->StartRoutine("o", w->OuterWaits());
  EXPECT_EQ(g_alive_frames, 2);
  // These five frames must stay short of the inner wait of one second, or "inner done" would
  // appear before the stop.
  tw.Frames(5);
  w->StopRoutine("o");
  EXPECT_EQ(g_alive_frames, 0);
  // Runs past the moment when the inner wait would have ended, to show that stopping the outer
  // routine also dropped the inner one.
  tw.Advance(2);
  EXPECT_EQ(w->steps, (std::vector<std::string>{"inner"}));
  // And run to the end, the inner frame goes when it finishes.
  w->StartRoutine("o", w->OuterWaits());
  // Long enough for the one-second wait. The first "inner" in the expected list is left from the
  // stopped run.
  tw.Advance(1.5);
  EXPECT_EQ(w->steps, (std::vector<std::string>{"inner", "inner", "inner done", "outer done"}));
  EXPECT_EQ(g_alive_frames, 0);
}

// ---- delayed calls ------------------------------------------------------------------------------

TEST_F(Edge, InvokeFromADelayedCallAndCancelInsideTheCall) {
  TestWorld tw;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  int chained = 0;
  w->Invoke("first", 0.1f, [w, &chained] {
    ++chained;
    // Queues a call with no delay while the delayed calls are being run. It must neither be lost
    // nor disturb the call in progress, so chained reaches 2.
    w->Invoke("second", 0, [&chained] { ++chained; });
  });
  tw.Advance(0.5);
  EXPECT_EQ(chained, 2);
  EXPECT_FALSE(w->IsInvoking("first"));
  EXPECT_FALSE(w->IsInvoking("second"));

  w->on_ping = [](Worker& self) {
    // Cancels the repeating call from inside itself. At 0.1 seconds apart, the two seconds below
    // would fit about twenty calls, so stopping at 3 shows that it isn't scheduled again.
    if (self.pings == 3) self.CancelInvoke("Ping");
  };
  w->InvokeRepeating("Ping", 0.1f, 0.1f);
  tw.Advance(2);
  EXPECT_EQ(w->pings, 3);
  EXPECT_FALSE(w->IsInvoking("Ping"));
  // Counting stays right: a new invoke is seen, cancelling all clears it.
  w->Invoke("Ping", 5);
  EXPECT_TRUE(w->IsInvoking("Ping"));
  w->CancelInvoke();
  EXPECT_FALSE(w->IsInvoking("Ping"));
}

TEST_F(Edge, DelayedCallOfADestroyedComponentNeverRuns) {
  TestWorld tw;
  int gone_pings = 0, kept_pings = 0;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  Worker* kept = tw.Create("kept")->AddComponent<Worker>();
  w->on_ping = [&](Worker&) { ++gone_pings; };
  kept->on_ping = [&](Worker&) { ++kept_pings; };
  w->Invoke("Ping", 0.1f);
  kept->Invoke("Ping", 0.1f);
  EXPECT_TRUE(w->IsInvoking("Ping"));
  // The entity goes before the 0.1 seconds are up, and its pending call must go with it, or Ping
  // would run on freed memory.
  tw.world().Destroy(&w->entity());
  tw.Advance(1);
  EXPECT_EQ(gone_pings, 0);
  EXPECT_EQ(kept_pings, 1);  // the same call on a living component does run
}

// ---- events -------------------------------------------------------------------------------------

TEST_F(Edge, EventRaisedRecursively) {
  wk::Event<int> ev;
  std::vector<int> seen;
  wk::Connection late;
  wk::Connection second;
  wk::Connection first = ev.Subscribe([&](int depth) {
    seen.push_back(depth);
    // Each handler call raises the next depth before second hears its own, so 0, 1, 2, 3 come
    // first and second's entries follow from the deepest outwards: 103, 102, 101, 100.
    if (depth < 3) ev.Raise(depth + 1);
  });
  second = ev.Subscribe([&](int depth) {
    seen.push_back(100 + depth);
    // At this point first is still on the stack for depths 0 and 1, so unsubscribing must not
    // destroy its callable while it runs.
    if (depth == 2) ev.Unsubscribe(first);
    // Subscribes in the middle of a raise. No entry above 1000 appears in the first result, so a
    // new handler isn't called by the raises already under way; it first hears Raise(9), as 1009.
    if (depth == 3 && !late) late = ev.Subscribe([&](int d) { seen.push_back(1000 + d); });
  });
  ev.Raise(0);
  // 0 -> 1 -> 2 -> 3 nested, unsubscribing `first` at depth 2 stops it in the outer raises too.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 103, 102, 101, 100}));
  seen.clear();
  ev.Raise(9);
  EXPECT_EQ(seen, (std::vector<int>{109, 1009}));
  // second and late remain.
  EXPECT_EQ(ev.Count(), 2);
}

// ---- scenes -------------------------------------------------------------------------------------

TEST_F(Edge, LoadSceneTwiceInAFrameLoadsTheLastAndFromAwakeLoadsNextFrame) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A"}]})", "one");
  int loads = 0;
  // Subscribed after the first Load, so that one isn't counted and loads stays 0 when the request
  // fails.
  wk::Connection sub = tw.world().OnSceneLoaded.Subscribe([&](wk::Scene&) { ++loads; });
  wk::Entity* keep = tw.Create("keeper");
  Probe(keep, "k");
  tw.world().DontDestroyOnLoad(keep);
  tw.world().LoadScene("no_such_scene_a");
  // Replaces the request made just before. Both names are missing on purpose: the log then tells
  // which one was tried, "a" zero times and "b" once.
  tw.world().LoadScene("no_such_scene_b");
  tw.Frames(1);
  EXPECT_EQ(tw.log().Count("no_such_scene_a"), 0);
  EXPECT_EQ(tw.log().Count("no_such_scene_b"), 1);
  EXPECT_EQ(loads, 0);
  EXPECT_NE(tw.Find("A"), nullptr);  // a failed load leaves the scene as it was
  // The failed request must be cleared too, or it would be tried again in the next frame.
  EXPECT_FALSE(tw.world().scene_load_pending());
  // loads is declared after tw and so dies first; the handler that refers to it must be gone by
  // then.
  tw.world().OnSceneLoaded.Unsubscribe(sub);
}

TEST_F(Edge, DontDestroyOnLoadOfAChildKeepsItsWorldPose) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  p->transform().set_local_position({1, 2, 3});
  p->transform().set_local_euler_angles({0, 90, 0});
  p->transform().set_local_scale({2, 2, 2});
  wk::Entity* c = tw.Create("c", p);
  // Under a parent scaled by 2, the child sits 2 units from it, so a local offset copied over
  // unchanged would put it in the wrong place.
  c->transform().set_local_position({1, 0, 0});
  Probe(c, "c");
  tw.Frames(1);
  const wk::Vec3 before = c->transform().position();
  tw.world().DontDestroyOnLoad(c);
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(c->scene(), &tw.world().persistent_scene());
  EXPECT_LT(glm::length(c->transform().position() - before), 1e-4f);
  // Without the parent, the local scale has to take over its factor: 1 * 2 = 2.
  EXPECT_LT(glm::length(c->transform().local_scale() - wk::Vec3(2)), 1e-4f);
  // Drops whatever the move itself caused; what is checked is that the scene change runs no hook
  // on the survivor.
  trace.clear();
  tw.Load(R"({"entities": []})", "empty");
  EXPECT_EQ(tw.world().Find("c"), c);
  EXPECT_TRUE(trace.empty());
}

TEST_F(Edge, StaticInstanceAfterTheComponentIsDestroyed) {
  TestWorld tw;
  // Static, so it outlives both components and must notice for itself that its object is gone.
  static wk::StaticInstance<EdgeProbe> instance;
  EdgeProbe* a = Probe(tw.Create("a"), "a");
  EXPECT_EQ(instance.Get(), a);
  // Destroys the component and leaves its entity in place.
  tw.world().Destroy(a);
  tw.Frames(1);
  EXPECT_EQ(instance.Get(), nullptr);
  EdgeProbe* b = Probe(tw.Create("b"), "b");
  // The empty result just before must not stick: a new component has to be found by the same
  // instance.
  EXPECT_EQ(instance.Get(), b);
  // No frame runs before the check, so the instance has to be empty as soon as the immediate
  // destroy returns.
  tw.world().DestroyImmediate(&b->entity());
  EXPECT_EQ(instance.Get(), nullptr);
}

TEST_F(Edge, SiblingIndexEdgeValues) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  wk::Entity* a = tw.Create("a", p);
  wk::Entity* b = tw.Create("b", p);
  wk::Entity* c = tw.Create("c", p);
  auto order = [p] {
    std::string s;
    for (const auto& ch : p->children()) s += ch->name();
    return s;
  };
  // Out-of-range indices are clamped: -5 acts as 0 and turns "abc" into "cab", and 1000 acts as
  // the last place.
  c->set_sibling_index(-5);
  EXPECT_EQ(order(), "cab");
  c->set_sibling_index(1000);
  EXPECT_EQ(order(), "abc");
  a->transform().SetAsLastSibling();
  EXPECT_EQ(order(), "bca");
  // Setting the index a child already has must leave the order alone, although moving could mean
  // taking it out and putting it back.
  b->set_sibling_index(b->sibling_index());
  EXPECT_EQ(order(), "bca");
  EXPECT_EQ(a->sibling_index(), 2);
  // Roots of the scene as well.
  wk::Entity* q = tw.Create("q");
  // Puts q in front of p among the roots, which shifts p from 0 to 1.
  q->set_sibling_index(0);
  EXPECT_EQ(tw.world().active_scene().roots().front().get(), q);
  EXPECT_EQ(p->sibling_index(), 1);
}

// ---- transforms ---------------------------------------------------------------------------------

glm::mat4 Trs(const wk::Vec3& p, const wk::Vec3& euler, const wk::Vec3& s) {
  // With column vectors the rightmost factor applies first: scale, then rotate, then translate.
  // The angles go through wk::EulerToQuat, so the comparison is about how levels combine, not
  // about the angle convention.
  return glm::translate(glm::mat4(1), p) * glm::mat4_cast(wk::EulerToQuat(euler)) *
         glm::scale(glm::mat4(1), s);
}

TEST_F(Edge, DeepHierarchyWithNonUniformScaleMatchesMatrices) {
  TestWorld tw;
  struct Level {
    wk::Vec3 p, e, s;
  };
  // Rotation below non-uniform scale gives shear, which no single position, rotation and scale can
  // express. The last level also mirrors x and pitches to 89 degrees.
  const std::vector<Level> levels = {{{1, 2, 3}, {10, 20, 30}, {2, 1, 0.5f}},
                                     {{-1, 0.5f, 2}, {0, 90, 0}, {1, 3, 1}},
                                     {{0, -2, 1}, {45, 0, -30}, {0.5f, 0.5f, 2}},
                                     {{3, 1, -1}, {-20, 170, 5}, {1, 1, 1}},
                                     {{0.2f, 0.3f, 0.4f}, {89, 10, 0}, {-1, 2, 1}}};
  wk::Entity* parent = nullptr;
  glm::mat4 m(1);
  wk::Entity* leaf = nullptr;
  for (const Level& l : levels) {
    leaf = tw.Create("n", parent);
    leaf->transform().set_local_position(l.p);
    leaf->transform().set_local_euler_angles(l.e);
    leaf->transform().set_local_scale(l.s);
    // Parent on the left: after the loop m is the product of the five local matrices, root first,
    // which takes leaf space to world space.
    m = m * Trs(l.p, l.e, l.s);
    parent = leaf;
  }
  auto near = [](const wk::Vec3& a, const wk::Vec3& b) { return glm::length(a - b) < 1e-3f; };
  const wk::Vec3 pt(0.7f, -1.3f, 2.1f);
  // glm stores columns, so m[3] is the translation.
  EXPECT_TRUE(near(leaf->transform().position(), wk::Vec3(m[3])));
  EXPECT_TRUE(near(leaf->transform().TransformPoint(pt), wk::Vec3(m * glm::vec4(pt, 1))));
  EXPECT_TRUE(near(leaf->transform().InverseTransformPoint(wk::Vec3(m * glm::vec4(pt, 1))), pt));
  // Comparing the columns also catches lost shear, which the position alone wouldn't show.
  const glm::mat4 l2w = leaf->transform().LocalToWorld();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(wk::Vec3(l2w[i]), wk::Vec3(m[i]))) << i;

  // Moving a node of the middle in world space, then back, puts the leaf back.
  wk::Entity* mid = leaf->parent()->parent();
  const wk::Vec3 leaf_before = leaf->transform().position();
  const wk::Vec3 mid_before = mid->transform().position();
  mid->transform().set_position({5, 5, 5});
  EXPECT_TRUE(near(mid->transform().position(), {5, 5, 5}));
  mid->transform().set_position(mid_before);
  EXPECT_TRUE(near(leaf->transform().position(), leaf_before));

  // Re-parenting with keep_world under a rotated, non-uniformly scaled parent keeps the point.
  wk::Entity* loose = tw.Create("loose");
  // A root at this point, so its local and world poses are the same.
  loose->transform().set_position({4, -2, 7});
  loose->transform().set_euler_angles({0, 30, 0});
  const wk::Quat rot_before = loose->transform().rotation();
  loose->SetParent(leaf, true);
  EXPECT_TRUE(near(loose->transform().position(), {4, -2, 7}));
  // A quaternion and its negative are the same rotation, hence the absolute value; 1 means equal.
  EXPECT_GT(std::abs(glm::dot(loose->transform().rotation(), rot_before)), 0.9999f);
  loose->SetParent(nullptr, true);
  EXPECT_TRUE(near(loose->transform().position(), {4, -2, 7}));
  EXPECT_TRUE(near(loose->transform().local_scale(), {1, 1, 1}));
}

TEST_F(Edge, EulerRoundTripsNearGimbalLock) {
  // Takes in both poles, values just beside them, and 270, which is the same angle as -90.
  for (float x : {-90.0f, -89.99f, -89.5f, -45.0f, 0.0f, 45.0f, 89.5f, 89.99f, 90.0f, 270.0f}) {
    for (float y : {0.0f, 37.0f, 180.0f, -120.0f}) {
      for (float z : {0.0f, 15.0f, -160.0f}) {
        const wk::Quat q = wk::EulerToQuat({x, y, z});
        const wk::Vec3 e = wk::QuatToEuler(q);
        const wk::Quat back = wk::EulerToQuat(e);
        // Compares rotations rather than angles: at an x of plus or minus 90, y and z turn about
        // the same axis, so many triples are equally right.
        EXPECT_GT(std::abs(glm::dot(q, back)), 0.99999f) << x << " " << y << " " << z;
        for (int i = 0; i < 3; ++i) {
          // Angles come back in the range from 0 up to but not including 360, so an input of -120
          // can't be returned as -120.
          EXPECT_GE(e[i], 0.0f);
          EXPECT_LT(e[i], 360.0f);
        }
      }
    }
  }
}

// ---- time ---------------------------------------------------------------------------------------

TEST_F(Edge, OddFrameTimesAndTheStepCap) {
  TestWorld tw;
  EdgeProbe* p = Probe(tw.Create("p"), "p");
  int steps = 0;
  p->on_fixed = [&steps](EdgeProbe&) { ++steps; };
  // Zero, negative, NaN and infinite frame times must not move the clock. A NaN let into the
  // accumulated time would stay there for good, hence the isfinite check below.
  tw.Frames(1, 0.0f);
  tw.Frames(1, -1.0f);
  tw.Frames(1, std::nanf(""));
  tw.Frames(1, INFINITY);
  EXPECT_EQ(steps, 0);
  tw.Frames(1, 1e9f);
  EXPECT_EQ(steps, 16);  // only the huge frame moves game time, by the longest frame
  EXPECT_TRUE(std::isfinite(wk::Time::Now()));
  EXPECT_NEAR(wk::Time::Now(), wk::Time::kMaxFrame, 1e-5);
  // A long stall at a high time scale: at most the cap of steps, and the rest is dropped.
  wk::Time::SetScale(4);
  steps = 0;
  // The frame is cut to kMaxFrame and then multiplied by 4, which is still more than 20 steps'
  // worth.
  tw.Frames(1, 10.0f);
  EXPECT_EQ(steps, 20);
  steps = 0;
  // 0.005 * 4 = 0.02 game seconds, one step's worth. Any backlog kept from the stall would show up
  // here as extra steps.
  tw.Frames(1, 0.005f);
  EXPECT_EQ(steps, 1);
  // The scale is static state, so it is put back by hand.
  wk::Time::SetScale(1);
}

TEST_F(Edge, TimeScaleChangedInsideAFixedStep) {
  TestWorld tw;
  EdgeProbe* p = Probe(tw.Create("p"), "p");
  int steps = 0;
  p->on_fixed = [&steps](EdgeProbe&) {
    // Inside a fixed step, Delta must read the step's length and not that of the frame.
    EXPECT_FLOAT_EQ(wk::Time::Delta(), wk::Time::kFixedStep);
    if (++steps == 1) wk::Time::SetScale(0);
  };
  tw.Frames(1, 0.1f);
  EXPECT_EQ(steps, 5);  // the frame's steps were already owed
  // A whole second of real time at scale 0 earns no steps, and the five more after the scale
  // returns show that it isn't caught up later.
  tw.Frames(10, 0.1f);
  EXPECT_EQ(steps, 5);
  EXPECT_FLOAT_EQ(wk::Time::Delta(), 0);
  wk::Time::SetScale(1);
  tw.Frames(1, 0.1f);
  EXPECT_EQ(steps, 10);
}

TEST_F(Edge, PhysicsClockStaysWithGameTimeAfterTheCapDropsSteps) {
  TestWorld tw;
  EdgeProbe* p = Probe(tw.Create("p"), "p");
  double fixed_now = 0;
  // Inside a fixed step, Now reads the time of the step, which is compared below with the game
  // time after the frame.
  p->on_fixed = [&fixed_now](EdgeProbe&) { fixed_now = wk::Time::Now(); };
  wk::Time::SetScale(4);
  tw.Frames(1, 10.0f);  // far more game time than the capped steps cover
  wk::Time::SetScale(1);
  // If the step clock had just fallen behind by the dropped time, it would still lag after these
  // ordinary frames.
  tw.Frames(30);
  // The last step ran within one step of the frame's game time, as before the stall.
  EXPECT_LE(fixed_now, wk::Time::Now() + 1e-6);
  EXPECT_GT(fixed_now, wk::Time::Now() - wk::Time::kFixedStep - 1e-6);
}

TEST_F(Edge, WaitStartedInAFixedStepLastsItsTime) {
  TestWorld tw;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  EdgeProbe* p = Probe(&w->entity(), "p");
  double started = -1, woke = -1;
  struct Local {
    // A static function keeps its parameters in the coroutine frame. A capturing lambda would
    // leave its captures in the closure, which may be gone when the routine resumes.
    static wk::Routine Wait(double* woke) {
      co_await wk::WaitSeconds(0.5);
      *woke = wk::Time::Now();
    }
  };
  wk::Time::SetScale(4);
  // Makes the cap drop steps first. If the step clock then lagged behind game time, a wait begun
  // in a step would appear to be over too early.
  tw.Frames(1, 10.0f);
  wk::Time::SetScale(1);
  p->on_fixed = [&](EdgeProbe&) {
    // Starts a single routine, in the first step after the stall.
    if (started >= 0) return;
    started = wk::Time::Now();
    w->StartRoutine("wait", Local::Wait(&woke));
  };
  tw.Advance(2);
  ASSERT_GE(woke, 0);
  EXPECT_GE(woke - started, 0.5 - 1e-6);
  // Leaves 0.05 seconds of slack, because the routine can wake no sooner than the first frame
  // after its time is up.
  EXPECT_LT(woke - started, 0.5 + 0.05);
}

TEST_F(Edge, DontDestroyOnLoadOfADetachedEntityIsRefused) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  // The clone belongs to the unique_ptr and to no scene. If the world took it as well, it would
  // have two owners.
  std::unique_ptr<wk::Entity> loose = wk::CloneTree(*p);
  tw.world().DontDestroyOnLoad(loose.get());
  EXPECT_TRUE(tw.log().Contains("DontDestroyOnLoad"));
  EXPECT_TRUE(tw.world().persistent_scene().roots().empty());
}

TEST_F(Edge, HooksDuringTeardownMayMoveAddAndCreate) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  wk::Entity* c = tw.Create("c", p);
  wk::Entity* safe = tw.Create("safe");
  Probe(p, "p")->on_destroy = [](EdgeProbe& self) {
    // A new component and a new child of the dying entity go with it.
    self.entity().AddComponent<EdgeProbe>()->label = "late";
    wk::World::Current().CreateEntity("kid", &self.entity());
    wk::World::Current().CreateEntity("fresh");
  };
  wk::EntityRef sref = safe;
  Probe(c, "c")->on_disable = [sref](EdgeProbe& self) {
    // The child escapes while its parent goes.
    self.entity().SetParent(sref.Get());
  };
  tw.Frames(1);
  trace.clear();
  tw.world().Destroy(p);
  tw.Frames(1);
  EXPECT_EQ(trace, (Trace{"p.OnDisable", "c.OnDisable", "c.OnEnable", "p.OnDestroy"}));
  ASSERT_NE(tw.Find("safe/c"), nullptr);
  EXPECT_TRUE(tw.Find("safe/c")->ActiveInHierarchy());
  EXPECT_EQ(tw.Find("p"), nullptr);
  ASSERT_NE(tw.Find("fresh"), nullptr);
  EXPECT_TRUE(tw.Find("fresh")->ActiveInHierarchy());
}

TEST_F(Edge, SceneUnloadWithHooksThatCreateAndDestroy) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "EdgeProbe", "label": "a"}]},
                           {"name": "B", "children": [{"name": "C",
                             "components": [{"type": "EdgeProbe", "label": "c"}]}]}]})");
  tw.Frames(1);
  wk::EntityRef b = tw.Find("B");
  tw.Find("A")->GetComponent<EdgeProbe>()->on_destroy = [b](EdgeProbe&) {
    // Destroys another root while the unload is working through the roots, so the unload can't
    // rely on the list staying as it was.
    wk::World::Current().DestroyImmediate(b.Get());
    wk::World::Current().CreateEntity("made in unload");
  };
  tw.Find("B/C")->GetComponent<EdgeProbe>()->on_disable = [](EdgeProbe& self) {
    // Asks for a destroy of an entity that is already on its way out, which must not leave a dead
    // pointer behind in the pending list.
    wk::Destroy(&self.entity());
  };
  trace.clear();
  tw.Load(R"({"entities": [{"name": "N"}]})", "next");
  // The entity made during the unload must not slip into the new scene.
  EXPECT_EQ(tw.world().active_scene().roots().size(), 1u);
  EXPECT_NE(tw.Find("N"), nullptr);
  // Gives any request left over from the unload the chance to be handled; the test passes if
  // nothing breaks.
  tw.Frames(2);
}

// A routine local whose destructor starts a routine elsewhere, as "on the way out, fade" does.
struct StartsOnExit {
  Worker* other;
  // Runs when the coroutine frame is destroyed, so the scheduler gets a new routine while it is
  // still removing others.
  ~StartsOnExit() { other->StartRoutine("after", other->Ticks()); }
};
wk::Routine WithExitHook(Worker* other) {
  StartsOnExit hook{other};
  // Never finishes, so the hook's destructor runs when the routine is stopped from outside.
  for (;;) co_await wk::NextFrame();
}

TEST_F(Edge, SwitchingOffEndsEveryRoutineEvenWhenOneStartsAnotherOnTheWayOut) {
  TestWorld tw;
  Worker* filler = tw.Create("filler")->AddComponent<Worker>();
  Worker* other = tw.Create("other")->AddComponent<Worker>();
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  // Plenty of finished routines leave gaps in the scheduler's list.
  for (int i = 0; i < 200; ++i) filler->StartRoutine("f", filler->Ticks());
  w->StartRoutine("exit", WithExitHook(other));
  // Started after "exit", so it must still be found and ended after that routine's destructor has
  // added one to the same list.
  w->StartRoutine("t", w->Ticks());
  filler->StopAllRoutines();
  w->set_enabled(false);
  EXPECT_FALSE(w->IsRoutineRunning("t"));
  tw.Frames(3);
  EXPECT_TRUE(w->steps.empty());
  // The switch-off ends w's routines and leaves alone the one that was just started on another
  // component.
  EXPECT_TRUE(other->IsRoutineRunning("after"));
}

TEST_F(Edge, InstantiateAndLoadSceneFromAwakeDuringASceneLoad) {
  TestWorld tw;
  wk::EntityRef copy;
  g_awake_hook = [&copy](wk::Component&) {
    wk::Entity* b = wk::Find("B");
    ASSERT_NE(b, nullptr);
    // B hasn't had its turn yet, so the copy wakes before its original, and the original must
    // still wake exactly once.
    copy = wk::Instantiate(*b);
    // Requested in the middle of a load, so it has to wait: it is still pending after Load and is
    // tried in the next frame.
    wk::World::Current().LoadScene("no_such_scene");
  };
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "EdgeProbe", "label": "hook"}]},
                           {"name": "B", "components": [{"type": "EdgeProbe", "label": "b"}]}]})");
  ASSERT_TRUE(copy);
  // The hook holds a reference to the local copy, so it is dropped as soon as the load is over.
  g_awake_hook = nullptr;
  // The copy woke as it was made; the original once, in its turn.
  EXPECT_EQ(trace, (Trace{"hook.Awake", "b.Awake", "b.OnEnable", "hook.OnEnable", "b.Awake",
                          "b.OnEnable"}));
  EXPECT_TRUE(tw.world().scene_load_pending());
  tw.Frames(1);
  EXPECT_TRUE(tw.log().Contains("no_such_scene"));
  // A, B and the copy: the failed load left the scene in place.
  EXPECT_EQ(tw.world().active_scene().roots().size(), 3u);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Start"), 2);
}

TEST_F(Edge, AdvanceWithAFrameTimeThatNeverGetsThereReturns) {
  TestWorld tw;
  // Adding steps of zero, a negative number or NaN never reaches one second, so a plain loop would
  // hang. Each call must return and log one line instead.
  for (float dt : {0.0f, -1.0f, std::nanf("")}) tw.world().Advance(1, dt);
  EXPECT_EQ(tw.log().Count("Advance"), 3);
}

TEST_F(Edge, WaitUntilWhoseTestSwitchesItsOwnComponentOff) {
  TestWorld tw;
  Worker* w = tw.Create("w")->AddComponent<Worker>();
  struct Local {
    static wk::Routine Until(Worker* self, int* checks) {
      FrameGuard g;
      co_await wk::WaitUntil([self, checks] {
        // Ends the routine from inside its own test. The next line still reads the captured
        // pointer, so the closure and the frame holding it must last until the test returns.
        if (++*checks == 2) self->set_enabled(false);
        // Reports true for a routine that has just been ended; the scheduler must not resume it,
        // or "never" would be added.
        return *checks >= 2;
      });
      self->steps.push_back("never");
    }
  };
  int checks = 0;
  w->StartRoutine("u", Local::Until(w, &checks));
  tw.Frames(4);
  // Further frames don't run the test again, so the ended wait is no longer polled.
  EXPECT_EQ(checks, 2);
  EXPECT_TRUE(w->steps.empty());
  EXPECT_EQ(g_alive_frames, 0);
  EXPECT_EQ(tw.world().scheduler().Count(), 0);
}

}  // namespace
