// Trigger enter / stay / exit and collision enter: who hears them, with what, and what happens
// when colliders are switched off, destroyed or changed by the callbacks themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using namespace physics_test;
using wk::Vec3;

class Contacts : public ::testing::Test {
 protected:
  // Runs before each test body, so the types are registered before a scene that names them is
  // loaded.
  void SetUp() override { RegisterTestTypes(); }
};

// A static 2 m trigger cube centred at (0, 1, 0), and a kinematic ball moved by code.
const char* kZoneAndWalker = R"({"entities": [
    {"name": "Zone", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]},
                    {"type": "ContactRecorder"}]},
    {"name": "Walker", "position": [-4.05, 1, 0],
     "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                    {"type": "ContactRecorder"}]}]})";

TEST_F(Contacts, TriggerEnterStayExitReachBothSides) {
  TestWorld tw;
  tw.Load(kZoneAndWalker);
  auto* zone = Get<ContactRecorder>(tw, "Zone");
  auto* walker = Get<ContactRecorder>(tw, "Walker");
  wk::Entity* w = tw.Find("Walker");
  int entered_at = -1, left_at = -1;
  // The start at -4.05 keeps the limits of the overlap halfway between two positions, so rounding
  // cannot move the result by a step: x is -1.55 at k = 25 and -1.45 at k = 26, then 1.45 at k =
  // 55 and 1.55 at k = 56.
  for (int k = 1; k <= 80; ++k) {
    w->transform().set_position({-4.05f + 0.1f * float(k), 1, 0});
    // The recorder keeps its whole history, so only the entries added by this frame may be matched
    // with k.
    const size_t before = zone->events.size();
    tw.Frames(1, kStep);
    for (size_t i = before; i < zone->events.size(); ++i) {
      if (zone->events[i] == "enter Walker") entered_at = k;
      if (zone->events[i] == "exit Walker") left_at = k;
    }
  }
  // The ball (radius 0.5) overlaps the cube while |x| < 1.5: at x = -1.45 ... 1.45.
  EXPECT_EQ(entered_at, 26);
  // The exit falls in the first step without overlap. The stays are the steps between, k = 27 to
  // 55, which is 29, and with one enter and one exit the zone holds 31 events.
  EXPECT_EQ(left_at, 56);
  EXPECT_EQ(zone->Count("enter Walker"), 1);
  EXPECT_EQ(zone->Count("stay Walker"), 29);
  EXPECT_EQ(zone->Count("exit Walker"), 1);
  EXPECT_EQ(walker->Count("enter Zone"), 1);
  EXPECT_EQ(walker->Count("stay Zone"), 29);
  EXPECT_EQ(walker->Count("exit Zone"), 1);
  EXPECT_EQ(zone->events.size(), 31u);  // nothing about the floor-less scene's other pairs
}

// A query-only layer's colliders (the spawn regions' boxes) are found by ray casts and nothing
// else: a body walks through its trigger and falls through its solid box without a word.
TEST_F(Contacts, AQueryOnlyLayerIsFoundByRaysAndPairsWithNothing) {
  TestWorld tw;
  // Stone shares layer 20 with the Shelf below it, so the test also covers two colliders of the
  // same query-only layer. Walker is on the default layer and takes the same path as in the test
  // above.
  tw.Load(R"({"settings": {"physics": {"query_only": [20]}}, "entities": [
      {"name": "Region", "layer": 20, "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]},
                      {"type": "ContactRecorder"}]},
      {"name": "Shelf", "layer": 20, "position": [5, 0, 0],
       "components": [{"type": "BoxCollider", "size": [2, 1, 2]}, {"type": "ContactRecorder"}]},
      {"name": "Walker", "position": [-4.05, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                      {"type": "ContactRecorder"}]},
      {"name": "Stone", "layer": 20, "position": [5, 3, 0],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3},
                      {"type": "ContactRecorder"}]}]})");
  // The rule has to hold with the layer as either argument, and for layer 20 against itself, which
  // the loop reaches at other = 20.
  for (int other = 0; other < 32; ++other) {
    EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(20, other)) << other;
    EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(other, 20)) << other;
  }
  // A control: an ordinary pair of layers still collides, so the loop above cannot pass merely
  // because everything is ignored.
  EXPECT_FALSE(wk::Physics::GetIgnoreLayerCollision(0, 9));
  wk::Entity* w = tw.Find("Walker");
  for (int k = 1; k <= 80; ++k) {
    w->transform().set_position({-4.05f + 0.1f * float(k), 1, 0});
    tw.Frames(1, kStep);
  }
  for (const char* name : {"Region", "Shelf", "Walker", "Stone"}) {
    EXPECT_TRUE(Get<ContactRecorder>(tw, name)->events.empty()) << name;
  }
  // The shelf's top is at y = 0.5, so a stone of radius 0.3 held up by it would rest near 0.8.
  // Being below -2 means it passed right through.
  EXPECT_LT(tw.Find("Stone")->transform().position().y, -2);  // through the shelf
  wk::RaycastHit hit;
  // The mask 1u << 20 admits only layer 20. Region is a trigger and this call passes true as its
  // last argument; the solid Shelf is found without it.
  ASSERT_TRUE(wk::Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10, 1u << 20, true));
  EXPECT_EQ(hit.entity, tw.Find("Region"));
  ASSERT_TRUE(wk::Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit, 10, 1u << 20));
  EXPECT_EQ(hit.entity, tw.Find("Shelf"));
}

TEST_F(Contacts, StaysGoOnWhileTheBodySleeps) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Zone", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4]},
                      {"type": "ContactRecorder"}]},
      {"name": "Ball", "position": [0, 0.5, 0],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]})");
  // The ball starts at rest on the floor and inside the zone, so the first step sends the enter
  // and the other 249 send one stay each.
  tw.Frames(250, kStep);
  // Without this check the count of stays could pass with a ball that never fell asleep, and the
  // test would prove nothing about sleeping bodies.
  EXPECT_TRUE(Get<wk::Rigidbody>(tw, "Ball")->IsSleeping());
  auto* zone = Get<ContactRecorder>(tw, "Zone");
  EXPECT_EQ(zone->Count("enter Ball"), 1);
  EXPECT_EQ(zone->Count("stay Ball"), 249);
  // Static trigger against the static floor: nothing to report.
  EXPECT_EQ(zone->CountPrefix("enter Floor"), 0);
}

TEST_F(Contacts, CollisionEnterCarriesImpulseToBothEntities) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Box", "position": [0, 3.5, 0],
       "components": [{"type": "Rigidbody", "mass": 2}, {"type": "BoxCollider"},
                      {"type": "ContactRecorder"}]}]})");
  // Long enough for the fall and for the box to settle. The single hit expected on each side below
  // shows that a box lying on the floor does not report its collision again.
  tw.Frames(150, kStep);
  auto* box = Get<ContactRecorder>(tw, "Box");
  auto* floor = Get<ContactRecorder>(tw, "Floor");
  ASSERT_EQ(box->hits.size(), 1u);
  ASSERT_EQ(floor->hits.size(), 1u);
  // About 7.67 m/s. With a mass of 2 the momentum to stop is about 15.3, so the impulse bounds
  // below come to roughly 10.7 and 23. They are wide because the solver may add some bounce or
  // spread the stop over steps.
  const float v = std::sqrt(2 * 9.81f * 3.0f);  // speed at impact after a 3 m drop
  const wk::Collision& b = box->hits[0];
  EXPECT_EQ(b.entity, tw.Find("Floor"));
  EXPECT_EQ(b.collider, tw.Find("Floor")->GetComponent<wk::Collider>());
  // The normal points from the other side towards the listener: up for the box here, down for the
  // floor below.
  EXPECT_NEAR(b.normal.y, 1, 1e-3);
  EXPECT_GT(b.impulse.y, 0.7f * 2 * v);
  EXPECT_LT(b.impulse.y, 1.5f * 2 * v);
  EXPECT_NEAR(b.relative_velocity.y, v, 0.15f * v);
  EXPECT_NEAR(b.point.y, 0, 0.1f);
  const wk::Collision& f = floor->hits[0];
  EXPECT_EQ(f.entity, tw.Find("Box"));
  EXPECT_NEAR(f.normal.y, -1, 1e-3);
  // Both sides are told of the same impact, so the floor's impulse and velocity must be the box's
  // with the sign turned, not values measured separately.
  EXPECT_FLOAT_EQ(f.impulse.y, -b.impulse.y);
  EXPECT_FLOAT_EQ(f.relative_velocity.y, -b.relative_velocity.y);
}

TEST_F(Contacts, BodiesHitEachOtherAndKinematicMeetsStaticSilently) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Low", "position": [0, 0.5, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
      {"name": "High", "position": [0, 3, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
      {"name": "Ram", "position": [6, 0.4, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "BoxCollider"},
                      {"type": "ContactRecorder"}]}]})");
  tw.Frames(150, kStep);
  auto* low = Get<ContactRecorder>(tw, "Low");
  auto* high = Get<ContactRecorder>(tw, "High");
  // Low rests on the floor from the start, so High meets it in the fall from y = 3. The pair must
  // be reported once to each of the two bodies, and then stay quiet while they are stacked.
  EXPECT_EQ(low->Count("hit High"), 1);
  EXPECT_EQ(high->Count("hit Low"), 1);
  ASSERT_EQ(high->hits.size(), 1u);
  EXPECT_GT(high->hits[0].impulse.y, 0);
  // Low can also have a hit with the floor in its list, where the impulse points the other way, so
  // only the hit with High is checked.
  for (const wk::Collision& c : low->hits)
    if (c.entity == tw.Find("High")) {
      EXPECT_LT(c.impulse.y, 0);  // pushed down by the one above
    }
  EXPECT_EQ(Get<ContactRecorder>(tw, "Ram")->hits.size(), 0u);  // sunk 0.1 into the floor
}

TEST_F(Contacts, ChildCollidersReportToTheirEntityAndTheBody) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Cart", "position": [0, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "ContactRecorder"}],
       "children": [{"name": "Wheel", "position": [0, -0.5, 0],
                     "components": [{"type": "SphereCollider"}, {"type": "ContactRecorder"}]}]}]})");
  tw.Frames(100, kStep);
  auto* floor = Get<ContactRecorder>(tw, "Floor");
  ASSERT_EQ(floor->hits.size(), 1u);
  // The other side is named by the entity that holds the collider, not by the one that holds the
  // body. The cart's own recorder still hears the hit, because the body's entity is told along
  // with the collider's.
  EXPECT_EQ(floor->hits[0].entity, tw.Find("Cart/Wheel"));
  EXPECT_EQ(Get<ContactRecorder>(tw, "Cart/Wheel")->Count("hit Floor"), 1);
  EXPECT_EQ(Get<ContactRecorder>(tw, "Cart")->Count("hit Floor"), 1);
}

// The player's searcher: a trigger under a body hears what comes into it, and so does the body;
// the body's own colliders are never reported to it.
TEST_F(Contacts, TriggerUnderABodySeesOthersButNotItsOwnBody) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Player", "position": [0, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "CapsuleCollider"},
                      {"type": "ContactRecorder"}],
       "children": [{"name": "Searcher", "components": [
                       {"type": "SphereCollider", "is_trigger": true, "radius": 3},
                       {"type": "ContactRecorder"}]},
                    {"name": "Feet", "position": [0, -1, 0],
                     "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]}]}]},
      {"name": "Apple", "position": [2, 1, 0],
       "components": [{"type": "SphereCollider", "radius": 0.2}, {"type": "ContactRecorder"}]}]})");
  // The apple is 2 m from the searcher's centre and the two radii add up to 3.2, so they overlap
  // from the first step: one enter, then two stays.
  tw.Frames(3, kStep);
  auto* searcher = Get<ContactRecorder>(tw, "Player/Searcher");
  auto* player = Get<ContactRecorder>(tw, "Player");
  auto* apple = Get<ContactRecorder>(tw, "Apple");
  const std::vector<std::string> apple_seen = {"enter Apple", "stay Apple", "stay Apple"};
  // Whole lists are compared, so an extra event about the player's own capsule or Feet, both
  // within the searcher's reach, would fail here.
  EXPECT_EQ(searcher->events, apple_seen);
  EXPECT_EQ(player->events, apple_seen);
  // The apple hears of the Searcher alone. That the body is told too does not give the apple a
  // second enter naming Player.
  EXPECT_EQ(apple->events,
            (std::vector<std::string>{"enter Searcher", "stay Searcher", "stay Searcher"}));
  // 20 m away is far beyond the reach of 3.2, so a single step must end the overlap for all three
  // listeners.
  tw.Find("Player")->transform().set_position({20, 1, 0});
  tw.Frames(1, kStep);
  EXPECT_EQ(searcher->Count("exit Apple"), 1);
  EXPECT_EQ(player->Count("exit Apple"), 1);
  EXPECT_EQ(apple->Count("exit Searcher"), 1);
}

// A kinematic visitor sits inside a static trigger zone; then one side goes away.
enum class Gone { DisableCollider, SwitchOffEntity, Destroy, DestroyImmediate, DisableZone };

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base beside the one from Contacts.
class Leaving : public Contacts, public ::testing::WithParamInterface<Gone> {};

TEST_P(Leaving, SendsTheExitsOnceToWhoIsStillThere) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Zone", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [4, 4, 4]},
                      {"type": "ContactRecorder"}]},
      {"name": "Visitor", "position": [0, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                      {"type": "ContactRecorder"}]}]})");
  // Five steps give one enter and four stays. Both sides have then heard the enter, which is what
  // entitles them to an exit later.
  tw.Frames(5, kStep);
  wk::Entity* visitor = tw.Find("Visitor");
  auto* zone = Get<ContactRecorder>(tw, "Zone");
  // The two Destroy cases free the visitor and this recorder with it, so after the switch both
  // pointers are used only in the cases that leave the entity alive.
  auto* guest = visitor->GetComponent<ContactRecorder>();
  ASSERT_EQ(zone->Count("enter Visitor"), 1);
  ASSERT_EQ(zone->Count("stay Visitor"), 4);
  // Taken while both colliders are live. The lower count expected afterwards shows that the
  // service has let go of the object that left, not just stopped reporting it.
  const int objects = Service(tw).object_count();

  switch (GetParam()) {
    case Gone::DisableCollider:
      // The exit is sent from inside set_enabled: the count is checked before another step runs.
      visitor->GetComponent<wk::Collider>()->set_enabled(false);
      EXPECT_EQ(guest->Count("exit Zone"), 1);  // its entity's other components still listen
      break;
    case Gone::SwitchOffEntity:
      // Here the visitor's own recorder goes off with its entity and so hears nothing, while the
      // zone is still told at once.
      visitor->SetActive(false);
      EXPECT_EQ(guest->Count("exit Zone"), 0);
      break;
    case Gone::Destroy:
      tw.world().Destroy(visitor);
      EXPECT_EQ(zone->Count("exit Visitor"), 0);  // not before the end of the frame
      // Destroy waits for the end of the frame, so a frame has to run before the zone's exit can
      // be counted. DestroyImmediate below needs none.
      tw.Frames(1, kStep);
      break;
    case Gone::DestroyImmediate:
      tw.world().DestroyImmediate(visitor);
      break;
    case Gone::DisableZone:
      // The reverse case: the trigger itself goes. Both entities stay active, so both recorders
      // hear the exit.
      tw.Find("Zone")->GetComponent<wk::Collider>()->set_enabled(false);
      EXPECT_EQ(guest->Count("exit Zone"), 1);
      EXPECT_EQ(zone->Count("exit Visitor"), 1);
      break;
  }
  EXPECT_EQ(zone->Count("exit Visitor"), 1);
  EXPECT_LT(Service(tw).object_count(), objects);
  // Ten more steps must add nothing at all, neither a late second exit nor a stay for a pair that
  // has ended.
  const size_t zone_events = zone->events.size();
  tw.Frames(10, kStep);
  EXPECT_EQ(zone->events.size(), zone_events);
  EXPECT_EQ(zone->Count("exit Visitor"), 1);

  // Coming back counts as a new contact, so the second enter arrives with the next step and not
  // from set_enabled.
  if (GetParam() == Gone::DisableCollider) {
    visitor->GetComponent<wk::Collider>()->set_enabled(true);
    tw.Frames(1, kStep);
    EXPECT_EQ(zone->Count("enter Visitor"), 2);
  }
  if (GetParam() == Gone::SwitchOffEntity) {
    visitor->SetActive(true);
    tw.Frames(1, kStep);
    EXPECT_EQ(zone->Count("enter Visitor"), 2);
    // The visitor's recorder missed the exit while it was switched off, yet it gets a second
    // enter: the new contact starts with nobody told.
    EXPECT_EQ(guest->Count("enter Zone"), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving,
                         ::testing::Values(Gone::DisableCollider, Gone::SwitchOffEntity,
                                           Gone::Destroy, Gone::DestroyImmediate,
                                           Gone::DisableZone));

// Two zones take in the same visitor in one step; the first zone's callback switches the
// visitor's collider off. The second zone never hears of it, and neither does the visitor, which
// had not yet been told of the first zone: nobody gets an exit without its enter.
TEST_F(Contacts, CallbacksThatSwitchThingsOffSkipWhatIsGone) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Z1", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [4, 4, 4]},
                      {"type": "ContactRecorder"}, {"type": "ContactRecorder", "label": "second"}]},
      {"name": "Z2", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [4, 4, 4]},
                      {"type": "ContactRecorder"}]},
      {"name": "V", "position": [0, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                      {"type": "ContactRecorder"}]}]})");
  // The order matters: `first` must be the recorder that is told first, so that its callback can
  // switch off `second` before that one's turn comes.
  auto recorders = tw.Find("Z1")->GetComponents<ContactRecorder>();
  ASSERT_EQ(recorders.size(), 2u);
  ContactRecorder* first = recorders[0];
  ContactRecorder* second = recorders[1];
  wk::Entity* v = tw.Find("V");
  first->on_event = [&](const std::string& what, wk::Collider&) {
    // Switching the collider off below sends an exit to this same recorder while its enter
    // callback is still running. Returning early keeps that nested call from switching things off
    // again.
    if (what != "enter") return;
    second->set_enabled(false);                           // the next listener of this entity
    v->GetComponent<wk::Collider>()->set_enabled(false);  // and the visitor itself
  };
  tw.Frames(3, kStep);
  // This recorder did hear the enter, so it is owed the exit. The two later steps add nothing,
  // since the visitor's collider stays off.
  EXPECT_EQ(first->events, (std::vector<std::string>{"enter V", "exit V"}));
  // Disabled before its turn, this listener gets neither the enter nor the exit, although it sits
  // on the same entity as `first`.
  EXPECT_TRUE(second->events.empty());
  EXPECT_TRUE(Get<ContactRecorder>(tw, "Z2")->events.empty());
  EXPECT_TRUE(v->GetComponent<ContactRecorder>()->events.empty());
}

TEST_F(Contacts, ACallbackMayDestroyTheOtherSideAtOnce) {
  TestWorld tw;
  tw.Load(R"({"entities": [
      {"name": "Pit", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "is_trigger": true, "size": [6, 4, 6]},
                      {"type": "ContactRecorder"}]},
      {"name": "A", "position": [-1, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                      {"type": "ContactRecorder"}]},
      {"name": "B", "position": [1, 1, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "SphereCollider"},
                      {"type": "ContactRecorder"}]}]})");
  auto* pit = Get<ContactRecorder>(tw, "Pit");
  // The entity dies in the middle of event delivery, with an enter for the other visitor from the
  // same step still waiting to be sent.
  pit->on_event = [&](const std::string& what, wk::Collider& other) {
    if (what == "enter") tw.world().DestroyImmediate(&other.entity());
  };
  tw.Frames(5, kStep);
  // Each exit comes straight after its enter because DestroyImmediate sends it from within the
  // callback. B's enter still arrives after A is gone, and no stays follow in the remaining steps.
  EXPECT_EQ(pit->events, (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B"}));
  EXPECT_EQ(tw.Find("A"), nullptr);
  EXPECT_EQ(tw.Find("B"), nullptr);
}

TEST_F(Contacts, NoExitsWhileASceneUnloads) {
  TestWorld tw;
  tw.Load(kZoneAndWalker);
  // Puts the walker in the middle of the zone. After two steps both sides have heard the enter, so
  // an exit would be due if unloading counted as leaving.
  tw.Find("Walker")->transform().set_position({0, 1, 0});
  tw.Frames(2, kStep);
  int exits = 0;
  // The callbacks are attached only now, so they can see nothing but what the unloading itself
  // sends.
  for (const char* name : {"Zone", "Walker"})
    Get<ContactRecorder>(tw, name)->on_event = [&](const std::string& what, wk::Collider&) {
      exits += what == "exit";
    };
  tw.Load(R"({"entities": []})", "empty");
  EXPECT_EQ(exits, 0);
  // Silence alone is not enough: the old scene's colliders must also have left the physics
  // service.
  EXPECT_EQ(Service(tw).object_count(), 0);
}

}  // namespace

namespace {

// A body resting on the ground with a searcher trigger around it, a berry trigger in its reach.
std::string SearcherScene(int searcher_layer) {
  // With amplitude 0 the terrain is flat. The capsule is 2 m high and starts at 1.01, a hair above
  // the ground, and the searcher's 3 m radius reaches well below the surface, so only the layers
  // can keep it from meeting the ground.
  return R"({"entities": [
    {"name": "Ground", "layer": 12, "components": [
       {"type": "TerrainCollider", "columns": 17, "rows": 17, "cell_size": 2, "amplitude": 0}]},
    {"name": "Berry", "position": [1.5, 0.5, 0],
     "components": [{"type": "SphereCollider", "is_trigger": true, "radius": 0.5}]},
    {"name": "Animal", "layer": 9, "position": [0, 1.01, 0],
     "components": [{"type": "Rigidbody", "freeze_rotation_x": true, "freeze_rotation_z": true},
                    {"type": "CapsuleCollider", "radius": 0.5, "height": 2}],
     "children": [{"name": "Searcher", "layer": )" +
         std::to_string(searcher_layer) + R"(, "components": [
        {"type": "SphereCollider", "is_trigger": true, "radius": 3}, {"type": "ContactRecorder"}]}]}]})";
}

TEST_F(Contacts, SearchersOnTheirLayerFindWhatLiesOnTheGroundButNotTheGround) {
  // Layer 0 serves as the control: the same scene there does report the ground, which shows that
  // the shapes overlap and the layer makes the difference.
  for (int layer : {0, wk::Physics::kSearcherLayer}) {
    SCOPED_TRACE(layer);
    TestWorld tw;
    tw.Load(SearcherScene(layer));
    EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(wk::Physics::kSearcherLayer,
                                                     wk::Physics::kGroundLayer));
    tw.Frames(10, kStep);
    auto* searcher = Get<ContactRecorder>(tw, "Animal/Searcher");
    const auto& ev = searcher->events;
    // Berry and Searcher are both triggers, so this also pins down that two triggers report each
    // other when one of them is under a body.
    EXPECT_NE(std::find(ev.begin(), ev.end(), "enter Berry"), ev.end());
    EXPECT_EQ(std::find(ev.begin(), ev.end(), "enter Ground") != ev.end(), layer == 0);
    // The body stands on the ground either way.
    EXPECT_NEAR(tw.Find("Animal")->transform().position().y, 1.0f, 0.05f);
  }
}

}  // namespace

// Triggers of every simple shape against bodies of every simple shape: overlapping, just apart,
// and one well inside the other (a body standing in a region's box) all tell it right.
struct TriggerCase {
  const char* name;
  const char* trigger;  // the trigger's collider, at the origin
  const char* body;     // the kinematic body's collider
  Vec3 at;              // where the body stands
  bool overlaps;
};

class TriggerShapes : public ::testing::TestWithParam<TriggerCase> {
 protected:
  void SetUp() override { RegisterTestTypes(); }
};

// Nothing moves during the steps, so a pair either enters once and stays, or never reports. An
// exit would mean the overlap test flickers between steps.
TEST_P(TriggerShapes, EnterOnlyWhenTheShapesOverlap) {
  const TriggerCase& c = GetParam();
  TestWorld tw;
  const Vec3 p = c.at;
  // The trigger and the body are spliced in as JSON text, so each must be one complete component
  // object. std::to_string writes six decimals, plenty for positions given in hundredths.
  tw.Load(std::string(R"({"entities": [
      {"name": "Zone", "components": [)") +
          c.trigger + R"(, {"type": "ContactRecorder"}]},
      {"name": "Mover", "position": [)" +
          std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
          R"(], "components": [{"type": "Rigidbody", "is_kinematic": true}, )" + c.body + "]}]}");
  tw.Frames(3, kStep);
  EXPECT_EQ(Get<ContactRecorder>(tw, "Zone")->Count("enter Mover"), c.overlaps ? 1 : 0);
  EXPECT_EQ(Get<ContactRecorder>(tw, "Zone")->Count("exit Mover"), 0);
}

constexpr const char* kBallTrigger = R"({"type": "SphereCollider", "is_trigger": true})";
constexpr const char* kBoxTrigger =
    R"({"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]})";
// The segment's half length is half the height less the radius: 2.4 / 2 - 0.2 = 1. With the cap
// the rod ends at z = 1.2.
constexpr const char* kRodTrigger =  // along z, ends of the segment at z = ±1
    R"({"type": "CapsuleCollider", "is_trigger": true, "radius": 0.2, "height": 2.4,
        "direction": 2})";
constexpr const char* kBall = R"({"type": "SphereCollider", "radius": 0.3})";
constexpr const char* kLog =  // along x, ends of the segment at x = ±0.7 from its centre
    R"({"type": "CapsuleCollider", "radius": 0.3, "height": 2, "direction": 0})";
// The offset makes the post reach from its entity's origin to 2 m above it, so a position with y =
// -1 centres it on the box trigger. A test that ignored the collider's centre would get these
// cases wrong.
constexpr const char* kPost =  // upright, off its entity's origin by 1 m up
    R"({"type": "CapsuleCollider", "radius": 0.3, "height": 2, "center": [0, 1, 0]})";
constexpr const char* kCrate = R"({"type": "BoxCollider", "size": [0.6, 0.6, 0.6]})";

// The positions lie just to either side of the limit. Ball and ball meet at 0.5 + 0.3 = 0.8, ball
// and log end at 0.5 + 0.7 + 0.3 = 1.5, box and log end at 1 + 0.7 + 0.3 = 2. By the corner the
// ball is 0.25 out on three axes, 0.43 in all and more than its radius of 0.3, though its bounding
// box overlaps the trigger. At the edge the post is 0.28 away and touches, or 0.42 and does not.
INSTANTIATE_TEST_SUITE_P(
    Contacts, TriggerShapes,
    ::testing::Values(
        // ball trigger of radius 0.5
        TriggerCase{"BallBallTouching", kBallTrigger, kBall, {0.75f, 0, 0}, true},
        TriggerCase{"BallBallApart", kBallTrigger, kBall, {0.9f, 0, 0}, false},
        TriggerCase{"BallLogEndIn", kBallTrigger, kLog, {1.45f, 0, 0}, true},
        TriggerCase{"BallLogEndOut", kBallTrigger, kLog, {1.6f, 0, 0}, false},
        TriggerCase{"BallLogAcross", kBallTrigger, kLog, {0, 0.75f, 0}, true},
        TriggerCase{"BallCrate", kBallTrigger, kCrate, {0.75f, 0, 0}, true},
        TriggerCase{"BallCrateApart", kBallTrigger, kCrate, {0.9f, 0, 0}, false},
        // box trigger of 2 m
        TriggerCase{"BoxBallInside", kBoxTrigger, kBall, {0.2f, 0.3f, -0.1f}, true},
        TriggerCase{"BoxBallOnAFace", kBoxTrigger, kBall, {1.25f, 0, 0}, true},
        TriggerCase{"BoxBallByACorner", kBoxTrigger, kBall, {1.25f, 1.25f, 1.25f}, false},
        TriggerCase{"BoxLogThrough", kBoxTrigger, kLog, {0, 0.5f, 0.5f}, true},
        TriggerCase{"BoxLogEnd", kBoxTrigger, kLog, {1.9f, 0, 0}, true},
        TriggerCase{"BoxLogEndApart", kBoxTrigger, kLog, {2.1f, 0, 0}, false},
        TriggerCase{"BoxPostByAnEdge", kBoxTrigger, kPost, {1.2f, -1, 1.2f}, true},
        TriggerCase{"BoxPostPastAnEdge", kBoxTrigger, kPost, {1.3f, -1, 1.3f}, false},
        TriggerCase{"BoxPostReachesUp", kBoxTrigger, kPost, {0, -2.6f, 0}, true},
        TriggerCase{"BoxPostBelow", kBoxTrigger, kPost, {0, -3.5f, 0}, false},
        TriggerCase{"BoxCrate", kBoxTrigger, kCrate, {1.25f, 0, 0}, true},
        // capsule trigger along z
        TriggerCase{"RodLogCrossing", kRodTrigger, kLog, {0, 0.45f, 0.8f}, true},
        TriggerCase{"RodLogAbove", kRodTrigger, kLog, {0, 0.6f, 0.8f}, false},
        TriggerCase{"RodBallPastTheEnd", kRodTrigger, kBall, {0, 0, 1.45f}, true},
        TriggerCase{"RodBallBeyond", kRodTrigger, kBall, {0, 0, 1.6f}, false},
        TriggerCase{"RodCrate", kRodTrigger, kCrate, {0.45f, 0, 0}, true}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return info.param.name; });
