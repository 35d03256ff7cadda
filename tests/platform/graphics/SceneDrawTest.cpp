/*
 * Loads small JSON scenes into a test world, runs frames, collects a draw list through the main
 * camera and checks what ended up in it: which shapes survive culling, where their matrices put
 * them, how animated figures are posed, and which terrains, shadows and texts come along. Most
 * tests share one world, collector and list, and follow the order load, run frames, collect, read.
 * The box cases skip the collector and question the camera's view directly. Shapes are recognised
 * by the red channel of their colour or by their place in the opaque list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/AnimatorComponent.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

// A camera at the origin looking along +Z, layer 9 drawn only up to 30 units.
constexpr const char* kCamera = R"({"name": "Cam", "tag": "MainCamera", "components": [
  {"type": "Camera", "far_clip": 500, "layer_cull_distances": [0,0,0,0,0,0,0,0,0,30]}]})";

// Puts the camera first and a comma after it, so `entities` must hold at least one JSON object,
// with commas between several; an empty string would leave a trailing comma.
std::string Scene(const std::string& entities) {
  return std::string(R"({"entities": [)") + kCamera + "," + entities + "]}";
}

// A small animal: body, one front leg, a head with a horn; driven by the game's animal controller.
constexpr const char* kAnimal = R"({"name": "Wolf", "position": [0, 0, 8], "components": [
  {"type": "Animator", "controller": "animation/animal"},
  {"type": "Shape", "size": [0.4, 0.4, 1.0], "offset": [0, 0.7, 0], "part": "body"},
  {"type": "Shape", "size": [0.12, 0.5, 0.12], "offset": [0.15, 0.25, 0.35], "part": "leg_fl"},
  {"type": "Shape", "size": [0.3, 0.3, 0.3], "offset": [0, 1.0, 0.6], "part": "head"},
  {"type": "Shape", "primitive": 4, "size": [0.1, 0.2, 0.1], "offset": [0, 1.25, 0.6], "part": "horn"}]})";

class SceneDrawTest : public testing::Test {
 protected:
  // A failed ASSERT_NE returns from this helper only; the calling test goes on with the list as it
  // was.
  void Collect() {
    wk::Camera* cam = wk::Camera::Main();
    ASSERT_NE(cam, nullptr);
    collector.Collect(tw.world(), cam, 16.0f / 9.0f, list);
  }
  // The draw of the shape with this colour's red channel (tests tag shapes by colour).
  const wk::ShapeDraw* ByRed(float red) const {
    // Casters are not searched, so a shape kept only for the shadow it throws counts as not drawn.
    // The pointer returned points into `list` and should be used before the next Collect.
    for (const auto* v : {&list.opaque, &list.transparent})
      for (const wk::ShapeDraw& d : *v)
        if (std::abs(d.color.r - red) < 1e-4f) return &d;
    return nullptr;
  }
  const wk::ShapeDraw* Part(int index) const {
    return index < int(list.opaque.size()) ? &list.opaque[size_t(index)] : nullptr;
  }

  TestWorld tw;
  // One collector serves every Collect of a test, so whatever it keeps between frames takes part
  // in the checks that collect repeatedly.
  wk::SceneCollector collector;
  wk::SceneDrawList list;
};

TEST_F(SceneDrawTest, CullsByFrustumAndByLayerDistance) {
  tw.Load(Scene(R"(
    {"name": "Ahead", "position": [0, 0, 10], "components": [{"type": "Shape", "color": [0.1, 1, 1, 1]}]},
    {"name": "Behind", "position": [0, 0, -10], "components": [{"type": "Shape", "color": [0.2, 1, 1, 1]}]},
    {"name": "FarTree", "layer": 9, "position": [0, 0, 60], "components": [{"type": "Shape", "color": [0.3, 1, 1, 1]}]},
    {"name": "NearTree", "layer": 9, "position": [0, 0, 20], "components": [{"type": "Shape", "color": [0.4, 1, 1, 1]}]},
    {"name": "FarRock", "position": [0, 0, 60], "components": [{"type": "Shape", "color": [0.5, 1, 1, 1]}]},
    {"name": "Off", "active": false, "position": [0, 0, 10], "components": [{"type": "Shape", "color": [0.6, 1, 1, 1]}]},
    {"name": "Disabled", "position": [0, 0, 10], "components": [{"type": "Shape", "enabled": false, "color": [0.7, 1, 1, 1]}]}
  )"));
  tw.Frames(1);
  Collect();
  EXPECT_NE(ByRed(0.1f), nullptr);
  EXPECT_EQ(ByRed(0.2f), nullptr) << "behind the camera";
  EXPECT_EQ(ByRed(0.3f), nullptr) << "beyond its layer's distance";
  EXPECT_NE(ByRed(0.4f), nullptr);
  // Same depth of 60 as the tree culled above, but the camera's entry for layer 0 is 0, which sets
  // no shorter limit than the far clip of 500.
  EXPECT_NE(ByRed(0.5f), nullptr) << "layer 0 reaches the far clip";
  EXPECT_EQ(ByRed(0.6f), nullptr);
  EXPECT_EQ(ByRed(0.7f), nullptr);
  // Seven shapes were loaded and three may remain; the count also catches a draw that none of the
  // red values would find.
  EXPECT_EQ(list.opaque.size(), 3u);
}

TEST_F(SceneDrawTest, PlacesShapesByEntityAndOffsetAndSortsTransparentFarFirst) {
  tw.Load(Scene(R"(
    {"name": "Parent", "position": [1, 0, 10], "rotation": [0, 90, 0], "children": [
      {"name": "Child", "position": [0, 0, 2], "scale": [2, 2, 2], "components": [
        {"type": "Shape", "size": [1, 3, 1], "offset": [0, 1, 0], "color": [0.1, 1, 1, 1]}]}]},
    {"name": "Glass1", "position": [0, 0, 12], "components": [{"type": "Shape", "color": [0.2, 1, 1, 0.5]}]},
    {"name": "Glass2", "position": [0, 0, 30], "components": [{"type": "Shape", "color": [0.3, 1, 1, 0.5]}]}
  )"));
  tw.Frames(1);
  Collect();
  const wk::ShapeDraw* d = ByRed(0.1f);
  ASSERT_NE(d, nullptr);
  // Parent turned 90° about Y sends the child's +Z along world +X; the offset is scaled by 2.
  const wk::Vec3 centre = wk::Vec3(d->model[3]);
  // The child's offset of 2 along Z becomes +2 in x, so 1 + 2 = 3; the shape's offset of 1 doubles
  // to y = 2; z stays at the parent's 10.
  EXPECT_NEAR(centre.x, 3.0f, 1e-4f);
  EXPECT_NEAR(centre.y, 2.0f, 1e-4f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  EXPECT_NEAR(glm::length(wk::Vec3(d->model[1])), 6.0f, 1e-4f);  // size 3 times scale 2
  ASSERT_EQ(list.transparent.size(), 2u);
  // Blending needs the farther surface drawn first. The nearer glass is loaded first, so a list
  // left in load order would fail here.
  EXPECT_GT(list.transparent[0].distance, list.transparent[1].distance);
}

TEST_F(SceneDrawTest, CapsulesKeepRoundCaps) {
  tw.Load(Scene(R"({"name": "Log", "position": [0, 0, 10], "components": [
      {"type": "Shape", "primitive": 2, "size": [0.5, 2, 0.5]}]})"));
  tw.Frames(1);
  Collect();
  ASSERT_EQ(list.opaque.size(), 1u);
  const wk::ShapeDraw& d = list.opaque[0];
  EXPECT_EQ(wk::MeshKeyPrimitive(d.mesh), wk::Shape::kCapsule);
  // The mesh is chosen by length over width, 2 / 0.5 = 4. The matrix can then scale it evenly,
  // whereas stretching one fixed capsule would distort its caps.
  EXPECT_FLOAT_EQ(wk::MeshKeyCapsuleHeight(d.mesh), 4.0f);
  // The mesh of height 4 (radius 0.5) scaled by 0.5 across and 0.5 along: 2 units long.
  EXPECT_NEAR(glm::length(wk::Vec3(d.model[1])) * 4.0f, 2.0f, 1e-4f);
}

TEST_F(SceneDrawTest, WalkingAnimalSwingsItsLegsAndAFrozenOneHoldsStill) {
  tw.Load(Scene(kAnimal));
  tw.Frames(2);
  Collect();
  ASSERT_EQ(list.figures, 1);
  ASSERT_EQ(list.opaque.size(), 4u);
  // Copied by value, because the next Collect refills the list. Index 1 is the leg: the figure's
  // shapes arrive in the order of its components.
  const glm::mat4 rest = list.opaque[1].model;

  wk::Animator* anim = tw.Find("Wolf")->GetComponent<wk::Animator>();
  anim->SetBool("Moving", true);
  anim->SetBool("Idle", false);
  tw.Frames(20);
  ASSERT_TRUE(anim->IsInState("Walk"));
  Collect();
  const glm::mat4 walking = list.opaque[1].model;
  EXPECT_GT(glm::length(wk::Vec3(walking[3]) - wk::Vec3(rest[3])), 1e-3f) << "leg swings";

  // Collected again before any frame runs, which gives the pose at the moment of disabling. The
  // later comparison is exact, so even a slight advance of the gait would show.
  anim->set_enabled(false);
  Collect();
  const glm::mat4 frozen = list.opaque[1].model;
  tw.Frames(15);
  Collect();
  EXPECT_EQ(list.opaque[1].model, frozen);
  // The body itself is not turned by the gait.
  EXPECT_NEAR(wk::Vec3(list.opaque[0].model[3]).y, 0.7f, 0.1f);
}

TEST_F(SceneDrawTest, DeadAnimalLiesOnItsSideAndItsHornFollowsTheHead) {
  tw.Load(Scene(kAnimal));
  wk::Animator* anim = tw.Find("Wolf")->GetComponent<wk::Animator>();
  tw.Frames(2);
  anim->SetBool("Dead", true);
  // Long enough for the state change and the fall to finish; the checks below describe the final
  // lying pose.
  tw.Advance(2.5);
  ASSERT_TRUE(anim->IsInState("Death"));
  Collect();
  ASSERT_EQ(list.opaque.size(), 4u);
  const wk::ShapeDraw& body = list.opaque[0];
  // The body's own up axis lies flat and its centre rests half its width above the ground.
  EXPECT_NEAR(glm::normalize(wk::Vec3(body.model[1])).y, 0.0f, 1e-3f);
  EXPECT_NEAR(wk::Vec3(body.model[3]).y, 0.2f, 1e-3f);
  const wk::Vec3 head = wk::Vec3(list.opaque[2].model[3]);
  const wk::Vec3 horn = wk::Vec3(list.opaque[3].model[3]);
  EXPECT_LT(horn.y, 0.6f) << "the horn fell with the figure";
  // Standing, the two offsets differ only in height, 1.25 - 1.0 = 0.25, and the fall must preserve
  // that distance.
  EXPECT_NEAR(glm::distance(head, horn), 0.25f, 0.02f) << "and stayed on the head";
}

TEST_F(SceneDrawTest, FiguresGetShadowsOnTheTerrain) {
  tw.Load(Scene(std::string(R"({"name": "Ground", "components": [
      {"type": "TerrainCollider", "columns": 9, "rows": 9, "cell_size": 4}]},)") +
                kAnimal));
  tw.Frames(1);
  Collect();
  ASSERT_EQ(list.terrains.size(), 1u);
  ASSERT_EQ(list.shadows.size(), 1u);
  // The wolf stands at x 0, z 8, so the shadow is compared with the terrain height there, plus a
  // small lift off the surface.
  const float ground = list.terrains[0].terrain->heightfield().HeightAt(0, 8);
  EXPECT_NEAR(list.shadows[0].model[3].y, ground + 0.04f, 1e-3f);
  EXPECT_GT(list.shadows[0].alpha, 0.0f);
}

TEST_F(SceneDrawTest, TerrainsCarryTheirLayersDrawingDistance) {
  tw.Load(Scene(R"({"name": "Ground", "layer": 9, "components": [
      {"type": "TerrainCollider", "columns": 9, "rows": 9, "cell_size": 4}]})"));
  tw.Frames(1);
  Collect();
  ASSERT_EQ(list.terrains.size(), 1u);
  EXPECT_FLOAT_EQ(list.terrains[0].cull_distance, 30.0f);
}

// Terrain chunks are culled as boxes against the view of a camera at the origin looking along +Z.
struct BoxCase {
  wk::Vec3 lo, hi;
  bool visible;
  // From the eye to the nearest point of the box, whether or not it is visible; 0 when the eye is
  // inside.
  float distance;
};

class ViewBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(ViewBoxes, AreSeenUnlessWhollyOutsideOnePlane) {
  TestWorld tw;
  tw.Load(Scene(R"({"name": "Empty"})"));
  tw.Frames(1);
  const wk::SceneView v = wk::SceneView::Of(*wk::Camera::Main(), 16.0f / 9.0f);
  const BoxCase& c = GetParam();
  EXPECT_EQ(v.BoxVisible(c.lo, c.hi), c.visible);
  EXPECT_NEAR(v.BoxDistance(c.lo, c.hi), c.distance, 1e-4f);
}

// Nearest points give the distances: (40, 0, 9) is sqrt(1600 + 81) = 41 away and (3, 0, 2) is
// sqrt(9 + 4) = 3.6056. The box around the eye has all its corners outside the narrow view or
// behind it, yet must count as visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBoxes,
    testing::Values(BoxCase{{-1, -1, 9}, {1, 1, 11}, true, 9},          // straight ahead
                    BoxCase{{-1, -1, -11}, {1, 1, -9}, false, 9},       // behind
                    BoxCase{{-50, -1, -50}, {50, 1, 50}, true, 0},      // around the eye
                    BoxCase{{40, -1, 9}, {60, 1, 11}, false, 41},       // far to the right
                    BoxCase{{3, -1, 2}, {60, 1, 4}, true, 3.6056f},     // reaching into view
                    BoxCase{{-1, -1, 600}, {1, 1, 610}, false, 600}));  // past the far clip

TEST_F(SceneDrawTest, WorldTextsAreCollectedWithTheirSize) {
  tw.Load(Scene(R"({"name": "Popup", "position": [0, 2, 6], "components": [
      {"type": "TextMesh", "text": "+25", "character_size": 0.1, "font_size": 40, "sorting_order": 10}]},
    {"name": "Empty", "position": [0, 2, 6], "components": [{"type": "TextMesh", "text": ""}]})"));
  tw.Frames(1);
  Collect();
  ASSERT_EQ(list.texts.size(), 1u);
  EXPECT_EQ(list.texts[0].text, "+25");
  // Character size times font size is 0.1 * 40 = 4, and the expected world height is a tenth of
  // that.
  EXPECT_NEAR(list.texts[0].height, 0.4f, 1e-5f);
  EXPECT_EQ(list.texts[0].sorting_order, 10);
}

TEST_F(SceneDrawTest, AnAnimatorWithoutShapesIsNoFigure) {
  tw.Load(Scene(R"({"name": "Panel", "components": [
      {"type": "Animator", "controller": "animation/win_screen"}]})"));
  tw.Frames(1);
  Collect();
  EXPECT_EQ(list.figures, 0);
  EXPECT_TRUE(list.shadows.empty());
}

// Loads the scene without the usual camera and calls the collector directly, since the fixture's
// helper insists on having one.
TEST_F(SceneDrawTest, NoCameraMeansNothingToDraw) {
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "Shape"}]}]})");
  collector.Collect(tw.world(), nullptr, 1.0f, list);
  EXPECT_FALSE(list.view.valid);
  EXPECT_TRUE(list.opaque.empty());
}

}  // namespace
