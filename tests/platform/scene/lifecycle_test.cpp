// The order of component hooks and what switching things on and off does to them.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace {

// Checks which hooks a component gets, and in what order, when scenes load and unload and when
// entities or components are switched, moved or destroyed. Probe appends "label.hook" to the
// fixture's trace through g_trace, and the tests compare that list exactly. The small helper
// components act or look around during Awake to test the wake-up itself. The parameterized suite
// at the end runs one common check over a table of ways to switch a component on or off.
std::vector<std::string>* g_trace = nullptr;

struct Probe : wk::Component {
  std::string label = "p";
  int updates = 0;
  int fixed = 0;
  void Note(const char* hook) {
    if (g_trace) g_trace->push_back(label + "." + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    // Noted the first time, and only under a label other than the default. Tests that keep "p"
    // therefore needn't care whether a frame was long enough for a fixed step.
    if (fixed++ == 0 && label != "p") Note("FixedUpdate");
  }
  void Update() override {
    // Notes the first call and counts them all: traces stay short, while updates shows whether the
    // component still takes part in frames.
    if (updates++ == 0) Note("Update");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  static void Describe(wk::TypeBuilder<Probe>& t) { t.Field("label", &Probe::label); }
};

// A probe that switches its own entity off when it wakes up.
struct SelfOff : wk::Component {
  // Runs in the middle of the wake-up, so the components after this one and the children below
  // must then be left asleep.
  void Awake() override { entity().SetActive(false); }
};

// Overrides no hook, which makes it useful for counting and for showing that such a component
// isn't scheduled.
struct Quiet : wk::Component {};

// Looks around when it wakes up: what it sees must be the scene as it will be.
struct Looker : wk::Component {
  // Starts at -1 so that an Awake that never ran can't be mistaken for one that found nothing.
  int active_children_seen = -1;
  bool saw_other_root = false;
  void Awake() override {
    active_children_seen = int(entity().GetComponentsInChildren<Quiet>(false).size());
    saw_other_root = wk::FindObjectOfType<Probe>() != nullptr;
  }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::TypeRegistry::Get().Add<Probe>("LifecycleProbe");
    wk::TypeRegistry::Get().Add<SelfOff>("SelfOff");
    wk::TypeRegistry::Get().Add<Quiet>("Quiet");
    wk::TypeRegistry::Get().Add<Looker>("Looker");
    g_trace = &trace;
  }
  // g_trace points into the fixture, which is about to go.
  void TearDown() override { g_trace = nullptr; }
  std::vector<std::string> trace;
};

TEST_F(Lifecycle, SceneLoadRunsHooksInFrameOrder) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "A", "components": [{"type": "LifecycleProbe", "label": "a"}],
     "children": [{"name": "B", "components": [{"type": "LifecycleProbe", "label": "b"}]}]}]})");
  tw.Frames(2, 0.02f);
  // The load wakes one component completely, Awake then OnEnable, before the next, parent before
  // child. Within a frame it is the other way round: each phase covers both components before the
  // next begins. The second frame adds nothing, since Update and FixedUpdate are noted once.
  const std::vector<std::string> want = {"a.Awake",  "a.OnEnable", "b.Awake",       "b.OnEnable",
                                         "a.Start",  "b.Start",    "a.FixedUpdate", "b.FixedUpdate",
                                         "a.Update", "b.Update"};
  EXPECT_EQ(trace, want);
}

TEST_F(Lifecycle, AwakeSeesTheWholeSceneActive) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "A", "components": [{"type": "Looker"}],
     "children": [{"name": "B", "components": [{"type": "Quiet"}]},
                  {"name": "C", "active": false, "components": [{"type": "Quiet"}]}]},
    {"name": "Later", "components": [{"type": "LifecycleProbe"}]}]})");
  Looker* l = tw.Find("A")->GetComponent<Looker>();
  // B counts and the inactive C doesn't. The answer would be 0 if children became active only when
  // their own turn to wake came.
  EXPECT_EQ(l->active_children_seen, 1);
  // "Later" stands after A in the file, so it must exist and be active before the first Awake
  // runs.
  EXPECT_TRUE(l->saw_other_root);
}

TEST_F(Lifecycle, OnlyOverriddenHooksAreScheduled) {
  TestWorld tw;
  tw.Create("q")->AddComponent<Quiet>();
  // Checked without running a frame, so the count has to be right as soon as the component is
  // added.
  EXPECT_EQ(tw.world().update_count(), 0u);
  tw.Create("p")->AddComponent<Probe>();
  EXPECT_EQ(tw.world().update_count(), 1u);
}

TEST_F(Lifecycle, SwitchingOffAndOnCallsDisableEnableButNotAwakeOrStartAgain) {
  TestWorld tw;
  wk::Entity* e = tw.Create("e");
  e->AddComponent<Probe>();
  // Gets Awake, OnEnable, Start and the first Update over with, so whatever is noted after the
  // clear comes from the switching.
  tw.Frames(1);
  trace.clear();
  e->SetActive(false);
  e->SetActive(true);
  tw.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));
}

TEST_F(Lifecycle, InactiveEntityWakesOnlyWhenSwitchedOn) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "active": false,
              "components": [{"type": "LifecycleProbe"}]}]})");
  // Several frames, to show that an inactive entity gets no late wake-up either.
  tw.Frames(3);
  EXPECT_TRUE(trace.empty());
  tw.Find("A")->SetActive(true);
  tw.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

TEST_F(Lifecycle, DisabledComponentAwakesButIsNotEnabled) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "LifecycleProbe", "enabled": false}]}]})");
  tw.Frames(1);
  // Awake depends on the entity being active, not on the component being enabled. OnEnable and
  // Start wait for the enabling below, and Awake isn't repeated then.
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Awake"}));
  tw.Find("A")->GetComponent<Probe>()->set_enabled(true);
  tw.Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
  TestWorld tw;
  wk::Entity* e = tw.Create("e");
  e->AddComponent<Probe>();
  tw.Frames(1);
  wk::EntityRef ref = e;
  trace.clear();
  tw.world().Destroy(e);
  EXPECT_TRUE(ref);  // still there until the frame ends
  tw.Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(Lifecycle, SceneUnloadDestroysAllButSurvivors) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "Keep", "components": [{"type": "LifecycleProbe", "label": "k"}]},
                           {"name": "Drop", "components": [{"type": "LifecycleProbe", "label": "d"}]}]})");
  // Moves the entity out of the scene about to be unloaded. The clear on the next line drops the
  // hooks of the first load.
  tw.world().DontDestroyOnLoad(tw.Find("Keep"));
  trace.clear();
  tw.Load(R"({"entities": []})", "next");
  EXPECT_EQ(trace, (std::vector<std::string>{"d.OnDisable", "d.OnDestroy"}));
  EXPECT_NE(tw.world().Find("Keep"), nullptr);
  EXPECT_EQ(tw.world().Find("Drop"), nullptr);
}

TEST_F(Lifecycle, HookThatSwitchesItsEntityOffStopsTheWakeUp) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "SelfOff"}, {"type": "LifecycleProbe"}],
              "children": [{"name": "B", "components": [{"type": "LifecycleProbe", "label": "b"}]}]}]})");
  // SelfOff comes first on A, so neither the probe after it nor the one on the child may wake; the
  // empty trace covers both.
  EXPECT_FALSE(tw.Find("A")->ActiveInHierarchy());
  EXPECT_TRUE(trace.empty());
}

TEST_F(Lifecycle, FindSkipsInactiveUnlessAsked) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "children": [
              {"name": "B", "active": false, "components": [{"type": "LifecycleProbe"}]}]}]})");
  // The world's search skips inactive entities, whereas tw.Find reaches the same B by its path
  // further down.
  EXPECT_EQ(tw.world().Find("B"), nullptr);
  EXPECT_NE(tw.world().Find("A"), nullptr);
  EXPECT_EQ(tw.world().FindObjectOfType<Probe>(), nullptr);
  EXPECT_NE(tw.world().FindObjectOfType<Probe>(true), nullptr);
  EXPECT_EQ(tw.Find("A")->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(tw.Find("A")->GetComponentInChildren<Probe>(true), nullptr);
  // The search upwards begins at B itself and finds its probe although B is inactive.
  EXPECT_NE(tw.Find("A/B")->GetComponentInParent<Probe>(), nullptr);
}

TEST_F(Lifecycle, SiblingOrder) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  wk::Entity* a = tw.Create("a", p);
  wk::Entity* b = tw.Create("b", p);
  wk::Entity* c = tw.Create("c", p);
  // The order goes from a, b, c to c, a, b, then to c, b, a, and last to b, c, a.
  c->set_sibling_index(0);
  EXPECT_EQ(p->child(0), c);
  a->transform().SetAsLastSibling();
  EXPECT_EQ(p->child(2), a);
  EXPECT_EQ(b->sibling_index(), 1);
  b->transform().SetAsFirstSibling();
  EXPECT_EQ(p->child(0), b);
}

TEST_F(Lifecycle, InstanceIdsAreUnique) {
  TestWorld tw;
  wk::Entity* a = tw.Create("a");
  wk::Entity* b = tw.Create("b");
  EXPECT_NE(a->instance_id(), b->instance_id());
}

TEST_F(Lifecycle, StaticInstanceClearsWhenItsSceneUnloads) {
  TestWorld tw;
  static wk::StaticInstance<Probe> instance;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "LifecycleProbe"}]}]})");
  Probe* first = instance.Get();
  ASSERT_NE(first, nullptr);
  tw.Load(R"({"entities": []})", "empty");
  // No frame runs after the load, so the instance must be empty as soon as the scene is gone.
  EXPECT_EQ(instance.Get(), nullptr);
}

// Every path that switches a component on or off gives the same hooks and the same membership of
// the frame: a component runs Update exactly while it is active-and-enabled.
struct PathCase {
  const char* name;
  // Gets the parent as well as the probe, so that a case can act above the probe's own entity.
  std::function<void(TestWorld&, wk::Entity* parent, Probe*)> act;
  // The exact hooks expected from the action and the one frame after it.
  std::vector<std::string> hooks;
  // Expected both of the Update count and of IsActiveAndEnabled, which must agree.
  bool updates_after;
};

class LifecyclePath : public Lifecycle, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LifecyclePath, HooksAndFrameMembershipAgree) {
  TestWorld tw;
  wk::Entity* parent = tw.Create("parent");
  wk::Entity* child = tw.Create("child", parent);
  Probe* p = child->AddComponent<Probe>();
  tw.Frames(1);
  trace.clear();
  // Becomes empty when the probe is destroyed, whereas p would dangle.
  wk::Ref<Probe> ref = p;
  GetParam().act(tw, parent, p);
  tw.Frames(1);
  // Kept as a copy so the later comparison can show that two more frames add no late or repeated
  // hooks.
  const std::vector<std::string> hooks = trace;
  EXPECT_EQ(hooks, GetParam().hooks);
  if (!ref) return;  // destroyed: nothing more to ask of it
  // Compares counts because the trace notes just the first Update and couldn't show whether they
  // go on.
  const int before = p->updates;
  tw.Frames(2);
  EXPECT_EQ(trace, hooks);
  EXPECT_EQ(p->updates > before, GetParam().updates_after);
  EXPECT_EQ(p->IsActiveAndEnabled(), GetParam().updates_after);
}

const std::vector<std::string> kOff{"p.OnDisable"};
const std::vector<std::string> kOffOn{"p.OnDisable", "p.OnEnable"};
const std::vector<std::string> kGone{"p.OnDisable", "p.OnDestroy"};

// The name of each case becomes part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, LifecyclePath,
    ::testing::Values(
        PathCase{"ComponentOff", [](TestWorld&, wk::Entity*, Probe* p) { p->set_enabled(false); },
                 kOff, false},
        PathCase{"ComponentOffOn",
                 [](TestWorld&, wk::Entity*, Probe* p) {
                   p->set_enabled(false);
                   p->set_enabled(true);
                 },
                 kOffOn, true},
        PathCase{"EntityOff",
                 [](TestWorld&, wk::Entity*, Probe* p) { p->entity().SetActive(false); }, kOff,
                 false},
        PathCase{"ParentOffOn",
                 [](TestWorld&, wk::Entity* parent, Probe*) {
                   // Neither call touches the child, yet its probe must go off and on with the
                   // parent.
                   parent->SetActive(false);
                   parent->SetActive(true);
                 },
                 kOffOn, true},
        PathCase{"UnderAnInactiveParent",
                 [](TestWorld& tw, wk::Entity*, Probe* p) {
                   wk::Entity* off = tw.Create("off");
                   off->SetActive(false);
                   p->entity().SetParent(off);
                 },
                 kOff, false},
        PathCase{"ComponentOffThenEntityOffOn",
                 [](TestWorld&, wk::Entity*, Probe* p) {
                   // The component is already off, so the entity's two switches add no hook and
                   // leave it disabled.
                   p->set_enabled(false);
                   p->entity().SetActive(false);
                   p->entity().SetActive(true);
                 },
                 kOff, false},
        PathCase{"ComponentOnWhileEntityOff",
                 [](TestWorld&, wk::Entity*, Probe* p) {
                   p->set_enabled(false);
                   p->entity().SetActive(false);
                   // Enabling under an inactive entity runs nothing yet; OnEnable comes with the
                   // SetActive(true) that follows.
                   p->set_enabled(true);
                   p->entity().SetActive(true);
                 },
                 kOffOn, true},
        PathCase{"Destroyed",
                 [](TestWorld& tw, wk::Entity*, Probe* p) { tw.world().Destroy(&p->entity()); },
                 kGone, false},
        PathCase{"DestroyedWhileOff",
                 [](TestWorld& tw, wk::Entity*, Probe* p) {
                   p->set_enabled(false);
                   // Destroys the component rather than its entity. OnDisable already ran when it
                   // was switched off, so destroying adds just OnDestroy, and the list matches
                   // that of the plain destroy.
                   tw.world().Destroy(p);
                 },
                 kGone, false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
