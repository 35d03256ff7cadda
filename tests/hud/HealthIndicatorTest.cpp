#include <cmath>

#include "../core/CoreFixture.h"
#include "hud/HealthIndicator.h"
#include "platform/app/AppServices.h"
#include "platform/graphics/Shape.h"

namespace {

// An animal turned 90° with its bar above it, and the player's camera somewhere about it. The
// bar turns only where something draws it: test programs run headless, so each test that wants
// it drawn says so.
class HealthBarTest : public CoreTest {
 protected:
  HealthIndicator* bar = nullptr;
  wk::Entity* camera = nullptr;
  void SetUp() override {
    CoreTest::SetUp();
    tw->Load(R"({"entities":[
      {"name":"Camera","tag":"MainCamera","components":[{"type":"Camera"}]},
      {"name":"Animal","position":[10,0,5],"rotation":[0,90,0],"children":[
        {"name":"Bar","position":[0,2,0],
         "components":[{"type":"HealthIndicator","sr_fill":"Animal/Bar/Fill",
                        "sr_back":"Animal/Bar/Back","anim_time":0.5}],
         "children":[{"name":"Back","components":[{"type":"Shape"}]},
                     {"name":"Fill","components":[{"type":"Shape"}]}]}]}]})");
    bar = tw->Find("Animal/Bar")->GetComponent<HealthIndicator>();
    camera = tw->Find("Camera");
  }
  void TearDown() override {
    wk::App::SetHeadless(true);
    CoreTest::TearDown();
  }
  // The bar's facing on the ground plane and how far it leans out of the upright.
  wk::Vec3 Facing() const { return bar->transform().forward(); }
  float Lean() const { return 1.0f - bar->transform().up().y; }
};

struct CameraCase {
  const char* name;
  wk::Vec3 camera;  // the bar stands at (10, 2, 5)
};

class HealthBarFacing : public HealthBarTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(HealthBarFacing, TurnsUprightToThePlayersCamera) {
  wk::App::SetHeadless(false);
  camera->transform().set_position(GetParam().camera);
  tw->Frames(1);
  wk::Vec3 want = GetParam().camera - wk::Vec3(10, 2, 5);
  want.y = 0;
  want = glm::normalize(want);
  const wk::Vec3 f = Facing();
  EXPECT_NEAR(f.x, want.x, 1e-4f);
  EXPECT_NEAR(f.z, want.z, 1e-4f);
  EXPECT_NEAR(f.y, 0, 1e-4f);
  EXPECT_NEAR(Lean(), 0, 1e-4f) << "only the turn about the vertical axis is kept";
}

INSTANTIATE_TEST_SUITE_P(Cameras, HealthBarFacing,
                         ::testing::Values(CameraCase{"Behind", {10, 2, -20}},
                                           CameraCase{"AboveAhead", {10, 30, 15}},
                                           CameraCase{"LowToTheLeft", {-5, -3, 5}},
                                           CameraCase{"Diagonal", {20, 8, 15}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealthBarTest, CameraStraightAboveKeepsTheTurnItHad) {
  wk::App::SetHeadless(false);
  camera->transform().set_position({-10, 2, 5});
  tw->Frames(1);
  const wk::Vec3 before = Facing();
  camera->transform().set_position({10, 40, 5});
  tw->Frames(1);
  EXPECT_NEAR(glm::length(Facing() - before), 0, 1e-5f);
  EXPECT_TRUE(std::isfinite(Facing().x));
}

// Where nothing draws the bar (a headless run, or the bar faded out on death) it is not turned.
TEST_F(HealthBarTest, IsNotTurnedWhereNothingDrawsIt) {
  camera->transform().set_position({10, 2, -20});
  const wk::Vec3 as_placed = Facing();  // the animal's facing: +X
  tw->Frames(1);
  EXPECT_FALSE(bar->Drawn());
  EXPECT_NEAR(glm::length(Facing() - as_placed), 0, 1e-5f) << "headless";

  wk::App::SetHeadless(false);
  for (const char* s : {"Animal/Bar/Back", "Animal/Bar/Fill"})
    tw->Find(s)->GetComponent<wk::Shape>()->color.a = 0;
  tw->Frames(1);
  EXPECT_FALSE(bar->Drawn());
  EXPECT_NEAR(glm::length(Facing() - as_placed), 0, 1e-5f) << "faded out";

  tw->Find("Animal/Bar/Fill")->GetComponent<wk::Shape>()->color.a = 0.1f;  // fading in again
  tw->Frames(1);
  EXPECT_TRUE(bar->Drawn());
  EXPECT_NEAR(Facing().z, -1, 1e-4f) << "turned to the camera as soon as it shows";
}

}  // namespace
