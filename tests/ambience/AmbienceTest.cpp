/*
 * Loads small JSON scenes into a test world, runs frames and checks what the day and night switch,
 * the blinking lights and the turning props did to intensities, colours and angles. Each test
 * loads its scene through tw first, then finds entities by name and reads their components
 * directly. The mission level and the time scale are static state shared with the components, so a
 * test sets them just before the step they must affect. Setting the scale to zero shows that an
 * effect follows game time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../core/CoreFixture.h"
#include "ambience/LightsBlink.h"
#include "ambience/MyRotation.h"
#include "ambience/Rotate.h"
#include "ambience/SetDayTime.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/Shape.h"
#include "support/TestWorld.h"

namespace {

class AmbienceTest : public CoreTest {};

// --- Day and night -------------------------------------------------------------------------

struct DayTimeCase {
  // Goes into the component's levels array as it stands; repeats are allowed, and an empty list
  // gives day at level 3 in the last case.
  std::vector<int> levels;
  int mission_level;
  bool night;
};

class DayTimeTest : public AmbienceTest, public ::testing::WithParamInterface<DayTimeCase> {};

TEST_P(DayTimeTest, NightLevelsGetTheNightSkyADimSunNoFogAndLowAmbientLight) {
  const DayTimeCase& c = GetParam();
  StaticData::MissionLevel = c.mission_level;
  std::string levels;
  // Joins with commas: {5, 11, 17} becomes 5,11,17, and an empty list adds nothing, which leaves a
  // valid empty array in the JSON.
  for (int l : c.levels) levels += (levels.empty() ? "" : ",") + std::to_string(l);
  // Fog starts opposite to what each case expects, on at night and off by day, so the fog check
  // passes only if the component really changes it.
  tw->Load(R"({"entities":[{"name":"Env","components":[
      {"type":"Environment","fog_enabled":)" +
           std::string(c.night ? "true" : "false") + R"(},{"type":"Light","kind":0},
      {"type":"SetDayTime","light":"Env","levels":[)" +
           levels + R"(],
       "nightSky":{"sky_top":"#000010","fog_color":"#101020"},
       "daySky":{"sky_top":"#5090f0","fog_color":"#c0e0f0"}}]}]})");
  tw->Frames(1);
  const wk::Environment* env = tw->Find("Env")->GetComponent<wk::Environment>();
  const wk::Light* sun = tw->Find("Env")->GetComponent<wk::Light>();
  EXPECT_EQ(tw->Find("Env")->GetComponent<SetDayTime>()->IsNight(c.mission_level), c.night);
  EXPECT_FLOAT_EQ(sun->intensity, c.night ? 0.25f : 1.03f);
  EXPECT_FLOAT_EQ(env->sun_intensity, c.night ? 0.25f : 1.03f);
  EXPECT_FLOAT_EQ(env->ambient_intensity, c.night ? 0.5f : 0.85f);
  EXPECT_EQ(env->fog_enabled, !c.night);
  // These channels differ clearly between the two skies: sky top blue is 0x10 (16) or 0xf0 (240),
  // fog red is 0x10 or 0xc0 (192), so each shows which sky was applied.
  EXPECT_NEAR(env->sky_top.b, c.night ? 16 / 255.0f : 240 / 255.0f, 1e-4);
  EXPECT_NEAR(env->fog_color.r, c.night ? 16 / 255.0f : 192 / 255.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Levels, DayTimeTest,
                         ::testing::Values(DayTimeCase{{5, 11, 17}, 11, true},
                                           DayTimeCase{{5, 11, 17}, 12, false},
                                           DayTimeCase{{7, 7, 7}, 7, true},  // listed thrice
                                           DayTimeCase{{5, 11}, 0, false},   // free play by day
                                           DayTimeCase{{0, 5}, 0, true},     // unless listed
                                           DayTimeCase{{}, 3, false}));

// --- Lights --------------------------------------------------------------------------------

constexpr const char* kFire = R"({"entities":[
  {"name":"Fire","components":[{"type":"Light","kind":1,"intensity":2,"reference_intensity":2},
     {"type":"Shape","emissive":true,"color":"#804020"},{"type":"Shape","color":"#808080"}]},
  {"name":"Lamp","components":[{"type":"Light","kind":1,"intensity":2}]},
  {"name":"Blink","components":[{"type":"LightsBlink","lights":["Fire","Lamp"],
     "minBlinkDelay":0.2,"maxBlinkDelay":0.2,"minIntensity":1,"maxIntensity":3}]}]})";

// Both lights start at intensity 2, inside the blink range of 1 to 3, and the equal minimum and
// maximum delay makes the timing exact. The light pointers are borrowed from the loaded entities.
class BlinkTest : public AmbienceTest {
 protected:
  void SetUp() override {
    AmbienceTest::SetUp();
    tw->Load(kFire);
    fire = tw->Find("Fire")->GetComponent<wk::Light>();
    lamp = tw->Find("Lamp")->GetComponent<wk::Light>();
  }
  wk::Light* fire = nullptr;
  wk::Light* lamp = nullptr;
};

TEST_F(BlinkTest, EqualDelaysChangeEveryLightAtAFixedPeriodWithinTheBounds) {
  const float dt = 0.01f;
  std::vector<double> changes;
  float last = fire->intensity;
  // 130 frames of 0.01 s are 1.3 s, room for changes near 0.2, 0.4 and so on to 1.2. Even if every
  // wait ran one frame late, the sixth would come at 1.26, still in time, and a seventh would not
  // fit.
  for (int i = 0; i < 130; ++i) {
    tw->Frames(1, dt);
    if (fire->intensity != last) {
      changes.push_back(wk::Time::Now());
      last = fire->intensity;
      EXPECT_GE(fire->intensity, 1.0f);
      EXPECT_LE(fire->intensity, 3.0f);
      EXPECT_GE(lamp->intensity, 1.0f);
      EXPECT_LE(lamp->intensity, 3.0f);
      EXPECT_NE(fire->intensity, lamp->intensity);  // each light its own value
    }
  }
  // The scene's intensity holds until the first wait is over; then one change every 0.2 s.
  ASSERT_EQ(changes.size(), 6u);
  EXPECT_NEAR(changes[0], 0.2, 0.02);
  // The tolerance of 0.015 s lets a wait end one 0.01 s frame late, but not two.
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 0.2, 0.015);
}

TEST_F(BlinkTest, ThePausedGameDelaysItAndSwitchingItOffEndsIt) {
  wk::Time::SetScale(0);
  // Ten times the blink delay, so a routine that ignored the time scale would have changed the
  // light by now.
  tw->Advance(2);
  EXPECT_FLOAT_EQ(fire->intensity, 2.0f);
  wk::Time::SetScale(1);
  // Longer than one delay of 0.2 s and shorter than two, so just the first change falls in this
  // stretch.
  tw->Advance(0.25);
  EXPECT_NE(fire->intensity, 2.0f);
  LightsBlink* blink = tw->Find("Blink")->GetComponent<LightsBlink>();
  blink->set_enabled(false);
  blink->set_enabled(true);  // not restarted: it only starts before the first frame
  const float now = fire->intensity;
  tw->Advance(1);
  EXPECT_FLOAT_EQ(fire->intensity, now);
}

TEST_F(BlinkTest, FlickerDrawsNothingFromTheGamesRandomNumbers) {
  // Compares the count of draws, not the values, so even one draw made by the flicker over about
  // ten changes would show.
  const uint64_t draws = wk::Random::Draws();
  tw->Advance(2);
  EXPECT_EQ(wk::Random::Draws(), draws);
}

TEST_F(AmbienceTest, AnEmptyListOfLightsWaitsAndLoopsWithoutEffect) {
  tw->Load(R"({"entities":[{"name":"Blink","components":[{"type":"LightsBlink"}]}]})");
  tw->Advance(3);
  EXPECT_TRUE(tw->Find("Blink")->GetComponent<LightsBlink>()->IsRoutineRunning("BlinkRoutine"));
}

TEST_F(AmbienceTest, APointLightGlowsThroughItsEmissiveShapesAndTheSunIsTheEnvironments) {
  tw->Load(kFire);
  wk::Light* fire = tw->Find("Fire")->GetComponent<wk::Light>();
  const auto shapes = tw->Find("Fire")->GetComponents<wk::Shape>();
  // Intensity 1 over the reference of 2 gives a factor of 0.5, so red 0x80 (128) falls to 64 of
  // 255.
  fire->set_intensity(1);  // half the reference
  EXPECT_NEAR(shapes[0]->color.r, 0.5f * 128 / 255.0f, 1e-4);
  EXPECT_NEAR(shapes[1]->color.r, 128 / 255.0f, 1e-4);  // not emissive: untouched
  // Going back to the reference must restore the full colour. Scaling the already dimmed colour
  // instead would leave it at half.
  fire->set_intensity(2);
  EXPECT_NEAR(shapes[0]->color.r, 128 / 255.0f, 1e-4);
  fire->set_intensity(-5);
  EXPECT_FLOAT_EQ(fire->intensity, 0.0f);

  tw->Load(R"({"entities":[{"name":"Sky","components":[{"type":"Environment"},
      {"type":"Light","kind":0,"intensity":0.6}]}]})");
  // Read straight after the load with no frame run, so the sun's intensity must reach the
  // environment during loading.
  EXPECT_FLOAT_EQ(tw->Find("Sky")->GetComponent<wk::Environment>()->sun_intensity, 0.6f);
}

// --- Rotating props ------------------------------------------------------------------------

TEST_F(AmbienceTest, RotateTurnsAboutTheVerticalAtAHundredDegreesAGameSecond) {
  tw->Load(R"({"entities":[{"name":"Sign","rotation":[10,30,0],
      "components":[{"type":"Rotate"}]}]})");
  wk::Entity* sign = tw->Find("Sign");
  tw->Frames(1, 0.01f);  // Start keeps the start angles
  const Rotate* r = sign->GetComponent<Rotate>();
  // Taken after the first frame, so the differences below don't depend on whether that frame
  // already turned the sign.
  const float y0 = r->angle.y;
  tw->Frames(50, 0.01f);
  // 50 frames of 0.01 s are half a second, so 50 degrees; the 500 frames further down add 500
  // more, which makes 550.
  EXPECT_NEAR(r->angle.y - y0, 50.0f, 0.01f);
  EXPECT_NEAR(r->angle.x, 10.0f, 1e-3);
  EXPECT_NEAR(r->angle.z, 0.0f, 1e-3);
  tw->Frames(500, 0.01f);
  EXPECT_NEAR(r->angle.y - y0, 550.0f, 0.05f);  // no wrapping
  const wk::Vec3 e = sign->transform().euler_angles();
  EXPECT_NEAR(e.x, 10.0f, 0.01f);
  wk::Time::SetScale(0);
  tw->Frames(50, 0.01f);
  EXPECT_NEAR(r->angle.y - y0, 550.0f, 0.05f);
}

TEST_F(AmbienceTest, MyRotationTurnsAboutItsOwnAxesAtItsSpeeds) {
  tw->Load(R"({"entities":[{"name":"Wheel","rotation":[0,90,0],
      "components":[{"type":"MyRotation","zRotation":45}]}]})");
  wk::Entity* wheel = tw->Find("Wheel");
  const wk::Vec3 axis_before = wheel->transform().forward();
  tw->Advance(2, 0.01f);
  // Its own z (the world's x here) stays where it was; its up has turned 90 degrees about it.
  EXPECT_NEAR(glm::length(wheel->transform().forward() - axis_before), 0.0f, 1e-3);
  // 45 degrees a second for 2 s is 90, which leaves up level and its dot product with the world's
  // up at 0. The tolerance of 0.02 is about 1.1 degrees, or two frames of 0.45.
  EXPECT_NEAR(std::fabs(glm::dot(wheel->transform().up(), wk::Vec3(0, 1, 0))), 0.0f, 0.02f);
  wk::Time::SetScale(0);
  const wk::Vec3 up = wheel->transform().up();
  tw->Advance(1, 0.01f);
  EXPECT_NEAR(glm::length(wheel->transform().up() - up), 0.0f, 1e-5);
}

}  // namespace
