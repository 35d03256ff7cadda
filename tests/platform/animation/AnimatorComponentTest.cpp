#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimatorComponent.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "support/TestWorld.h"

namespace {

// Our own little content folder: the controllers and the scene these tests play.
const std::string kContent = (std::filesystem::path(__FILE__).parent_path() / "content").string();

// Stands in for the animation relay and the screens: counts the messages animation events send.
struct RelayProbe : wk::Component {
  int method1 = 0;
  std::vector<std::string> ae_args;
  std::function<void(RelayProbe&)> on_method1;
  std::function<void(RelayProbe&)> on_ae;

  static void Describe(wk::TypeBuilder<RelayProbe>& t) {
    t.Method("Method1", &RelayProbe::Method1).Method("AE_Test", &RelayProbe::AE_Test);
  }
  void Method1() {
    ++method1;
    if (on_method1) on_method1(*this);
  }
  void AE_Test(std::string arg) {
    ae_args.push_back(arg);
    if (on_ae) on_ae(*this);
  }
};

struct HookCall {
  wk::Animator* owner = nullptr;
  void* user = nullptr;
  std::string entity;
};
std::vector<HookCall>& HookCalls() {
  static std::vector<HookCall> calls;
  return calls;
}

// Sits on the "Attack" state of the relay controller, as the game's attack hook does.
class ProbeHook : public wk::StateHook {
 public:
  void OnStateEnter(wk::AnimatorRuntime& rt, const wk::StateInfo&, int) override {
    wk::Animator* owner = wk::Animator::Owner(rt);
    HookCalls().push_back({owner, User(), owner ? owner->entity().name() : ""});
  }
};

class AnimatorComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::Paths::SetContent(kContent);
    wk::Animator::ClearControllerCache();
    wk::TypeRegistry::Get().Add<RelayProbe>("RelayProbe");
    if (!wk::Animator::Hooks().Has("AnimcompProbe"))
      wk::Animator::Hooks().Register("AnimcompProbe", [] { return std::make_unique<ProbeHook>(); });
    HookCalls().clear();
    tw_ = std::make_unique<TestWorld>();
  }
  void TearDown() override {
    tw_.reset();
    wk::Animator::ClearControllerCache();
    wk::Paths::SetContent("");
  }

  void LoadScene() {
    const wk::LoadResult r = tw_->world().LoadSceneNow("animcomp");
    ASSERT_TRUE(r.ok()) << r.error();
  }
  wk::Animator* Anim(std::string_view path) const {
    wk::Entity* e = tw_->Find(path);
    return e ? e->GetComponent<wk::Animator>() : nullptr;
  }
  RelayProbe* Probe(std::string_view path) const {
    wk::Entity* e = tw_->Find(path);
    return e ? e->GetComponent<RelayProbe>() : nullptr;
  }
  // A scene of entities that each carry the relay controller and a probe.
  void LoadRelays(std::initializer_list<const char*> names) {
    wk::Json entities = wk::Json::array();
    for (const char* n : names)
      entities.push_back({{"name", n},
                          {"components",
                           {{{"type", "Animator"}, {"controller", "animation/animcomp_relay"}},
                            {{"type", "RelayProbe"}}}}});
    tw_->Load(wk::Json{{"entities", entities}}.dump());
  }

  std::unique_ptr<TestWorld> tw_;
};

TEST_F(AnimatorComponentTest, EventsReachEveryComponentThatHasTheMethod) {
  LoadScene();
  std::vector<RelayProbe*> probes = tw_->Find("Wolf")->GetComponents<RelayProbe>();
  ASSERT_EQ(probes.size(), 2u);
  tw_->Frames(6, 0.1f);  // Idle's event sits at 0.5 s of its clip
  for (RelayProbe* p : probes) EXPECT_EQ(p->method1, 1);

  Anim("Wolf")->SetTrigger("Hit");
  tw_->Frames(12, 0.1f);
  // The argument is whichever of string, float and int the event sets, or none: the method
  // takes a string, so a float arrives as its printed value and "no argument" as "".
  const std::vector<std::string> expected{"bite", "2.500000", "3", ""};
  for (RelayProbe* p : probes) EXPECT_EQ(p->ae_args, expected);
  EXPECT_EQ(tw_->log().Errors(), 0);
}

TEST_F(AnimatorComponentTest, ParametersAndPlayGoThroughTheComponent) {
  LoadScene();
  wk::Animator* a = Anim("Wolf");
  a->SetBool("Go", true);
  a->SetFloat("Speed", 0.25f);
  a->SetInteger("Count", 7);
  EXPECT_TRUE(a->GetBool("Go"));
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.25f);
  EXPECT_EQ(a->GetInteger("Count"), 7);
  tw_->Frames(2, 0.1f);  // the transition starts, then completes
  EXPECT_TRUE(a->IsInState("Walk"));
  EXPECT_EQ(a->CurrentStateName(), "Walk");
  EXPECT_EQ(a->CurrentStateHash(), wk::AnimatorStateHash("Walk"));

  a->SetBool("Go", false);
  a->SetTrigger("Hit");
  a->ResetTrigger("Hit");
  tw_->Frames(3, 0.1f);
  EXPECT_TRUE(a->IsInState("Idle"));
  EXPECT_FALSE(a->IsInTransition());

  // Screens that only hold the entity play a state by message.
  EXPECT_EQ(tw_->Find("Wolf")->SendMessage("Play", std::string("Attack")), 1);
  tw_->Frames(1, 0.1f);
  EXPECT_TRUE(a->IsInState("Attack"));

  EXPECT_EQ(tw_->log().Errors(), 0);
  EXPECT_FALSE(a->Play("Nope"));
  a->SetBool("Nope", true);
  a->SetBool("Nope", true);
  EXPECT_FALSE(a->GetBool("Nope"));
  EXPECT_EQ(tw_->log().Count("Parameter \"Nope\" does not exist."), 1);
}

TEST_F(AnimatorComponentTest, SpeedScalesPlaybackAndFieldWritesTakeEffectNextStep) {
  LoadScene();
  wk::Animator* a = Anim("Wolf");
  a->set_speed(0.5f);
  EXPECT_FLOAT_EQ(a->Speed(), 0.5f);
  tw_->Frames(4, 0.1f);
  EXPECT_NEAR(a->NormalizedTime(), 0.2f, 1e-4f);
  a->speed = 2.0f;
  tw_->Frames(1, 0.1f);
  EXPECT_NEAR(a->NormalizedTime(), 0.4f, 1e-4f);
  EXPECT_FLOAT_EQ(a->Speed(), 2.0f);
}

TEST_F(AnimatorComponentTest, AnUpdatePeriodAdvancesEveryNthFrameWithTheTimeSkipped) {
  LoadScene();
  wk::Animator* a = Anim("Wolf");
  a->set_update_period(4);
  EXPECT_EQ(a->update_period(), 4);
  const float steps[] = {0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.4f};
  for (float want : steps) {
    tw_->Frames(1, 0.1f);
    EXPECT_NEAR(a->NormalizedTime(), want, 1e-4f);
  }
  // Back to every frame: the next one catches up with the two skipped.
  a->set_update_period(1);
  tw_->Frames(1, 0.1f);
  EXPECT_NEAR(a->NormalizedTime(), 0.7f, 1e-4f);
  tw_->Frames(1, 0.1f);
  EXPECT_NEAR(a->NormalizedTime(), 0.8f, 1e-4f);
  a->set_update_period(0);
  EXPECT_EQ(a->update_period(), 1);
}

enum class SwitchOff { Component, Entity };

class AnimatorSwitchOffTest : public AnimatorComponentTest,
                              public ::testing::WithParamInterface<SwitchOff> {
 protected:
  void Set(bool on) {
    wk::Animator* a = Anim("Wolf");
    if (GetParam() == SwitchOff::Component)
      a->set_enabled(on);
    else
      a->entity().SetActive(on);
  }
};

TEST_P(AnimatorSwitchOffTest, FreezesThePoseButKeepsTakingParameters) {
  LoadScene();
  wk::Animator* a = Anim("Wolf");
  RelayProbe* probe = a->GetComponent<RelayProbe>();
  tw_->Frames(3, 0.1f);
  const float frozen = a->NormalizedTime();
  EXPECT_NEAR(frozen, 0.3f, 1e-4f);

  Set(false);
  tw_->Frames(10, 0.1f);
  EXPECT_FLOAT_EQ(a->NormalizedTime(), frozen);
  EXPECT_EQ(probe->method1, 0);  // the 0.5 s event was never reached
  a->SetInteger("Count", 5);

  Set(true);
  tw_->Frames(1, 0.1f);
  EXPECT_NEAR(a->NormalizedTime(), 0.4f, 1e-4f);
  EXPECT_EQ(a->GetInteger("Count"), 5);
}

INSTANTIATE_TEST_SUITE_P(Both, AnimatorSwitchOffTest,
                         ::testing::Values(SwitchOff::Component, SwitchOff::Entity));

TEST_F(AnimatorComponentTest, UnscaledAnimatorsRunWhileTheGameIsPaused) {
  LoadScene();
  wk::Time::SetScale(0.0f);
  tw_->Frames(5, 0.1f);
  struct Case {
    const char* entity;
    bool unscaled;
  };
  // Wolf plays game time; Screen's asset says unscaled_time; Clock asks for it in the scene.
  for (const Case& c : {Case{"Wolf", false}, Case{"Screen", true}, Case{"Clock", true}}) {
    wk::Animator* a = Anim(c.entity);
    EXPECT_EQ(a->UsesUnscaledTime(), c.unscaled) << c.entity;
    EXPECT_NEAR(a->NormalizedTime(), c.unscaled ? 0.5f : 0.0f, 1e-4f) << c.entity;
  }
  wk::Time::SetScale(1.0f);
}

TEST_F(AnimatorComponentTest, StateHooksReachTheirAnimator) {
  LoadScene();
  wk::Animator* a = Anim("Wolf");
  a->SetTrigger("Hit");
  tw_->Frames(2, 0.1f);
  ASSERT_EQ(HookCalls().size(), 1u);
  EXPECT_EQ(HookCalls()[0].owner, a);
  EXPECT_EQ(HookCalls()[0].user, static_cast<void*>(a));
  EXPECT_EQ(HookCalls()[0].entity, "Wolf");
}

class AnimatorBadControllerTest : public AnimatorComponentTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(AnimatorBadControllerTest, LogsOnceAndTheAnimatorStaysInert) {
  wk::Json entity = {{"components", {{{"type", "Animator"}, {"controller", GetParam()}}}}};
  wk::Json a = entity, b = entity;
  a["name"] = "A";
  b["name"] = "B";
  tw_->Load(wk::Json{{"entities", {a, b}}}.dump());
  tw_->Frames(3, 0.1f);
  EXPECT_EQ(tw_->log().Errors(), 1) << GetParam();

  wk::Animator* anim = Anim("A");
  EXPECT_EQ(anim->runtime(), nullptr);
  EXPECT_FALSE(anim->Play("Idle"));
  anim->SetBool("Go", true);
  anim->SetTrigger("Hit");
  EXPECT_FALSE(anim->GetBool("Go"));
  EXPECT_EQ(anim->CurrentStateName(), "");
  EXPECT_EQ(anim->LayerCount(), 0);
  tw_->Frames(3, 0.1f);
  EXPECT_EQ(tw_->log().Errors(), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, AnimatorBadControllerTest,
                         ::testing::Values("animation/animcomp_missing",
                                           "animation/animcomp_broken", "../animcomp_outside"));

TEST_F(AnimatorComponentTest, HandlersMaySwitchOffOrDestroyAnimatorsDuringTheStep) {
  LoadRelays({"A", "B", "C"});
  wk::Entity* b = tw_->Find("B");
  // All three reach their 0.5 s event in the same frame; A goes first (enabled first).
  Probe("A")->on_method1 = [b](RelayProbe& self) {
    wk::Destroy(&self.entity());
    b->SetActive(false);
  };
  wk::Animator* anim_b = b->GetComponent<wk::Animator>();
  tw_->Frames(6, 0.1f);
  EXPECT_EQ(tw_->Find("A"), nullptr);
  EXPECT_EQ(b->GetComponent<RelayProbe>()->method1, 0);
  EXPECT_EQ(Probe("C")->method1, 1);
  const float frozen = anim_b->NormalizedTime();
  tw_->Frames(5, 0.1f);
  EXPECT_FLOAT_EQ(anim_b->NormalizedTime(), frozen);
  b->SetActive(true);
  tw_->Frames(1, 0.1f);
  EXPECT_GT(anim_b->NormalizedTime(), frozen);
}

TEST_F(AnimatorComponentTest, AnEntitySwitchedOffByItsOwnEventGetsNoMoreMessages) {
  LoadRelays({"Off", "Gone"});
  int gone_calls = 0;
  Probe("Off")->on_ae = [](RelayProbe& self) { self.entity().SetActive(false); };
  Probe("Gone")->on_ae = [&gone_calls](RelayProbe& self) {
    ++gone_calls;
    wk::Destroy(&self.entity());
  };
  for (const char* name : {"Off", "Gone"}) {
    Anim(name)->Play("Attack");
    Anim(name)->set_speed(2.0f);  // one step of 0.3 s then crosses all four "AE_Test" events
  }
  RelayProbe* off = Probe("Off");
  tw_->Frames(1, 0.3f);
  EXPECT_EQ(off->ae_args.size(), 1u);
  // A queued destroy leaves the entity in play until the frame ends: every event arrives.
  EXPECT_EQ(gone_calls, 4);
  EXPECT_EQ(tw_->Find("Gone"), nullptr);
  tw_->Frames(3, 0.3f);
  EXPECT_EQ(off->ae_args.size(), 1u);
}

TEST_F(AnimatorComponentTest, SetControllerSwapsTheAssetAlsoFromItsOwnEvent) {
  LoadScene();
  wk::Animator* wolf = Anim("Wolf");
  Probe("Wolf")->on_method1 = [wolf](RelayProbe&) {
    wolf->SetController({"animation/animcomp_menu"});
  };
  tw_->Frames(6, 0.1f);
  ASSERT_NE(wolf->runtime(), nullptr);
  EXPECT_EQ(wolf->runtime()->Name(), "animcomp_menu.json");
  tw_->Frames(1, 0.1f);
  EXPECT_TRUE(wolf->IsInState("Shown"));
  EXPECT_TRUE(wolf->UsesUnscaledTime());

  // Made by code: no controller yet is no error; it plays once given one.
  wk::Animator* made = tw_->Create("Made")->AddComponent<wk::Animator>();
  EXPECT_EQ(made->runtime(), nullptr);
  made->SetController({"animation/animcomp_relay"});
  tw_->Frames(2, 0.1f);
  EXPECT_TRUE(made->IsInState("Idle"));
  EXPECT_NEAR(made->NormalizedTime(), 0.2f, 1e-4f);

  // Parameters set while the entity still sleeps survive its waking up.
  wk::Entity* sleeper = tw_->Create("Sleeper");
  sleeper->SetActive(false);
  wk::Animator* early = sleeper->AddComponent<wk::Animator>();
  early->controller = {"animation/animcomp_relay"};
  early->SetBool("Go", true);
  sleeper->SetActive(true);
  EXPECT_TRUE(early->GetBool("Go"));

  // Rebind starts over but keeps the playback multiplier.
  made->set_speed(0.5f);
  made->Rebind();
  tw_->Frames(2, 0.1f);
  EXPECT_NEAR(made->NormalizedTime(), 0.1f, 1e-4f);
  EXPECT_EQ(tw_->log().Errors(), 0);
}

// Pooled copies, screens and flashes wait switched off; their first switch-on in play must not
// read and parse a controller file (a frame's worth of allocations and disk reads).
TEST_F(AnimatorComponentTest, SwitchedOffAnimatorsAreBuiltAsTheSceneLoads) {
  tw_->Load(R"({"entities":[
    {"name":"Flash","active":false,"components":[
      {"type":"Animator","controller":"animation/animcomp_relay"},{"type":"RelayProbe"}]},
    {"name":"Screen","active":false,"children":[{"name":"Icon","components":[
      {"type":"Animator","controller":"animation/animcomp_relay"},{"type":"RelayProbe"}]}]}]})");
  const char* const paths[] = {"Flash", "Screen/Icon"};
  for (const char* p : paths) EXPECT_NE(Anim(p)->runtime(), nullptr) << p;
  // Nothing can be read from here on.
  wk::Animator::ClearControllerCache();
  wk::Paths::SetContent("/nonexistent");
  tw_->Frames(3, 0.1f);
  for (const char* p : paths) EXPECT_EQ(Probe(p)->method1, 0) << p << " plays while off";
  tw_->Find("Flash")->SetActive(true);
  tw_->Find("Screen")->SetActive(true);
  tw_->Frames(6, 0.1f);  // Idle's event sits at 0.5 s of its clip
  for (const char* p : paths) EXPECT_EQ(Probe(p)->method1, 1) << p;
  EXPECT_EQ(tw_->log().Errors(), 0);
}

}  // namespace
