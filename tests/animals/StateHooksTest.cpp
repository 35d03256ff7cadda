// The game's animation state hooks on a real controller: the walk cycle follows "Speed", the
// attack state strikes through "Method1" once per entry.
#include <gtest/gtest.h>

#include "platform/animation/AnimatorComponent.h"
#include "support/TestWorld.h"

namespace {

struct Striker : wk::Component {
  int strikes = 0;
  // Controller data reaches this through the string "Method1" given to Describe, so the function
  // and that string have to change together.
  void Method1() { ++strikes; }
  static void Describe(wk::TypeBuilder<Striker>& t) { t.Method("Method1", &Striker::Method1); }
};

class StateHooks : public ::testing::Test {
 protected:
  // The name "HookStriker" is what the attack test's scene uses as its component type, so it must
  // be registered before Load reads the scene.
  void SetUp() override { wk::TypeRegistry::Get().Add<Striker>("HookStriker"); }
};

TEST_F(StateHooks, WalkCyclePlaysAtTheSpeedParameterAndResetsOnLeaving) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "P", "components": [
    {"type": "Animator", "controller": "animation/player"}]}]})");
  wk::Animator* a = tw.Find("P")->GetComponent<wk::Animator>();
  a->SetBool("Moving", true);
  a->SetFloat("Speed", 0.5f);
  tw.Frames(30);
  ASSERT_TRUE(a->IsInState("Walk"));
  EXPECT_FLOAT_EQ(a->runtime()->Speed(), 0.5f);
  a->SetBool("Moving", false);
  tw.Frames(60);
  EXPECT_TRUE(a->IsInState("Idle"));
  // "Speed" is still 0.5 here, since the test never sets it back; a playback speed of 1 can only
  // come from leaving Walk.
  EXPECT_FLOAT_EQ(a->runtime()->Speed(), 1.0f);
  EXPECT_EQ(tw.log().Errors(), 0);
}

TEST_F(StateHooks, AttackStateStrikesOncePerEntry) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "components": [
    {"type": "Animator", "controller": "animation/animal"}, {"type": "HookStriker"}]}]})");
  wk::Animator* a = tw.Find("A")->GetComponent<wk::Animator>();
  Striker* s = tw.Find("A")->GetComponent<Striker>();
  tw.Frames(2);
  a->SetTrigger("Attack");
  // Enough frames that a strike on each update of the state would push the count far past 1.
  tw.Frames(120);
  EXPECT_EQ(s->strikes, 1);
  EXPECT_EQ(tw.log().Errors(), 0);
}

}  // namespace
