// Scene files written as authored: from scratch only what differs from defaults and templates;
// an edited file changes only where the scene changed, in the file's own forms and layout.
#include "platform/scene/SceneWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/GameTypes.h"
#include "platform/core/Paths.h"
#include "support/TestWorld.h"

namespace {

// One field for each kind of value the scene tests put through the writer: whole number, float,
// colour, rotation, list and entity reference. The initial values are part of the expected texts,
// since a field equal to its default is left out. Changing count's 1 or speed's 2.5 here means
// going through the cases below.
struct Probe : wk::Component {
  int count = 1;
  float speed = 2.5f;
  wk::Color color{1, 1, 1, 1};
  wk::Quat turn{1, 0, 0, 0};
  std::vector<int> numbers;
  wk::EntityRef other;
  static void Describe(wk::TypeBuilder<Probe>& t) {
    // These strings are the keys in the JSON and the part after the dot in an override such as
    // "Probe.count".
    t.Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("color", &Probe::color)
        .Field("turn", &Probe::turn)
        .Field("numbers", &Probe::numbers)
        .Field("other", &Probe::other);
  }
};

// A content folder of its own with one template, "props/box".
class SceneWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::TypeRegistry::Get().Add<Probe>("Probe");
    // Process id and test name together keep test runs that go on at the same time out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("wk_writer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "templates/props");
    // The unnamed stream closes at the end of this statement, so the template is fully on disk
    // before a scene asks for it. Box's count of 4 differs from Probe's default of 1, which lets
    // the tests tell a template value from a default.
    std::ofstream(dir_ / "templates/props/box.json")
        << R"({"entity": {"name": "Box", "components": [{"type": "Probe", "count": 4}],
              "children": [{"name": "Lid", "position": [0, 1, 0],
                            "components": [{"type": "Probe"}]}]}})";
    wk::Paths::SetContent(dir_.string());
  }
  void TearDown() override {
    // Drops the content override before its folder is deleted, so later tests do not look for
    // content in a folder that is gone.
    wk::Paths::SetContent("");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// A's count of 1 equals the default and disappears, while its speed stays. Crate's count of 9
// differs from the template's 4 and stays, and the Lid it got from the template is not written
// out.
TEST_F(SceneWriter, FromScratchWritesOnlyWhatDiffersAndKeepsTemplateLinks) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "A", "components": [{"type": "Probe", "count": 1, "speed": 0.3}]},
    {"name": "Crate", "template": "props/box", "position": [2, 0, 0],
     "components": [{"type": "Probe", "count": 9}]}]})");
  const wk::Json j = wk::SaveSceneJson(tw.world().active_scene());
  EXPECT_EQ(j["entities"][0],
            wk::Json::parse(R"({"name": "A", "components": [{"type": "Probe", "speed": 0.3}]})"));
  // The comma pins the whole number: 0.3f widened to double is about 0.300000012, and those digits
  // would not match.
  EXPECT_NE(j.dump().find("\"speed\":0.3,"), std::string::npos) << j.dump();
  EXPECT_EQ(j["entities"][1], wk::Json::parse(R"({"name": "Crate", "template": "props/box",
    "position": [2.0, 0.0, 0.0], "components": [{"type": "Probe", "count": 9}]})"));
}

// Changed component fields fit into overrides: count goes from the template's 4 to 5, and the
// reference is written as the name of its target. Moving the Lid then makes the same save give up
// the template link.
TEST_F(SceneWriter, AChangedPartOfATemplateCopyIsWrittenAsAnOverride) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "Crate", "template": "props/box"}, {"name": "Far"}]})");
  tw.Find("Crate")->GetComponent<Probe>()->count = 5;
  tw.Find("Crate")->GetComponent<Probe>()->other = tw.Find("Far");
  const wk::Json j = wk::SaveSceneJson(tw.world().active_scene());
  EXPECT_EQ(j["entities"][0], wk::Json::parse(R"({"name": "Crate", "template": "props/box",
    "overrides": {"Probe.count": 5, "Probe.other": "Far"}})"));
  // A part moved is more than an override can say: the copy is written whole.
  tw.Find("Crate/Lid")->transform().set_local_position({0, 3, 0});
  // Held by value, because the document it is taken from is a temporary that ends with this
  // statement.
  const wk::Json whole = wk::SaveSceneJson(tw.world().active_scene())["entities"][0];
  EXPECT_FALSE(whole.contains("template")) << whole.dump();
  // With no template left to supply anything, the earlier change to 5 has to show up in the
  // component itself.
  EXPECT_EQ(whole["components"][0]["count"], 5);
  EXPECT_EQ(whole["children"][0]["name"], "Lid");
}

struct EditCase {
  // Becomes the end of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  std::string before;
  std::function<void(wk::Scene&)> change;
  std::optional<std::string> after;  // none: the change cannot be written
};

// Deriving from SceneWriter gives each case the content folder with "props/box", which the texts
// with a template copy need in order to load.
class EditedFile : public SceneWriter, public ::testing::WithParamInterface<EditCase> {};

// Loads the text, changes the live scene, then renders it back. The result is compared as text, so
// spacing, line breaks and number forms count as much as values.
TEST_P(EditedFile, ChangesOnlyWhatChanged) {
  TestWorld tw;
  std::string error;
  auto file = wk::AuthoredScene::Load(GetParam().before.c_str(), "t.json", "t", error);
  ASSERT_TRUE(file) << error;
  GetParam().change(file->scene());
  std::string out;
  const bool ok = file->Render(out, error);
  // A change that cannot be written must make Render fail with a message naming the template, and
  // the case ends there, as there is no output to compare.
  if (!GetParam().after) {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("comes from its template \"props/box\" was changed"), std::string::npos)
        << error;
    return;
  }
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(out, *GetParam().after);
  // What was written reads back to the scene as changed.
  wk::SceneLoad again = wk::LoadSceneJson(out, "again.json", "again");
  ASSERT_TRUE(again.ok()) << again.error();
  // Both sides are saved from scratch, so layout plays no part. This catches an expected text that
  // looks right but loads as a different scene.
  EXPECT_EQ(wk::SaveSceneJson(**again), wk::SaveSceneJson(file->scene()));
}

// Does not check for a missing entity or component, so the path must name an entity that has a
// Probe.
Probe& P(wk::Scene& s, const char* path) {
  return *s.Find(path)->GetComponent<Probe>();
}

// A file laid out one value a line with one-space indents (as game.json is).
constexpr const char* kTall = R"({
 "entities": [
  {
   "name": "A",
   "rotation": [
    -50,
    0,
    0
   ],
   "components": [
    {
     "type": "Probe",
     "speed": 0.3,
     "color": "#b07a45",
     "count": 1
    }
   ]
  }
 ]
}
)";

// `text` with each of `edits` (a piece found exactly once, and what it becomes) made; a piece
// not found once gives a text no file matches, naming the piece.
std::string Edited(std::string text,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> edits) {
  // Edits are made in order, so a later piece is searched for in text the earlier ones have
  // already changed.
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    // The second search starts one character after the first hit, so overlapping repeats count as
    // well.
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
      return "(not found once: " + std::string(from) + ")";
    text.replace(at, from.size(), to);
  }
  return text;
}

// A hand-written file: short lists on one line, odd spacing, a template copy.
constexpr const char* kHand = R"({ "entities": [
    { "name": "A",   "position": [0, 1, 0],
      "components": [ { "type": "Probe", "numbers": [1, 2, 3] } ] },
    { "name": "Crate", "template": "props/box" } ] }
)";

INSTANTIATE_TEST_SUITE_P(
    Cases, EditedFile,
    ::testing::Values(
        EditCase{"nothing", kHand, [](wk::Scene&) {}, kHand},
        EditCase{"a_float", kTall, [](wk::Scene& s) { P(s, "A").speed = 0.7f; },
                 Edited(kTall, {{"0.3", "0.7"}})},
        EditCase{"colour_and_rotation_keep_their_forms", kTall,
                 [](wk::Scene& s) {
                   // The file holds the colour as hex, so opaque red must come back as "#ff0000"
                   // and not as a list of four numbers.
                   P(s, "A").color = {1, 0, 0, 1};
                   // The file's angles are in degrees but the transform is given a quaternion, so
                   // -40 must survive the trip there and back.
                   s.Find("A")->transform().set_local_rotation(wk::EulerToQuat({-40, 0, 0}));
                 },
                 Edited(kTall, {{"-50", "-40"}, {"#b07a45", "#ff0000"}})},
        EditCase{"back_to_default_drops_the_key_and_a_new_one_is_added", kTall,
                 [](wk::Scene& s) {
                   // 2.5 is the default, so the key goes together with its whole line.
                   P(s, "A").speed = 2.5f;
                   P(s, "A").count = 3;
                   // The new key lands after count, the last one, which therefore gains a comma.
                   // The list is spread one value a line to match the file.
                   P(s, "A").numbers = {7};
                 },
                 Edited(kTall, {{"     \"speed\": 0.3,\n", ""},
                                {"\"count\": 1\n",
                                 "\"count\": 3,\n     \"numbers\": [\n      7\n     ]\n"}})},
        EditCase{"hand_layout_kept", kHand,
                 [](wk::Scene& s) {
                   // Just the middle number is rewritten, as 2.0; the zeros beside it keep their
                   // form without a decimal point.
                   s.Find("A")->transform().set_local_position({0, 2, 0});
                   P(s, "A").numbers[1] = 5;
                 },
                 R"({ "entities": [
    { "name": "A",   "position": [0, 2.0, 0],
      "components": [ { "type": "Probe", "numbers": [1, 5, 3] } ] },
    { "name": "Crate", "template": "props/box" } ] }
)"},
        EditCase{"a_copy_added_and_an_entity_removed", kHand,
                 [](wk::Scene& s) {
                   // The copy must be made first, as the entity destroyed next is its source. It
                   // is still written as a link to "props/box", now under A.
                   wk::World::Current().Instantiate(*s.Find("Crate"), s.Find("A"), false);
                   wk::World::Current().Destroy(s.Find("Crate"));
                 },
                 R"({ "entities": [
    { "name": "A",   "position": [0, 1, 0],
      "components": [ { "type": "Probe", "numbers": [1, 2, 3] } ],
      "children": [{"name": "Crate", "template": "props/box"}] } ] }
)"},
        EditCase{"a_reference_follows_a_rename",
                 R"({"entities": [{"name": "A", "components": [{"type": "Probe", "other": "B"}]},
  {"name": "B"}]})",
                 [](wk::Scene& s) { s.Find("B")->set_name("C"); },
                 R"({"entities": [{"name": "A", "components": [{"type": "Probe", "other": "C"}]},
  {"name": "C"}]})"},
        EditCase{"inside_a_template_copy", kHand, [](wk::Scene& s) { P(s, "Crate").count = 8; },
                 R"({ "entities": [
    { "name": "A",   "position": [0, 1, 0],
      "components": [ { "type": "Probe", "numbers": [1, 2, 3] } ] },
    { "name": "Crate", "template": "props/box", "overrides": {"Probe.count": 8} } ] }
)"},
        EditCase{"an_override_changed_and_one_gone",
                 R"({"entities": [{"name": "Crate", "template": "props/box",
  "overrides": {"Probe.count": 7, "Probe.color": "#ff0000", "Lid/Probe.count": 2}}]})",
                 [](wk::Scene& s) {
                   // The template already gives 4, so the override of 7 is dropped rather than
                   // rewritten. The Lid's override was not touched and stays.
                   P(s, "Crate").count = 4;
                   P(s, "Crate").color = {0, 1, 0, 1};
                 },
                 R"({"entities": [{"name": "Crate", "template": "props/box",
  "overrides": {"Probe.color": "#00ff00", "Lid/Probe.count": 2}}]})"},
        EditCase{"a_part_of_a_template_copy_moved", kHand,
                 [](wk::Scene& s) {
                   // SaveSceneJson writes such a copy out whole, but Render on an authored file
                   // refuses the change instead.
                   s.Find("Crate/Lid")->transform().set_local_position({1, 1, 0});
                 },
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneWriter, TheGameSceneUntouchedIsTheSameBytes) {
  RegisterGameTypes();
  // SetUp pointed content at the temporary folder; this must be undone before the path below is
  // asked for, or game.json would be looked up there.
  wk::Paths::SetContent("");
  TestWorld tw;
  const wk::FileText text = wk::ReadSceneText(wk::Paths::ContentPath("scenes/game.json"));
  ASSERT_TRUE(text.ok) << text.error;
  std::string error, out;
  auto file = wk::AuthoredScene::Load(text.text, "game.json", "game", error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Render(out, error)) << error;
  // A plain true or false check, so a mismatch does not print two whole scene files.
  EXPECT_TRUE(out == text.text);
}

}  // namespace
