// Bodies under gravity, forces and impulses, kinematic and gravity switches, frozen rotation,
// teleports by code, and the layer matrix of the scene settings.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using namespace physics_test;
using wk::Vec3;

class Body : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTypes(); }

  // A 1 m box of mass `mass` at `y` above the floor, with whatever Rigidbody fields `rb` adds.
  wk::Scene& LoadBox(TestWorld& tw, float y, const std::string& rb = "",
                     const std::string& settings = "{}") {
    return tw.Load(R"({"settings": )" + settings + R"(, "entities": [)" + kFloor +
                   R"(, {"name": "Box", "position": [0, )" + std::to_string(y) +
                   R"(, 0], "components": [{"type": "Rigidbody")" + rb +
                   R"(}, {"type": "BoxCollider"}, {"type": "ContactRecorder"}]}]})");
  }
};

TEST_F(Body, FallingBoxLandsOnTheFloor) {
  TestWorld tw;
  LoadBox(tw, 5);
  wk::Entity* box = tw.Find("Box");
  tw.Frames(25, kStep);
  // Bullet integrates velocity first: after n steps the drop is g dt² n(n+1)/2.
  EXPECT_NEAR(box->transform().position().y, 5 - 9.81 * kStep * kStep * 25 * 26 / 2, 1e-3);
  tw.Frames(150, kStep);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box->transform().position().x, 0.0f, 1e-3f);
  EXPECT_LT(glm::length(box->GetComponent<wk::Rigidbody>()->velocity()), 0.05f);
  EXPECT_EQ(Service(tw).step_count(), 175);
}

TEST_F(Body, KinematicAndGravitySwitchesTakeEffect) {
  TestWorld tw;
  LoadBox(tw, 5, R"(, "is_kinematic": true)");
  wk::Entity* box = tw.Find("Box");
  auto* rb = box->GetComponent<wk::Rigidbody>();
  tw.Frames(50, kStep);
  EXPECT_FLOAT_EQ(box->transform().position().y, 5);

  rb->set_is_kinematic(false);
  rb->set_velocity({1, 0, 0});  // kept: the switch applied at once
  tw.Frames(1, kStep);
  EXPECT_LT(box->transform().position().y, 5);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-4);

  // A field write is applied at the next step: the body stops where it is.
  rb->is_kinematic = true;
  tw.Frames(1, kStep);
  const float held = box->transform().position().y;
  tw.Frames(20, kStep);
  EXPECT_FLOAT_EQ(box->transform().position().y, held);
  EXPECT_EQ(rb->velocity(), Vec3(0));

  // Dynamic without gravity: floats, keeps what it is given.
  rb->set_use_gravity(false);
  rb->set_is_kinematic(false);
  tw.Frames(20, kStep);
  EXPECT_NEAR(box->transform().position().y, held, 1e-4);
  rb->use_gravity = true;
  tw.Frames(20, kStep);
  EXPECT_LT(box->transform().position().y, held - 0.1f);
}

TEST_F(Body, ImpulsesAndForcesChangeVelocity) {
  TestWorld tw;
  LoadBox(tw, 5, R"(, "mass": 2, "use_gravity": false)");
  auto* rb = Get<wk::Rigidbody>(tw, "Box");
  rb->AddImpulse({2, 0, 0});  // instantaneous: Δv = J / m
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5);
  tw.Frames(50, kStep);
  EXPECT_NEAR(tw.Find("Box")->transform().position().x, 1, 1e-3);
  rb->AddForce({0, 0, 100});  // one step: Δv = F dt / m
  tw.Frames(1, kStep);
  EXPECT_NEAR(rb->velocity().z, 100 * kStep / 2, 1e-4);
  tw.Frames(1, kStep);
  EXPECT_NEAR(rb->velocity().z, 100 * kStep / 2, 1e-4);  // forces last one step
}

TEST_F(Body, DragSlowsTheBody) {
  TestWorld tw;
  LoadBox(tw, 5, R"(, "use_gravity": false, "drag": 1)");
  auto* rb = Get<wk::Rigidbody>(tw, "Box");
  rb->set_velocity({10, 0, 0});
  tw.Frames(50, kStep);
  EXPECT_NEAR(rb->velocity().x, 10 * std::exp(-1.0f), 0.05f);
}

// A box dropped on one edge tips over flat, unless its rotation about z is frozen.
TEST_F(Body, FrozenRotationStaysAsItWas) {
  for (bool frozen : {false, true}) {
    TestWorld tw;
    tw.Load(std::string(R"({"entities": [)") + kFloor +
            R"(, {"name": "Box", "position": [0, 1.5, 0], "rotation": [0, 0, 30],
                  "components": [{"type": "Rigidbody", "freeze_rotation_z": )" +
            (frozen ? "true" : "false") + R"(}, {"type": "BoxCollider"}]}]})");
    wk::Entity* box = tw.Find("Box");
    tw.Frames(150, kStep);
    const float z = box->transform().euler_angles().z;
    if (frozen) {
      EXPECT_NEAR(z, 30, 0.01) << "frozen";
    } else {
      const float off_flat = std::abs(std::remainder(z, 90.0f));
      EXPECT_LT(off_flat, 1) << "free box ends at " << z;
    }
    auto* rb = box->GetComponent<wk::Rigidbody>();
    rb->set_angular_velocity({0, 0, 3});
    EXPECT_EQ(rb->angular_velocity().z, frozen ? 0.0f : 3.0f);
  }
}

TEST_F(Body, CodeTeleportsTheBodyAndKeepsItsVelocity) {
  TestWorld tw;
  LoadBox(tw, 20);
  wk::Entity* box = tw.Find("Box");
  auto* rb = box->GetComponent<wk::Rigidbody>();
  tw.Frames(30, kStep);
  const Vec3 v = rb->velocity();
  ASSERT_LT(v.y, -5);
  box->transform().set_position({10, 15, 3});
  tw.Frames(1, kStep);
  const Vec3 p = box->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  EXPECT_NEAR(p.y, 15 + (v.y - 9.81f * kStep) * kStep, 1e-3);
  EXPECT_NEAR(rb->velocity().y, v.y - 9.81f * kStep, 1e-3);
  // The physics' own write-back is not a teleport: the body falls on undisturbed.
  EXPECT_FALSE(box->transform().has_changed);
}

TEST_F(Body, KinematicMovePositionPushesADynamicBody) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Pusher", "position": [-3, 0.5, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true}, {"type": "BoxCollider"}]},
      {"name": "Crate", "position": [0, 0.5, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})");
  auto* pusher = Get<wk::Rigidbody>(tw, "Pusher");
  for (int i = 0; i < 100; ++i) {
    pusher->MovePosition({-3 + 0.04f * float(i + 1), 0.5f, 0});
    tw.Frames(1, kStep);
  }
  EXPECT_NEAR(tw.Find("Pusher")->transform().position().x, 1, 1e-4);
  EXPECT_GT(tw.Find("Crate")->transform().position().x, 1.5f);
}

TEST_F(Body, ChildCollidersMoveWithTheirBody) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Cart", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}],
       "children": [{"name": "Left", "position": [-1, 0, 0], "components": [{"type": "BoxCollider"}]},
                    {"name": "Right", "position": [1, 0, 0], "components": [{"type": "BoxCollider"}]}]}]})");
  tw.Frames(150, kStep);
  wk::Entity* cart = tw.Find("Cart");
  EXPECT_NEAR(cart->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(tw.Find("Cart/Left")->transform().position().x, -1, 0.01f);
  EXPECT_EQ(tw.Find("Cart/Left")->GetComponent<wk::Collider>()->attached_rigidbody(),
            cart->GetComponent<wk::Rigidbody>());
  // Without its body the colliders are static where they stand.
  cart->GetComponent<wk::Rigidbody>()->set_enabled(false);
  EXPECT_EQ(tw.Find("Cart/Left")->GetComponent<wk::Collider>()->attached_rigidbody(), nullptr);
  wk::RaycastHit hit;
  EXPECT_TRUE(wk::Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.entity, tw.Find("Cart/Right"));
  EXPECT_NEAR(hit.point.y, 1.0f, 0.03f);
}

TEST_F(Body, IgnoredLayerPairsPassThroughEachOther) {
  TestWorld tw;
  tw.Load(R"({"settings": {"physics": {"ignore": [[8, 9]]}}, "entities": [
      {"name": "Floor", "layer": 9, "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [40, 1, 40]}, {"type": "ContactRecorder"}]},
      {"name": "Ghost", "layer": 8, "position": [0, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactRecorder"}]},
      {"name": "Solid", "layer": 0, "position": [3, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactRecorder"}]}]})");
  EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(8, 9));
  EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(wk::Physics::GetIgnoreLayerCollision(8, 8));
  tw.Frames(100, kStep);
  EXPECT_LT(tw.Find("Ghost")->transform().position().y, -2);
  EXPECT_NEAR(tw.Find("Solid")->transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(Get<ContactRecorder>(tw, "Ghost")->hits.size(), 0u);
  EXPECT_EQ(Get<ContactRecorder>(tw, "Floor")->Count("hit Ghost"), 0);

  // Switched back on at run time, the next body of layer 8 lands.
  wk::Physics::SetLayerCollision(8, 9, true);
  EXPECT_FALSE(wk::Physics::GetIgnoreLayerCollision(8, 9));
  wk::Entity* late = tw.Create("Late");
  late->set_layer(8);
  late->transform().set_position({-3, 2, 0});
  late->AddComponent<wk::Rigidbody>();
  late->AddComponent<wk::BoxCollider>();
  tw.Frames(100, kStep);
  EXPECT_NEAR(late->transform().position().y, 0.5f, 0.02f);
}

TEST_F(Body, SceneSettingsGravityAndBadDataFallBackWithOneLine) {
  {
    TestWorld tw;
    LoadBox(tw, 5, R"(, "use_gravity": true)", R"({"physics": {"gravity": [0, 0, 5]}})");
    tw.Frames(50, kStep);
    EXPECT_NEAR(tw.Find("Box")->transform().position().y, 5, 1e-4);
    EXPECT_NEAR(Get<wk::Rigidbody>(tw, "Box")->velocity().z, 5, 1e-3);
    EXPECT_EQ(wk::Physics::gravity(), Vec3(0, 0, 5));
  }
  TestWorld tw;
  LoadBox(tw, 5, R"(, "mass": -1)",
          R"({"physics": {"gravity": [0, "down"], "ignore": [[1, 40], "x", [3, 4]],
                 "query_only": [5, 40, "x"]}})");
  EXPECT_EQ(wk::Physics::gravity(), Vec3(0, -9.81f, 0));
  EXPECT_TRUE(tw.log().Contains("physics \"gravity\" must be [x, y, z]"));
  EXPECT_EQ(tw.log().Count("is not a pair of layers 0..31"), 2);
  EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(3, 4));
  EXPECT_EQ(tw.log().Count("\"query_only\" entry"), 2);
  EXPECT_TRUE(wk::Physics::GetIgnoreLayerCollision(5, 0));
  EXPECT_FALSE(wk::Physics::GetIgnoreLayerCollision(0, 1));
  tw.Frames(5, kStep);
  EXPECT_EQ(tw.log().Count("mass -1.000000 is not above 0; using 1"), 1);
  wk::Physics::SetLayerCollision(3, 32, false);
  EXPECT_TRUE(tw.log().Contains("layers are 0..31"));
}

// A body of one collider that sits away from the entity's origin, as the animals' capsules do:
// the entity stands where the collider rests, code moves and turns it, and a collider on a child
// entity that moves takes the body with it.
TEST_F(Body, OneColliderAwayFromTheOriginKeepsTheEntityWhereItBelongs) {
  TestWorld tw;
  tw.Load(std::string(R"({"entities": [)") + kFloor + R"(,
      {"name": "Beast", "position": [0, 3, 0],
       "components": [{"type": "Rigidbody", "freeze_rotation_x": true, "freeze_rotation_y": true,
                       "freeze_rotation_z": true},
                      {"type": "CapsuleCollider", "radius": 0.45, "height": 2.4, "direction": 2,
                       "center": [0, 0.45, 0]}]},
      {"name": "Lift", "position": [-6, 0, 0],
       "components": [{"type": "Rigidbody", "is_kinematic": true},
                      {"type": "BoxCollider", "center": [0, 1, 0]}]},
      {"name": "Cart", "position": [6, 0.5, 0], "components": [{"type": "Rigidbody"}],
       "children": [{"name": "Wheel", "position": [1, 0, 0],
                     "components": [{"type": "BoxCollider"}]}]}]})");
  wk::Entity* beast = tw.Find("Beast");
  tw.Frames(150, kStep);
  // The capsule's underside is the entity's origin: it rests with the origin on the floor.
  EXPECT_NEAR(beast->transform().position().y, 0, 0.03f);
  EXPECT_NEAR(beast->transform().position().x, 0, 1e-3f);
  wk::RaycastHit hit;
  ASSERT_TRUE(wk::Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.entity, beast);
  EXPECT_NEAR(hit.point.y, 0.9f, 0.03f);

  // Moved and turned by code: the entity is where it was put, the capsule turned about it.
  beast->transform().set_position({3, 0, -4});
  beast->transform().set_rotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
  tw.Frames(2, kStep);
  EXPECT_NEAR(beast->transform().position().x, 3, 1e-4f);
  EXPECT_NEAR(beast->transform().position().z, -4, 1e-4f);
  EXPECT_NEAR(beast->transform().position().y, 0, 0.03f);
  EXPECT_NEAR(beast->transform().euler_angles().y, 90, 0.01f);
  EXPECT_TRUE(wk::Physics::Raycast({4, 5, -4}, {0, -1, 0}, hit));  // lies along x now
  EXPECT_EQ(hit.entity, beast);
  EXPECT_FALSE(wk::Physics::Raycast({3, 5, -5}, {0, -1, 0}, hit, 4.5f));
  EXPECT_LT(glm::length(beast->GetComponent<wk::Rigidbody>()->velocity()), 0.05f);

  // A kinematic body reaches the entity pose it is sent to.
  Get<wk::Rigidbody>(tw, "Lift")->MovePosition({-6, 2, 1});
  tw.Frames(1, kStep);
  EXPECT_NEAR(tw.Find("Lift")->transform().position().y, 2, 1e-4f);
  EXPECT_NEAR(tw.Find("Lift")->transform().position().z, 1, 1e-4f);
  ASSERT_TRUE(wk::Physics::Raycast({-6, 9, 1}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 3.5f, 0.01f);

  // The cart's one collider is a child's: moved on the cart, the body follows it.
  tw.Find("Cart/Wheel")->transform().set_local_position({-1, 0, 0});
  tw.Frames(50, kStep);
  EXPECT_NEAR(tw.Find("Cart")->transform().position().x, 6, 0.01f);
  EXPECT_NEAR(tw.Find("Cart/Wheel")->transform().position().x, 5, 0.01f);
  EXPECT_TRUE(wk::Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.entity, tw.Find("Cart/Wheel"));
  EXPECT_FALSE(wk::Physics::Raycast({7, 5, 0}, {0, -1, 0}, hit, 4.8f));
}

// Code that writes a resting body's pose again every step (an animal turning on the spot toward
// the heading it has reached) lets it fall asleep; a real move wakes it, and tiny turns still
// reach the body.
TEST_F(Body, WritingThePoseItHasLetsTheBodySleep) {
  TestWorld tw;
  LoadBox(tw, 0.5f, R"(, "freeze_rotation_x": true, "freeze_rotation_y": true,
                       "freeze_rotation_z": true)");
  wk::Entity* box = tw.Find("Box");
  auto* rb = box->GetComponent<wk::Rigidbody>();
  wk::Transform& t = box->transform();
  for (int i = 0; i < 200; ++i) {
    t.set_rotation(t.rotation());
    t.set_position(t.position());
    tw.Frames(1, kStep);
  }
  EXPECT_TRUE(rb->IsSleeping());
  // A turn too small to count as a move is taken as it is, without a wake-up.
  const wk::Quat turned = glm::angleAxis(glm::radians(0.02f), Vec3(0, 1, 0)) * t.rotation();
  t.set_rotation(turned);
  tw.Frames(1, kStep);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(t.rotation(), turned);
  t.set_position(t.position() + Vec3(1, 0, 0));
  tw.Frames(1, kStep);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_NEAR(t.position().x, 1, 1e-4f);
}

TEST_F(Body, TheDemoSceneSettles) {
  TestWorld tw;
  ASSERT_TRUE(tw.world().LoadSceneNow("physics_test").ok());
  tw.Advance(10, kStep);
  const wk::Heightfield& ground = Get<wk::TerrainCollider>(tw, "Ground")->heightfield();
  for (const char* name : {"Crate", "Ball", "Animal"}) {
    const Vec3 p = tw.Find(name)->transform().position();
    EXPECT_GT(p.y, ground.HeightAt(p.x, p.z)) << name;
    EXPECT_LT(glm::length(Get<wk::Rigidbody>(tw, name)->velocity()), 0.1f) << name;
  }
  // Layer 8 passes only through the wall's layer: the ghost ball still lands on the ground.
  EXPECT_LT(tw.Find("Ghost")->transform().position().y, ground.HeightAt(-1, -1) + 1);
  EXPECT_EQ(tw.log().Errors(), 0);
}

}  // namespace
