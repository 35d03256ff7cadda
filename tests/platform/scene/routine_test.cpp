// Routines and delayed calls on game time.
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "support/TestWorld.h"

namespace {

// Runs coroutines and delayed calls on a component in a test world whose time moves only when a
// test steps it. The routines of Runner leave traces in steps and calls; a test starts some, moves
// on with Frames or Advance and compares the traces. The fixture registers Runner before each
// test, and its Describe gives Invoke the name "Ping". Forever and Ping share the counter calls.
struct Runner : wk::Component {
  std::vector<std::string> steps;
  bool flag = false;
  int calls = 0;

  wk::Routine Waits(double seconds) {
    steps.push_back("start");
    co_await wk::WaitSeconds(seconds);
    // The frame number in the text lets a test tell in which frame the wait ended.
    steps.push_back("after " + std::to_string(int(wk::Time::FrameCount())));
  }
  wk::Routine Real(double seconds) {
    co_await wk::WaitRealSeconds(seconds);
    steps.push_back("real");
  }
  wk::Routine Until() {
    co_await wk::WaitUntil([this] { return flag; });
    steps.push_back("until");
  }
  wk::Routine Inner() {
    steps.push_back("inner");
    co_await wk::NextFrame();
    steps.push_back("inner done");
  }
  wk::Routine Outer() {
    co_await Inner();
    steps.push_back("outer done");
  }
  wk::Routine Throws() {
    co_await wk::NextFrame();
    throw std::runtime_error("boom");
  }
  wk::Routine Forever() {
    for (;;) {
      co_await wk::NextFrame();
      ++calls;
    }
  }
  wk::Routine StopsItself() {
    // Runs while StartRoutine is still inside this body, so the name "self" must be known before
    // the body starts.
    StopRoutine("self");
    steps.push_back("ran on");
    co_await wk::NextFrame();
    steps.push_back("never");
  }
  void Ping() { ++calls; }
  static void Describe(wk::TypeBuilder<Runner>& t) { t.Method("Ping", &Runner::Ping); }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override { wk::TypeRegistry::Get().Add<Runner>("Runner"); }
  Runner* Make(TestWorld& tw) { return tw.Create("r")->AddComponent<Runner>(); }
};

TEST_F(Routines, RunsToTheFirstWaitAtOnce) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("w", r->Waits(1));
  EXPECT_EQ(r->steps, std::vector<std::string>{"start"});
  EXPECT_TRUE(r->IsRoutineRunning("w"));
}

// The routine starts after frame 1, and its wait of 0 still suspends it, so the second step reads
// "after 2".
TEST_F(Routines, WaitOfZeroResumesOnTheNextFrame) {
  TestWorld tw;
  Runner* r = Make(tw);
  tw.Frames(1);
  r->StartRoutine("w", r->Waits(0));
  ASSERT_EQ(r->steps.size(), 1u);
  tw.Frames(1);
  EXPECT_EQ(r->steps.back(), "after 2");
}

TEST_F(Routines, GameTimeWaitsStandStillAtTimeScaleZero) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("w", r->Waits(1.0));
  r->StartRoutine("real", r->Real(1.0));
  wk::Time::SetScale(0);
  tw.Advance(5);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"start", "real"}));
  wk::Time::SetScale(1);
  tw.Advance(1.1);
  EXPECT_EQ(r->steps.size(), 3u);
}

TEST_F(Routines, WaitUntilChecksEveryFrame) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("u", r->Until());
  tw.Frames(5);
  EXPECT_TRUE(r->steps.empty());
  r->flag = true;
  tw.Frames(1);
  EXPECT_EQ(r->steps, std::vector<std::string>{"until"});
}

TEST_F(Routines, NestedRoutineRunsInsideItsCaller) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("o", r->Outer());
  EXPECT_EQ(r->steps, std::vector<std::string>{"inner"});
  // One frame finishes Inner and carries on through the rest of Outer; the return to the caller
  // costs no frame of its own.
  tw.Frames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"inner", "inner done", "outer done"}));
  EXPECT_FALSE(r->IsRoutineRunning("o"));
}

TEST_F(Routines, StopByNameAndStopAll) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("a", r->Forever());
  r->StartRoutine("b", r->Forever());
  tw.Frames(2);
  // Two routines over two frames make 4; with "a" stopped, "b" alone adds 2 more.
  EXPECT_EQ(r->calls, 4);
  r->StopRoutine("a");
  tw.Frames(2);
  EXPECT_EQ(r->calls, 6);
  r->StopAllRoutines();
  tw.Frames(2);
  EXPECT_EQ(r->calls, 6);
}

TEST_F(Routines, SwitchingOffEndsRoutinesForGood) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("a", r->Forever());
  tw.Frames(1);
  r->entity().SetActive(false);
  // Switched back on before another frame passes, yet the routine is gone: ending happens at the
  // switch, not at the next frame.
  r->entity().SetActive(true);
  tw.Frames(3);
  EXPECT_EQ(r->calls, 1);
  EXPECT_FALSE(r->IsRoutineRunning("a"));
  r->set_enabled(true);
  r->StartRoutine("b", r->Forever());
  // This time the component is switched off, not its entity, and before "b" gets a frame, so calls
  // stays at 1.
  r->set_enabled(false);
  tw.Frames(2);
  EXPECT_EQ(r->calls, 1);
}

TEST_F(Routines, CannotStartOnASwitchedOffComponent) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->entity().SetActive(false);
  EXPECT_EQ(r->StartRoutine("a", r->Forever()), 0u);
  EXPECT_EQ(tw.log().Errors(), 1);
}

TEST_F(Routines, DestroyedWhileWaitingNeverResumes) {
  // Under AddressSanitizer this proves the frame is gone before the component is.
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("w", r->Waits(0.5));
  tw.world().Destroy(&r->entity());
  tw.Advance(1);
  // The component may be gone by now, so the scheduler is asked instead of its steps.
  EXPECT_EQ(tw.world().scheduler().Count(), 0);
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("t", r->Throws());
  r->StartRoutine("f", r->Forever());
  tw.Frames(3);
  EXPECT_TRUE(tw.log().Contains("boom"));
  EXPECT_FALSE(r->IsRoutineRunning("t"));
  // One call per frame, the frame of the exception included.
  EXPECT_EQ(r->calls, 3);
}

TEST_F(Routines, StoppingItselfTakesEffectAtItsNextWait) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->StartRoutine("self", r->StopsItself());
  tw.Frames(2);
  EXPECT_EQ(r->steps, std::vector<std::string>{"ran on"});
  EXPECT_EQ(tw.world().scheduler().Count(), 0);
}

TEST_F(Routines, DelayedCallsByNameInGameTime) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->Invoke("Ping", 1.5f);
  EXPECT_TRUE(r->IsInvoking("Ping"));
  wk::Time::SetScale(0);
  tw.Advance(3);
  EXPECT_EQ(r->calls, 0);
  wk::Time::SetScale(1);
  // The 3 seconds at scale 0 count for nothing: 1.4 falls short of 1.5, and 0.2 more passes it.
  tw.Advance(1.4);
  EXPECT_EQ(r->calls, 0);
  tw.Advance(0.2);
  EXPECT_EQ(r->calls, 1);
  EXPECT_FALSE(r->IsInvoking("Ping"));
}

TEST_F(Routines, DelayedCallsCanBeCancelled) {
  TestWorld tw;
  Runner* r = Make(tw);
  int lambda_calls = 0;
  r->Invoke("Ping", 0.5f);
  r->Invoke("later", 0.5f, [&] { ++lambda_calls; });
  r->CancelInvoke("Ping");
  tw.Advance(1);
  EXPECT_EQ(r->calls, 0);
  EXPECT_EQ(lambda_calls, 1);
  r->InvokeRepeating("Ping", 0.1f, 0.25f);
  // Calls fall due at 0.1, 0.35, 0.6 and 0.85; the fifth, at 1.1, lies past 1.05.
  tw.Advance(1.05);
  EXPECT_EQ(r->calls, 4);
  r->CancelInvoke();
  tw.Advance(1);
  EXPECT_EQ(r->calls, 4);
}

// The name is looked up when Invoke is called, so the error is there before any frame runs.
TEST_F(Routines, InvokeOfAnUnknownMethodIsLogged) {
  TestWorld tw;
  Runner* r = Make(tw);
  r->Invoke("Nope", 0.1f);
  EXPECT_EQ(tw.log().Errors(), 1);
  EXPECT_FALSE(r->IsInvoking("Nope"));
}

}  // namespace
