// Still scenery kept in cells, and figures out of view left unposed, must give the very draws the
// full walk gives: the same shapes, matrices and colours, in every list, frame after frame, while
// the scene changes under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/animation/AnimatorComponent.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/SceneDraw.h"
#include "platform/graphics/Shape.h"
#include "platform/physics/Collider.h"
#include "support/TestWorld.h"

namespace {

// Every draw of a list as plain numbers, sorted: the lists' order is the walk's business.
using DrawKey = std::tuple<int, int, std::array<float, 16>, std::array<float, 4>, bool>;

std::vector<DrawKey> Draws(const wk::SceneDrawList& l) {
  std::vector<DrawKey> keys;
  int which = 0;
  for (const auto* v : {&l.opaque, &l.transparent, &l.casters}) {
    for (const wk::ShapeDraw& d : *v) {
      std::array<float, 16> m;
      for (int i = 0; i < 16; ++i) m[size_t(i)] = d.model[i / 4][i % 4];
      keys.emplace_back(which, d.mesh, m,
                        std::array<float, 4>{d.color.r, d.color.g, d.color.b, d.color.a},
                        d.emissive);
    }
    ++which;
  }
  for (const wk::ShadowDraw& s : l.shadows) {
    std::array<float, 16> m;
    for (int i = 0; i < 16; ++i) m[size_t(i)] = s.model[i / 4][i % 4];
    keys.emplace_back(3, 0, m, std::array<float, 4>{s.alpha, 0, 0, 0}, false);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Two walks of one world: one keeping still scenery in cells, one walking everything.
struct TwoWalks {
  wk::SceneCollector cells, full;
  wk::SceneDrawList with_cells, walked;
  TwoWalks() { full.set_still_cells(false); }
  void Collect(wk::World& world, const wk::Camera* cam) {
    cells.Collect(world, cam, 16.0f / 9.0f, with_cells);
    full.Collect(world, cam, 16.0f / 9.0f, walked);
  }
};

void Aim(wk::Entity& cam, wk::Vec3 eye, wk::Vec3 target) {
  cam.transform().set_position(eye);
  cam.transform().LookAt(target);
}

// The game's own landscape seen from all over it: the start, the river, the forest, a landmark,
// the hilltop, straight down, from high above, from outside the border, looking back, in the dark
// of the water. A frame of play between walks moves the animals and whatever the game moves.
struct Pose {
  wk::Vec3 eye, target;
};

const Pose kPoses[] = {{{0, 4, -6}, {0, 2, 20}},        {{2, 6, 118}, {2, 0, 150}},
                       {{-8, 5, 262}, {-40, 8, 300}},   {{268, 6, -8}, {300, 6, 0}},
                       {{320, 30, 255}, {150, 0, 120}}, {{0, 60, 0}, {0.1f, 0, 0.5f}},
                       {{0, 400, -300}, {0, 0, 100}},   {{-520, 20, 0}, {0, 0, 0}},
                       {{150, 8, 300}, {150, 2, 200}},  {{-150, 3, 320}, {-60, 2, 380}},
                       {{0, 4, -6}, {0, 2, -40}},       {{0, -2, 140}, {5, -2, 160}}};

TEST(SceneDrawStill, CellsDrawWhatTheFullWalkDrawsAllOverTheGameWorld) {
  TestWorld tw;
  ASSERT_TRUE(tw.world().LoadSceneNow("game").ok());
  tw.Frames(2);
  wk::Camera* game_camera = wk::Camera::Main();
  ASSERT_NE(game_camera, nullptr);
  wk::Entity* cam = tw.Create("PathCamera");
  cam->set_tag("MainCamera");
  auto* c = cam->AddComponent<wk::Camera>();
  c->far_clip = game_camera->far_clip;
  c->layer_cull_distances = game_camera->layer_cull_distances;
  game_camera->set_enabled(false);

  TwoWalks walks;
  int kept = 0, skipped = 0, drawn = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Pose& p : kPoses) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ", eye " << p.eye.x << "," << p.eye.y << "," << p.eye.z);
      Aim(*cam, p.eye, p.target);
      tw.Frames(3);
      walks.Collect(tw.world(), c);
      drawn += walks.walked.opaque.empty() ? 0 : 1;
      EXPECT_EQ(Draws(walks.with_cells), Draws(walks.walked));
      EXPECT_EQ(walks.with_cells.terrains.size(), walks.walked.terrains.size());
      kept = std::max(kept, walks.cells.counts().still_shapes);
      skipped = std::max(skipped, walks.cells.counts().figures_skipped);
    }
  }
  EXPECT_GE(drawn, 20) << "views with something in them";
  EXPECT_GT(kept, 0) << "the scenery is kept in cells";
  EXPECT_LT(walks.cells.counts().walked, walks.full.counts().walked / 4)
      << "and the walk goes round it";
  EXPECT_GT(skipped, 0) << "figures out of view are not posed";
}

// A camera at the origin looking along +Z, layer 9 drawn only up to 30 units; rocks in and out of
// view, one of them far behind, a grove of a parent with two children.
constexpr const char* kScene = R"({"entities": [
  {"name": "Cam", "tag": "MainCamera", "components": [
    {"type": "Camera", "far_clip": 500, "layer_cull_distances": [0,0,0,0,0,0,0,0,0,30]}]},
  {"name": "Rock", "position": [0, 0, 10], "components": [
    {"type": "Shape", "color": [0.1, 1, 1, 1]}]},
  {"name": "FarRock", "position": [0, 0, -200], "components": [
    {"type": "Shape", "color": [0.2, 1, 1, 1]}]},
  {"name": "Grove", "position": [4, 0, 40], "children": [
    {"name": "Tree", "position": [0, 0, 0], "components": [
      {"type": "Shape", "primitive": 3, "size": [0.5, 3, 0.5], "color": [0.3, 1, 1, 1]}]},
    {"name": "Bush", "position": [2, 0, 1], "components": [
      {"type": "Shape", "primitive": 1, "color": [0.4, 1, 1, 1]}]}]}
]})";

struct Change {
  const char* name;
  std::function<void(TestWorld&)> apply;
  // The centre of the shape of this red, where it must now be drawn (x < -999: not drawn).
  float red;
  wk::Vec3 centre;
};

const wk::ShapeDraw* ByRed(const wk::SceneDrawList& l, float red) {
  for (const auto* v : {&l.opaque, &l.transparent, &l.casters})
    for (const wk::ShapeDraw& d : *v)
      if (std::abs(d.color.r - red) < 1e-4f) return &d;
  return nullptr;
}

class StillChanges : public testing::TestWithParam<Change> {};

TEST_P(StillChanges, AreDrawnAsTheWalkDrawsThem) {
  const Change& change = GetParam();
  TestWorld tw;
  tw.Load(kScene);
  tw.Frames(1);
  const wk::Camera* cam = wk::Camera::Main();
  ASSERT_NE(cam, nullptr);
  TwoWalks walks;
  for (int i = 0; i < 3; ++i) walks.Collect(tw.world(), cam);  // kept in cells by now
  ASSERT_GT(walks.cells.counts().still_shapes, 0);
  ASSERT_NE(ByRed(walks.with_cells, 0.1f), nullptr);

  change.apply(tw);
  tw.Frames(1);
  walks.Collect(tw.world(), cam);
  EXPECT_EQ(Draws(walks.with_cells), Draws(walks.walked));
  const wk::ShapeDraw* d = ByRed(walks.with_cells, change.red);
  if (change.centre.x < -999) {
    EXPECT_EQ(d, nullptr);
  } else {
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(glm::distance(wk::Vec3(d->model[3]), change.centre), 0.0f, 1e-4f);
  }
  // And so on in the frames after it.
  for (int i = 0; i < 2; ++i) {
    tw.Frames(1);
    walks.Collect(tw.world(), cam);
    EXPECT_EQ(Draws(walks.with_cells), Draws(walks.walked));
  }
}

wk::Entity* Named(TestWorld& tw, const char* path) {
  wk::Entity* e = tw.Find(path);
  EXPECT_NE(e, nullptr) << path;
  return e;
}

constexpr float kGone = -1000;

INSTANTIATE_TEST_SUITE_P(
    Cases, StillChanges,
    testing::Values(
        Change{"moved",
               [](TestWorld& tw) {
                 Named(tw, "Rock")->transform().set_position({3, 1, 12});
               },
               0.1f,
               {3, 1, 12}},
        Change{"moved_into_view_from_far_behind",
               [](TestWorld& tw) {
                 Named(tw, "FarRock")->transform().set_position({-2, 0, 15});
               },
               0.2f,
               {-2, 0, 15}},
        Change{"parent_moved",
               [](TestWorld& tw) {
                 Named(tw, "Grove")->transform().set_position({-4, 0, 20});
               },
               0.4f,
               {-2, 0, 21}},
        Change{"parent_turned",
               [](TestWorld& tw) {
                 Named(tw, "Grove")->transform().set_rotation(wk::EulerToQuat({0, 90, 0}));
               },
               0.4f,
               {5, 0, 38}},
        Change{"new_parent",
               [](TestWorld& tw) { Named(tw, "Grove/Bush")->SetParent(Named(tw, "Rock"), false); },
               0.4f,
               {2, 0, 11}},
        Change{"shape_offset_changed",
               [](TestWorld& tw) {
                 Named(tw, "Rock")->GetComponent<wk::Shape>()->offset = {0, 2, 0};
               },
               0.1f,
               {0, 2, 10}},
        Change{"switched_off",
               [](TestWorld& tw) { Named(tw, "Grove/Tree")->SetActive(false); },
               0.3f,
               {kGone, 0, 0}},
        Change{
            "shape_disabled",
            [](TestWorld& tw) { Named(tw, "Rock")->GetComponent<wk::Shape>()->set_enabled(false); },
            0.1f,
            {kGone, 0, 0}},
        Change{"destroyed",
               [](TestWorld& tw) { wk::Destroy(Named(tw, "Grove")); },
               0.3f,
               {kGone, 0, 0}},
        Change{"shape_destroyed",
               [](TestWorld& tw) { wk::Destroy(Named(tw, "Rock")->GetComponent<wk::Shape>()); },
               0.1f,
               {kGone, 0, 0}},
        Change{"new_layer_drawn_less_far",
               [](TestWorld& tw) { Named(tw, "Grove/Tree")->set_layer(9); },
               0.3f,
               {kGone, 0, 0}},
        Change{"child_added",
               [](TestWorld& tw) {
                 wk::Entity* e = tw.Create("Sapling", Named(tw, "Grove"));
                 e->transform().set_local_position({-1, 0, 0});
                 e->AddComponent<wk::Shape>()->color = {0.5f, 1, 1, 1};
               },
               0.5f,
               {3, 0, 40}},
        Change{"shape_added",
               [](TestWorld& tw) {
                 auto* s = Named(tw, "Grove/Bush")->AddComponent<wk::Shape>();
                 s->color = {0.6f, 1, 1, 1};
                 s->offset = {0, 1, 0};
               },
               0.6f,
               {6, 1, 41}},
        Change{"recoloured",
               [](TestWorld& tw) {
                 Named(tw, "Rock")->GetComponent<wk::Shape>()->color = {0.7f, 0, 0, 1};
               },
               0.7f,
               {0, 0, 10}}),
    [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

// An animal behind the camera (too far to throw a shadow into the view) walks on; turned to, it
// is posed as the full walk poses it.
TEST(SceneDrawStill, FiguresOutOfViewAreNotPosedButWalkOn) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "far_clip": 500}]},
    {"name": "Wolf", "position": [0, 0, -70], "components": [
      {"type": "Animator", "controller": "animation/animal"},
      {"type": "Shape", "size": [0.4, 0.4, 1.0], "offset": [0, 0.7, 0], "part": "body"},
      {"type": "Shape", "size": [0.12, 0.5, 0.12], "offset": [0.15, 0.25, 0.35], "part": "leg_fl"},
      {"type": "Shape", "size": [0.3, 0.3, 0.3], "offset": [0, 1.0, 0.6], "part": "head"}]}]})");
  tw.Frames(2);
  wk::Entity* cam = Named(tw, "Cam");
  wk::Entity* wolf = Named(tw, "Wolf");
  auto* anim = wolf->GetComponent<wk::Animator>();
  ASSERT_NE(anim, nullptr);
  anim->SetBool("Moving", true);
  anim->SetBool("Idle", false);
  TwoWalks walks;
  int skipped = 0;
  for (int f = 0; f < 90; ++f) {
    // Walks along +X; the camera looks away for a second, then back.
    wolf->transform().set_position({-3.0f + 0.05f * float(f), 0, -70});
    Aim(*cam, {0, 1, 0}, f >= 30 && f < 60 ? wk::Vec3(0, 1, 10) : wk::Vec3(0, 1, -10));
    tw.Frames(1);
    walks.Collect(tw.world(), wk::Camera::Main());
    EXPECT_EQ(Draws(walks.with_cells), Draws(walks.walked)) << "frame " << f;
    skipped += walks.cells.counts().figures_skipped;
  }
  EXPECT_GT(skipped, 20) << "not posed while the camera looked away";
}

}  // namespace
