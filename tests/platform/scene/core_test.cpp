// Events, random numbers, maths and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Random.h"
#include "support/TestWorld.h"

namespace {

TEST(Event, CallsInSubscriptionOrderAndUnsubscribesByHandle) {
  wk::Event<int> ev;
  std::vector<int> seen;
  EXPECT_FALSE(ev.HasSubscribers());
  ev.Raise(0);  // nothing happens
  // The factors 1 and 10 show which handler ran and in what order: raising 1 gives 1, 10, and
  // raising 2 after the first is gone gives only 20. Both handles must be kept, since a handler
  // ends with its connection.
  wk::Connection a = ev.Subscribe([&](int v) { seen.push_back(v * 1); });
  wk::Connection b = ev.Subscribe([&](int v) { seen.push_back(v * 10); });
  EXPECT_TRUE(ev.HasSubscribers());
  ev.Raise(1);
  EXPECT_TRUE(ev.Unsubscribe(a));
  EXPECT_FALSE(ev.Unsubscribe(a));
  EXPECT_FALSE(a.connected());
  ev.Raise(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

TEST(Event, HandlersMayChangeTheListWhileItRuns) {
  wk::Event<> ev;
  wk::Connections owned;
  std::vector<std::string> seen;
  wk::Connection second;
  // Declared before Subscribe because the handler captures it by reference and needs the finished
  // handle by the time it runs.
  wk::Connection self;
  self = ev.Subscribe([&] {
    seen.push_back("first");
    // The handler removes itself while running and goes on using its captures, so the event must
    // not destroy the closure before it returns.
    ev.Unsubscribe(self);
    ev.Unsubscribe(second);
    ev.Subscribe(owned, [&] { seen.push_back("added"); });
  });
  second = ev.Subscribe([&] { seen.push_back("second"); });
  ev.Raise();
  // A handler removed during a raise is skipped even though its turn had not come, and one added
  // during a raise waits for the next.
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  ev.Raise();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, AConnectionEndsItsHandlerWhenItGoes) {
  wk::Event<int> ev;
  int calls = 0;
  {
    wk::Connection c = ev.Subscribe([&](int) { ++calls; });
    wk::Connection moved = std::move(c);  // the moved-from one owns nothing
    EXPECT_FALSE(c.connected());
    ev.Raise(1);
  }
  ev.Raise(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ev.HasSubscribers());

  wk::Connections set;
  // Adds 10 where the handler above added 1, so the total of 11 means each of them ran exactly
  // once.
  ev.Subscribe(set, [&](int) { calls += 10; });
  ev.Raise(3);
  set.Clear();
  ev.Raise(4);
  EXPECT_EQ(calls, 11);
}

TEST(Event, EitherSideMayGoFirst) {
  wk::Connection outlives;
  {
    wk::Event<> ev;
    outlives = ev.Subscribe([] {});
    EXPECT_TRUE(outlives.connected());
  }
  EXPECT_FALSE(outlives.connected());
  // The event is gone, so the connection must know this itself and report that there was nothing
  // to end, without reaching into the destroyed event.
  EXPECT_FALSE(outlives.Disconnect());

  // A handler may destroy the event it is called from; the handlers after it are not called.
  auto ev = std::make_unique<wk::Event<>>();
  int later = 0;
  wk::Connections set;
  // The event is destroyed in the middle of its own Raise, which must notice and return without
  // touching its members or the rest of its list.
  ev->Subscribe(set, [&] { ev.reset(); });
  ev->Subscribe(set, [&] { ++later; });
  ev->Raise();
  EXPECT_EQ(ev, nullptr);
  EXPECT_EQ(later, 0);
  // These connections have outlived their event, so clearing them must be harmless.
  set.Clear();
}

// A component that listens to something that outlives it.
struct Listener : wk::Component {
  static void Describe(wk::TypeBuilder<Listener>&) {}
  // Not owned; it must be set before the first raise, because the handler writes through it
  // unchecked.
  int* calls = nullptr;
  void Listen(wk::Event<int>& ev) {
    // Passing this as the owner ties the subscription to the component's life, so no Connection
    // has to be stored. The handler captures this, which makes that tie essential.
    ev.Subscribe(this, [this](int v) { *calls += v; });
  }
};

TEST(Event, ADestroyedSubscriberIsNeverCalled) {
  wk::TypeRegistry::Get().Add<Listener>("Listener");
  TestWorld tw;
  // Declared after the world, so at the end of the test the event goes first while stays is still
  // subscribed.
  wk::Event<int> ev;
  int calls = 0;
  Listener* gone = tw.Create("gone")->AddComponent<Listener>();
  Listener* stays = tw.Create("stays")->AddComponent<Listener>();
  gone->calls = stays->calls = &calls;
  gone->Listen(ev);
  stays->Listen(ev);
  ev.Raise(1);
  EXPECT_EQ(calls, 2);
  tw.world().Destroy(&gone->entity());
  // Runs a frame so that the destruction asked for above is carried out before the next raise; the
  // test below uses DestroyImmediate and needs none.
  tw.Frames(1);
  ev.Raise(10);  // only `stays` is left: a call into `gone` would touch freed memory
  EXPECT_EQ(calls, 12);
  EXPECT_EQ(ev.Count(), 1);
  // Switching the subscriber off keeps its subscription; destroying it ends it.
  stays->entity().SetActive(false);
  ev.Raise(100);
  EXPECT_EQ(calls, 112);
}

TEST(Event, ASubscriberDestroyedByAnEarlierHandlerIsSkipped) {
  wk::TypeRegistry::Get().Add<Listener>("Listener");
  TestWorld tw;
  wk::Event<int> ev;
  int calls = 0;
  wk::Entity* victim = tw.Create("victim");
  // Subscribed before the listener, so it runs first and destroys the victim while the listener's
  // turn in the same raise is still to come. The event may be raised only once here, as victim
  // dangles afterwards.
  wk::Connection killer = ev.Subscribe([&](int) { tw.world().DestroyImmediate(victim); });
  Listener* l = victim->AddComponent<Listener>();
  l->calls = &calls;
  l->Listen(ev);
  ev.Raise(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ev.Count(), 1);
}

TEST(Random, SameSeedSameSequence) {
  wk::Random::Seed(42);
  std::vector<int> a;
  for (int i = 0; i < 20; ++i) a.push_back(wk::Random::Range(0, 1000));
  wk::Random::Seed(42);
  // Seeding again must restart the whole sequence, so all twenty draws are compared and not just
  // the first.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a[size_t(i)], wk::Random::Range(0, 1000));
}

TEST(Random, RangesAndShapes) {
  wk::Random::Seed(7);
  bool saw_low = false, saw_high = false;
  for (int i = 0; i < 10000; ++i) {
    // Integer ranges leave out the upper end: this draws 3, 4 or 5. The float range below may
    // return both of its ends.
    const int v = wk::Random::Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    saw_low |= v == 3;
    saw_high |= v == 5;
    const float f = wk::Random::Range(-1.0f, 2.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 2.0f);
    ASSERT_LE(glm::length(wk::Random::InsideUnitCircle()), 1.0f + 1e-6f);
    ASSERT_NEAR(glm::length(wk::Random::OnUnitSphere()), 1.0f, 1e-4f);
  }
  // The fixed seed makes the 10000 draws the same in each run, so this cannot fail by chance now
  // and then.
  EXPECT_TRUE(saw_low && saw_high);
  // An empty range gives its lower end; a plain remainder by the width would divide by zero.
  EXPECT_EQ(wk::Random::Range(5, 5), 5);
  // Both ends of a float range can come out.
  EXPECT_EQ(wk::Random::FromBits(0, 1.0f, 2.0f), 1.0f);
  EXPECT_EQ(wk::Random::FromBits(0xFFFFFFFFu, 1.0f, 2.0f), 2.0f);
}

TEST(Transform, AxesEulerAndLookAt) {
  TestWorld tw;
  wk::Entity* e = tw.Create("e");
  auto& t = e->transform();
  t.set_euler_angles({0, 90, 0});
  // A yaw of 90 degrees carries forward from +z to +x and right from +x to -z, which fixes the
  // handedness and the sign of the angles.
  EXPECT_NEAR(t.forward().x, 1, 1e-5);
  EXPECT_NEAR(t.right().z, -1, 1e-5);
  t.set_euler_angles({30, 200, 10});
  const wk::Vec3 e2 = t.euler_angles();
  EXPECT_NEAR(e2.x, 30, 1e-3);
  // The yaw must read back as 200, not as the equal turn of -160.
  EXPECT_NEAR(e2.y, 200, 1e-3);
  EXPECT_NEAR(e2.z, 10, 1e-3);
  t.set_position({0, 0, 0});
  t.LookAt(wk::Vec3(0, 0, -5));
  EXPECT_NEAR(t.forward().z, -1, 1e-5);
  EXPECT_NEAR(t.up().y, 1, 1e-5);
}

TEST(Transform, ParentsCarryChildren) {
  TestWorld tw;
  wk::Entity* p = tw.Create("p");
  wk::Entity* c = tw.Create("c", p);
  c->transform().set_local_position({0, 0, 1});
  p->transform().set_position({10, 0, 0});
  p->transform().set_euler_angles({0, 90, 0});
  // The child sits one unit ahead of its parent, and the parent's turn points that unit along +x:
  // 10 + 1 = 11.
  EXPECT_NEAR(c->transform().position().x, 11, 1e-5);
  c->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 11, 1e-5);
  // The child kept its world rotation when it was detached, so its own z axis points along world
  // x. Only a move in world space takes it to z = 1.
  c->transform().Translate({0, 0, 1}, wk::Space::World);
  EXPECT_NEAR(c->transform().position().z, 1, 1e-5);
  c->transform().SetParent(&p->transform(), true);
  EXPECT_NEAR(c->transform().position().x, 11, 1e-5);
  c->transform().Rotate({0, 1, 0}, 90, wk::Space::Self);
  // The child already faced +x, so another 90 degrees about its own y axis turns it to -z.
  EXPECT_NEAR(c->transform().forward().z, -1, 1e-5);
}

// The world pose worked out afresh from the locals, walking up the parents the long way.
wk::Vec3 FreshPoint(const wk::Transform& t, const wk::Vec3& p) {
  // Scale first, then turn, then move; the result is in the parent's space, so the recursion goes
  // on from there until it reaches the root.
  const wk::Vec3 local = t.local_rotation() * (t.local_scale() * p) + t.local_position();
  return t.parent() ? FreshPoint(*t.parent(), local) : local;
}
wk::Quat FreshRotation(const wk::Transform& t) {
  return t.parent() ? FreshRotation(*t.parent()) * t.local_rotation() : t.local_rotation();
}
wk::Vec3 FreshScale(const wk::Transform& t) {
  // Scales are multiplied axis by axis without regard to the rotations between them, so this is no
  // exact scale once a turned child sits under an uneven one.
  return t.parent() ? FreshScale(*t.parent()) * t.local_scale() : t.local_scale();
}

TEST(Transform, AKeptWorldPoseFollowsEveryChangeAbove) {
  TestWorld tw;
  wk::Entity* top = tw.Create("top");
  wk::Entity* mid = tw.Create("mid", top);
  wk::Entity* low = tw.Create("low", mid);
  wk::Entity* other = tw.Create("other");
  other->transform().set_position({-4, 2, 7});
  other->transform().set_euler_angles({0, 45, 0});
  top->transform().set_position({1, 2, 3});
  mid->transform().set_local_position({0, 1, 2});
  mid->transform().set_local_euler_angles({10, 20, 30});
  low->transform().set_local_position({0.5f, 0, -1});
  low->transform().set_local_scale({2, 2, 2});
  // The changes build on each other: each starts from the hierarchy the one before it left, so
  // their order matters. The flag of SetParent chooses what is kept, the world pose for true and
  // the locals for false.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"top moves",
       [&] {
         top->transform().set_position({5, -1, 2});
       }},
      {"top turns",
       [&] {
         top->transform().Rotate({0, 1, 0}, 33);
       }},
      {"top grows",
       [&] {
         // Uneven on purpose: mid and low are turned below it, so a wrong order of scale and
         // rotation shows up in their positions.
         top->transform().set_local_scale({1, 3, 1});
       }},
      {"mid moves",
       [&] {
         mid->transform().Translate({0, 0, 2});
       }},
      {"mid under other, keeping its locals", [&] { mid->SetParent(other, false); }},
      {"mid back under top, keeping its world pose", [&] { mid->SetParent(top, true); }},
      {"low a root", [&] { low->SetParent(nullptr, true); }},
      {"low under other", [&] { low->transform().SetParent(&other->transform(), false); }},
      {"other moves",
       [&] {
         // By now low hangs under other while mid is back under top, so this change must reach low
         // and leave mid alone.
         other->transform().SetPositionAndRotation({3, 3, 3}, wk::Identity());
       }},
      {"low under mid again", [&] { low->SetParent(mid, false); }},
  };
  for (const auto& [what, change] : changes) {
    // Read first, so whatever is kept is from before the change.
    (void)low->transform().position();
    (void)low->transform().rotation();
    (void)low->transform().lossy_scale();
    (void)mid->transform().position();
    change();
    for (wk::Entity* e : {mid, low}) {
      const wk::Transform& t = e->transform();
      const wk::Vec3 fresh =
          t.parent() ? FreshPoint(*t.parent(), t.local_position()) : t.local_position();
      // Exact equality, so the kept pose must come from the same operations in the same order as
      // the fresh one; a mathematically equal shortcut could differ in the last bit.
      EXPECT_EQ(t.position(), fresh) << what << ": " << e->name();
      EXPECT_EQ(t.rotation(), FreshRotation(t)) << what << ": " << e->name();
      EXPECT_EQ(t.lossy_scale(), FreshScale(t)) << what << ": " << e->name();
      EXPECT_EQ(t.TransformPoint({1, 2, 3}), FreshPoint(t, {1, 2, 3})) << what;
    }
  }
  // A copy made under a parent is placed afresh too.
  wk::Entity* copy = tw.world().Instantiate(*low, other, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(),
            FreshPoint(other->transform(), copy->transform().local_position()));
}

// Contacts are told only to the components whose type has the hook, so the bits must follow
// every override, inherited ones too.
struct StayListener : wk::Component {
  // The body stays empty because the override alone has to set the bit.
  void OnTriggerStay(wk::Collider&) override {}
};
struct InheritsStay : StayListener {
  void OnCollisionEnter(const wk::Collision&) override {}
  void Update() override {}
};
struct HearsNothing : wk::Component {
  void FixedUpdate() override {}
};

TEST(ComponentTypes, HookBitsFollowEveryOverride) {
  using wk::detail::HooksOf;
  EXPECT_EQ(HooksOf<StayListener>(), uint32_t(wk::kHookTriggerStay));
  // The stay bit comes from the base struct, the other two from the struct itself. Missing the
  // inherited one would silently cut such components off from their contacts.
  EXPECT_EQ(HooksOf<InheritsStay>(),
            uint32_t(wk::kHookTriggerStay | wk::kHookCollisionEnter | wk::kHookUpdate));
  EXPECT_EQ(HooksOf<HearsNothing>(), uint32_t(wk::kHookFixedUpdate));
  // The hooks a component merely inherits from the base class must not count as overrides.
  EXPECT_EQ(HooksOf<wk::Component>(), 0u);
}

wk::Vec3 LongInverse(const wk::Transform& t, const wk::Vec3& p) {
  // Undoes the chain from the root downwards, and on each level undoes the move, then the turn,
  // then the scale: the exact reverse of FreshPoint.
  const wk::Vec3 in_parent = t.parent() ? LongInverse(*t.parent(), p) : p;
  const wk::Vec3 v = glm::inverse(t.local_rotation()) * (in_parent - t.local_position());
  auto safe_div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  // An axis scaled to zero has no inverse and gives 0 here instead of infinity or NaN, and
  // InverseTransformPoint has to agree.
  return {safe_div(v.x, t.local_scale().x), safe_div(v.y, t.local_scale().y),
          safe_div(v.z, t.local_scale().z)};
}
// Equal to the bit (the sign of a zero too); NaN matches any NaN.
bool SameBits(const wk::Vec3& a, const wk::Vec3& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
      return false;
  return true;
}

// Points pass through groups that neither move, turn nor scale without the sums, and must come
// out bit for bit as the sums would give them (zeros of either sign, infinities and NaN too).
TEST(Transform, GroupsOfNoMoveGivePointsBitForBitAsTheSums) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // These are values for which handing the point back untouched would be wrong: -0 + 0 is +0, so a
  // group at zero can change a sign, and 0 times infinity is NaN, so an infinite part can spoil
  // the others.
  const std::vector<wk::Vec3> points = {
      {1.5f, -2.25f, 3e-3f}, {-400.f, 12.5f, 1e-40f},
      {0.0f, 1, 2},          {-0.0f, 1, -2},
      {3, -0.0f, 0.0f},      {inf, 1, 1},
      {1, -inf, 2},          {nan, 1, 1},
      {1e30f, -1e-30f, 7},
  };
  // Compares equal to the identity but differs from it in its bits, so the signs of the zeros in
  // the sums may differ too.
  const wk::Quat negative_zeros(1, -0.0f, 0.0f, -0.0f);
  const std::vector<std::pair<wk::Vec3, wk::Quat>> groups = {
      {{0, 0, 0}, wk::Identity()},
      {{-0.0f, 0, -0.0f}, wk::Identity()},
      {{0, 0, 0}, negative_zeros},
      {{0, 1e-20f, 0}, wk::Identity()},  // a move, however small: the sums
  };
  for (const auto& [at, turn] : groups) {
    TestWorld tw;
    wk::Entity* top = tw.Create("Game");
    wk::Entity* group = tw.Create("Zebra", top);
    wk::Entity* animal = tw.Create("Zebra 12", group);
    // Two such groups are nested, so passing through one must also lead correctly into the next.
    for (wk::Entity* g : {top, group}) {
      g->transform().set_local_position(at);
      g->transform().set_local_rotation(turn);
    }
    animal->transform().set_local_position({10, 0.5f, -3});
    animal->transform().set_local_euler_angles({0, 37, 0});
    for (const wk::Vec3& p : points) {
      for (wk::Entity* e : {top, group, animal}) {
        const wk::Transform& t = e->transform();
        EXPECT_TRUE(SameBits(t.TransformPoint(p), FreshPoint(t, p)))
            << e->name() << " " << p.x << "," << p.y << "," << p.z;
        EXPECT_TRUE(SameBits(t.InverseTransformPoint(p), LongInverse(t, p)))
            << e->name() << " " << p.x << "," << p.y << "," << p.z;
      }
      // Checks the animal's own position with the awkward value, apart from TransformPoint. The
      // value stays set, so the next point is also sent through an animal standing at this one,
      // infinities and NaN included.
      animal->transform().set_local_position(p);
      EXPECT_TRUE(SameBits(animal->transform().position(),
                           FreshPoint(group->transform(), animal->transform().local_position())));
    }
  }
}

}  // namespace
