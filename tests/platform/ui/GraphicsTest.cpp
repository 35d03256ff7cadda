/*
 * Checks how cameras map the world to the screen and back, and how particle systems emit, age and
 * stop. The camera tests place a camera in a known pose and compare points, rays and cull
 * distances with values worked out by hand for one fixed screen size. The particle tests load a
 * parent "Fx" with a child "Sub" from JSON, step the world in short fixed frames and then read
 * counts, ages and colours. Both fixtures hold their own TestWorld, but the time scale is global
 * and has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ParticleSystem.h"
#include "support/TestWorld.h"

namespace {

using wk::Vec2;
using wk::Vec3;

constexpr Vec2 kScreen{1280, 720};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
 protected:
  wk::Camera* Make(const std::string& name, const std::string& tag = "Untagged") {
    wk::Entity* e = tw.Create(name);
    e->set_tag(tag);
    return e->AddComponent<wk::Camera>();
  }
  TestWorld tw;
};

TEST_F(CameraTest, PointsAheadProjectToTheScreenCentreAndTheFrameIsLeftHanded) {
  wk::Camera* cam = Make("Cam");
  // The z of a screen point is the distance ahead of the camera in world units, not a 0 to 1
  // depth.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}, kScreen), {640, 360, 10});
  const Vec3 right = cam->WorldToScreenPoint({1, 0, 10}, kScreen);
  const Vec3 up = cam->WorldToScreenPoint({0, 1, 10}, kScreen);
  EXPECT_GT(right.x, 640);  // +X is to the right on screen
  EXPECT_GT(up.y, 360);     // +Y up, screen Y up
  // A point behind the camera still gives a result; the negative z is what tells it apart.
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}, kScreen).z, 0);
  // Half the vertical field of view above the axis lands on the top edge.
  const float top = std::tan(30 * wk::kDeg2Rad) * 10;
  // tan(30°) × 10 is about 5.77, the half height seen 10 units ahead with a 60 degree view. Times
  // 1280/720 it is about 10.26, the half width, which lands on the right edge.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, top, 10}, kScreen).y, 720, 1e-2f);
  EXPECT_NEAR(cam->WorldToScreenPoint({top * 1280 / 720, 0, 10}, kScreen).x, 1280, 1e-2f);
}

TEST_F(CameraTest, ProjectionFollowsTheCamerasPose) {
  wk::Camera* cam = Make("Cam");
  cam->transform().set_position({5, 2, 0});
  cam->transform().set_euler_angles({0, 90, 0});  // forward is now +X
  ExpectNear(cam->WorldToScreenPoint({15, 2, 0}, kScreen), {640, 360, 10});
  // The view matrix puts what the camera looks at on +Z.
  const glm::vec4 v = cam->View() * glm::vec4(15, 2, 0, 1);
  ExpectNear(Vec3(v), {0, 0, 10});
  // Depth: the near plane maps to -1 and the far plane to +1 in clip space (OpenGL range).
  const glm::mat4 p = cam->Projection(16.0f / 9.0f);
  const glm::vec4 n = p * glm::vec4(0, 0, cam->near_clip, 1);
  const glm::vec4 f = p * glm::vec4(0, 0, cam->far_clip, 1);
  // The range holds only after dividing by w, because the projected vector is homogeneous.
  EXPECT_NEAR(n.z / n.w, -1, 1e-4f);
  EXPECT_NEAR(f.z / f.w, 1, 1e-4f);
}

TEST_F(CameraTest, ScreenRaysPassThroughWhatProjectsThere) {
  wk::Camera* cam = Make("Cam");
  cam->transform().set_position({1, 3, -4});
  cam->transform().set_euler_angles({20, 30, 0});
  const wk::CameraRay centre = cam->ScreenPointToRay({640, 360}, kScreen);
  ExpectNear(centre.direction, cam->transform().forward());
  const Vec3 target{4, 1, 6};
  const Vec3 sp = cam->WorldToScreenPoint(target, kScreen);
  const wk::CameraRay ray = cam->ScreenPointToRay({sp.x, sp.y}, kScreen);
  // With a direction of length 1, this is how far along the ray the point nearest to the target
  // lies. If the ray really passes through the target, that point is the target.
  const float t = glm::dot(target - ray.origin, ray.direction);
  ExpectNear(ray.GetPoint(t), target, 1e-2f);
  // Here sp.z supplies the depth, so the result is one point; the ray above needed only x and y.
  ExpectNear(cam->ScreenToWorldPoint(sp, kScreen), target, 1e-2f);
}

TEST_F(CameraTest, PerLayerCullDistancesFallBackToTheFarClip) {
  wk::Camera* cam = Make("Cam");
  cam->far_clip = 500;
  EXPECT_EQ(cam->layer_cull_distances.size(), 32u);
  cam->layer_cull_distances[16] = 20;
  EXPECT_EQ(cam->CullDistance(16), 20);
  // An entry left at 0 means "use the far clip", and so does a layer outside 0 to 31.
  EXPECT_EQ(cam->CullDistance(15), 500);
  EXPECT_EQ(cam->CullDistance(-1), 500);
  EXPECT_EQ(cam->CullDistance(32), 500);
  cam->layer_cull_distances[3] = 900;  // never beyond the far plane
  EXPECT_EQ(cam->CullDistance(3), 500);

  cam->SetLayerCullDistances({0, 40});
  EXPECT_EQ(cam->layer_cull_distances.size(), 32u);
  EXPECT_EQ(cam->CullDistance(1), 40);
  // The setter replaces the whole list and fills it up to 32, so the 20 set earlier for layer 16
  // is gone.
  EXPECT_EQ(cam->CullDistance(16), 500);
  // Resizing the field directly goes round the setter, so CullDistance must cope with layer 10
  // being past the end.
  cam->layer_cull_distances.resize(4);  // a short list in scene data
  EXPECT_EQ(cam->CullDistance(10), 500);
}

TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
  EXPECT_EQ(wk::Camera::Main(), nullptr);
  wk::Camera* first = Make("First");
  EXPECT_EQ(wk::Camera::Main(), first);
  wk::Camera* main = Make("Main", "MainCamera");
  EXPECT_EQ(wk::Camera::Main(), main);
  // Two ways to drop out: an inactive entity here, a disabled component below.
  main->entity().SetActive(false);
  EXPECT_EQ(wk::Camera::Main(), first);
  first->set_enabled(false);
  EXPECT_EQ(wk::Camera::Main(), nullptr);
}

TEST_F(CameraTest, ReadsFromSceneData) {
  // Sixteen zeros come before the 20, which puts it at layer 16.
  tw.Load(R"({"entities":[{"name":"Cam","tag":"MainCamera","components":[{"type":"Camera",
      "field_of_view":45,"far_clip":300,"layer_cull_distances":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
      20,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}]}]})");
  wk::Camera* cam = wk::Camera::Main();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->field_of_view, 45);
  EXPECT_EQ(cam->CullDistance(16), 20);
  EXPECT_EQ(cam->CullDistance(0), 300);
}

class ParticleTest : public ::testing::Test {
 protected:
  // Keeps a changed time scale from reaching later tests, even when a test stops early.
  void TearDown() override { wk::Time::SetScale(1); }
  // The fields are pasted right after the type, so a non-empty string must start with a comma.
  // They apply to Fx only; Sub keeps its defaults.
  wk::ParticleSystem* Make(const std::string& json_fields = "") {
    tw.Load(R"({"entities":[{"name":"Fx","components":[{"type":"ParticleSystem")" + json_fields +
            R"(}],"children":[{"name":"Sub","components":[{"type":"ParticleSystem"}]}]}]})");
    return tw.Find("Fx")->GetComponent<wk::ParticleSystem>();
  }
  wk::ParticleSystem* Sub() { return tw.Find("Fx/Sub")->GetComponent<wk::ParticleSystem>(); }
  TestWorld tw;
};

TEST_F(ParticleTest, PlaysOnAwakeAndEmitsAtItsRate) {
  wk::ParticleSystem* fx = Make(R"(,"rate":30,"lifetime":5)");
  // false asks about Fx alone; otherwise a playing Sub would also count.
  EXPECT_TRUE(fx->IsPlaying(false));
  tw.Advance(1.0, 0.02f);
  // 30 per second for 1 second, and none has reached the 5 second lifetime; the tolerance of 1
  // allows for frame rounding.
  EXPECT_NEAR(fx->particle_count(), 30, 1);
  for (const wk::Particle& p : fx->particles()) {
    EXPECT_LE(p.age, 1.0f + 1e-4f);
    EXPECT_NEAR(glm::length(p.velocity), fx->speed, 1e-3f);
    // Inside the 25 degree cone around forward (+Z).
    EXPECT_LE(wk::Angle(p.velocity, wk::kForward), 25.01f);
  }
}

TEST_F(ParticleTest, PlayAndStopReachChildrenUnlessAskedNotTo) {
  wk::ParticleSystem* fx = Make();
  fx->Stop();
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_FALSE(Sub()->IsPlaying());
  fx->Play(false);
  EXPECT_TRUE(fx->IsPlaying(false));
  EXPECT_FALSE(Sub()->IsPlaying());
  fx->Stop(false);
  Sub()->Play();
  EXPECT_FALSE(fx->IsPlaying(false));
  EXPECT_TRUE(fx->IsPlaying(true));  // a child still plays
  fx->Play();
  EXPECT_TRUE(fx->IsPlaying(false));
  EXPECT_TRUE(Sub()->IsPlaying());
}

TEST_F(ParticleTest, StoppedParticlesLiveOutTheirLifeThenClearEmpties) {
  wk::ParticleSystem* fx = Make(R"(,"rate":50,"lifetime":0.5)");
  tw.Advance(0.4, 0.02f);
  const int n = fx->particle_count();
  EXPECT_GT(n, 10);
  fx->Stop();
  // At 0.6 s the particles born in the first 0.1 s are over their 0.5 s life, so some are gone and
  // some remain. The last were born by 0.4 s, so all are gone by 1.0 s.
  tw.Advance(0.2, 0.02f);
  EXPECT_GT(fx->particle_count(), 0);
  EXPECT_LT(fx->particle_count(), n);
  tw.Advance(0.4, 0.02f);
  EXPECT_EQ(fx->particle_count(), 0);
  fx->Play();
  tw.Advance(0.2, 0.02f);
  fx->Clear();
  EXPECT_EQ(fx->particle_count(), 0);
}

TEST_F(ParticleTest, CapacityIsFixedAndNeverExceeded) {
  // At 0.02 s a frame this asks for 200 particles at once, four times the capacity.
  wk::ParticleSystem* fx = Make(R"(,"rate":10000,"lifetime":2,"max_particles":50)");
  tw.Frames(1, 0.02f);
  const wk::Particle* buffer = fx->particles().data();
  EXPECT_EQ(fx->capacity(), 50u);
  // 100 frames are 2 seconds, a full lifetime, so the buffer is also watched while particles die
  // and are replaced.
  for (int i = 0; i < 100; ++i) {
    tw.Frames(1, 0.02f);
    ASSERT_LE(fx->particle_count(), 50);
  }
  EXPECT_EQ(fx->particle_count(), 50);
  EXPECT_EQ(fx->particles().data(), buffer);  // no reallocation while playing
  fx->Emit(10);
  EXPECT_EQ(fx->particle_count(), 50);
}

TEST_F(ParticleTest, AOneShotStopsAfterItsDurationAndItsLastParticle) {
  wk::ParticleSystem* fx = Make(R"(,"looping":false,"duration":0.5,"rate":20,"lifetime":0.3)");
  tw.Advance(0.52, 0.02f);
  // At 0.52 s the survivors were born between 0.22 and 0.5 s: 0.28 × 20 is about 6.
  EXPECT_NEAR(fx->particle_count(), 6, 1);  // the last 0.3 s of emission are alive
  EXPECT_FALSE(fx->IsEmitting());
  EXPECT_TRUE(fx->IsPlaying(false));
  tw.Advance(0.4, 0.02f);
  EXPECT_EQ(fx->particle_count(), 0);
  EXPECT_FALSE(fx->IsPlaying(false));
}

TEST_F(ParticleTest, RunsOnGameTimeWithGravityAndColourOverLife) {
  // A rate of 0 leaves the single particle from Emit as the only one to follow.
  wk::ParticleSystem* fx =
      Make(R"(,"rate":0,"lifetime":1,"gravity":1,"color":[1,0,0,1],"end_color":[0,0,1,1])");
  fx->Emit(1);
  ASSERT_EQ(fx->particle_count(), 1);
  const float vy0 = fx->particles()[0].velocity.y;
  wk::Time::SetScale(0);
  tw.Frames(10, 0.02f);
  EXPECT_EQ(fx->particles()[0].age, 0);
  wk::Time::SetScale(1);
  // 25 frames of 0.02 s are half the lifetime, so the colour is halfway from red to blue and
  // gravity has taken off about 4.9 of upward speed.
  tw.Frames(25, 0.02f);
  const wk::Particle& p = fx->particles()[0];
  EXPECT_NEAR(p.age, 0.5f, 1e-3f);
  EXPECT_NEAR(p.velocity.y, vy0 - 9.81f * 0.5f, 1e-2f);
  EXPECT_NEAR(p.color.r, 0.5f, 1e-2f);
  EXPECT_NEAR(p.color.b, 0.5f, 1e-2f);
}

TEST_F(ParticleTest, SwitchingOffClearsAndPlayOnAwakeRestartsIt) {
  wk::ParticleSystem* fx = Make(R"(,"play_on_awake":false)");
  EXPECT_FALSE(fx->IsPlaying(false));
  fx->Play();
  tw.Advance(0.2, 0.02f);
  tw.Find("Fx")->SetActive(false);
  EXPECT_EQ(fx->particle_count(), 0);
  EXPECT_FALSE(fx->IsPlaying(false));
  // Changed while the entity is inactive; the flag is looked at when it becomes active again.
  fx->play_on_awake = true;
  tw.Find("Fx")->SetActive(true);
  EXPECT_TRUE(fx->IsPlaying(false));
}

}  // namespace
