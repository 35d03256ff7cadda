// Scene files: fields of every kind, references, templates, and errors that say where.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Paths.h"
#include "support/TestWorld.h"

namespace {

// Loads scenes from JSON text, files and templates, and checks the entities that come out or the
// error text that comes back. Holder carries the described fields, Target is what its component
// reference points at, and Special adds a field by inheritance. SceneFiles registers these types
// before a scene names them; TemplateOverrides adds a content folder holding the template "kit"
// and removes it after the test. Failures are mostly tables of BadCase, a piece of JSON next to a
// piece of the expected message.
enum class Kind { Zebra = 0, Lion = 1, Wolf = 2 };
// The argument only picks the overload by its type; it stands in the namespace of Kind so that the
// lookup by argument finds it. Both bounds are included: 2 loads, while 9 and -1 are refused as
// outside "0..2". A new value at either end of the enum needs the bounds moved too.
constexpr wk::EnumRange EnumRangeOf(Kind) {
  return {0, 2};
}

// A record, not a component: it exists only as an element of Holder::entries. Its reference shows
// that paths are resolved, and remapped on a copy, inside list elements as well.
struct Entry {
  Kind kind = Kind::Zebra;
  int value = 0;
  wk::EntityRef where;
  static void Describe(wk::RecordBuilder<Entry>& r) {
    r.Field("kind", &Entry::kind).Field("value", &Entry::value).Field("where", &Entry::where);
  }
};

// It has no field table of its own, so hp is not something a scene can set; the tests need only
// its type.
struct Target : wk::Component {
  int hp = 5;
};

struct Holder : wk::Component {
  bool flag = false;
  int count = 1;
  float speed = 2.5f;
  std::string label = "x";
  wk::Vec2 v2{0};
  wk::Vec3 v3{0};
  wk::Quat rot{1, 0, 0, 0};
  wk::Color color{1, 1, 1, 1};
  Kind kind = Kind::Zebra;
  std::vector<int> numbers;
  std::vector<Entry> entries;
  std::map<std::string, float> weights;
  // An EntityRef accepts whatever entity is at the path, while the Ref below also needs a Target
  // on that entity, or the load fails.
  wk::EntityRef other;
  wk::Ref<Target> target;
  wk::TemplateRef tmpl;
  wk::AssetRef clip;
  // The strings are the keys used in scene files. A member left out here is refused as an unknown
  // field when a scene sets it, so a new member that scenes should set needs a line here.
  static void Describe(wk::TypeBuilder<Holder>& t) {
    t.Field("flag", &Holder::flag)
        .Field("count", &Holder::count)
        .Field("speed", &Holder::speed)
        .Field("label", &Holder::label)
        .Field("v2", &Holder::v2)
        .Field("v3", &Holder::v3)
        .Field("rot", &Holder::rot)
        .Field("color", &Holder::color)
        .Field("kind", &Holder::kind)
        .Field("numbers", &Holder::numbers)
        .Field("entries", &Holder::entries)
        .Field("weights", &Holder::weights)
        .Field("other", &Holder::other)
        .Field("target", &Holder::target)
        .Field("tmpl", &Holder::tmpl)
        .Field("clip", &Holder::clip);
  }
};

// A derived type takes its base's fields.
struct Special : Holder {
  int extra = 0;
  static void Describe(wk::TypeBuilder<Special>& t) {
    // Inherit brings in the fields of Holder, so a scene may set "count" and "extra" side by side
    // on one Special.
    t.Inherit<Holder>().Field("extra", &Special::extra);
  }
};

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = wk::TypeRegistry::Get();
    r.Add<Target>("Target");
    // Holder has to come before Special: inheriting from a base that is not registered yet stops
    // the program.
    r.Add<Holder>("Holder");
    r.Add<Special>("Special");
  }
};

// Root has two children called "Child", so "Root/Child" must mean the first and "Root/Child[1]"
// the second. Its "target" names "Other", which stands later in the file, so references can be
// resolved only once the entities they name exist. The second entry gives just "value", which
// shows that keys of a record may be left out.
constexpr const char* kFull = R"({"settings": {"sky": "dusk"}, "entities": [
  {"name": "Root", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
   "scale": [2, 2, 2],
   "components": [{"type": "Holder", "flag": true, "count": 7, "speed": 0.5, "label": "hi",
     "v2": [1, 2], "v3": [1, 2, 3], "rot": [0, 0, 0, 1], "color": "#ff000080", "kind": 2,
     "numbers": [1, 2, 3],
     "entries": [{"kind": 1, "value": 4, "where": "Root/Child"}, {"value": 9}],
     "weights": {"a": 0.5, "b": 1.5},
     "other": "Root/Child", "target": "Other", "tmpl": "animals/Wolf", "clip": "sound/event"}],
   "children": [{"name": "Child"}, {"name": "Child", "active": false}]},
  {"name": "Other", "components": [{"type": "Target"}]}]})";

TEST_F(SceneFiles, ReadsEveryKindOfField) {
  TestWorld tw;
  wk::Scene& s = tw.Load(kFull);
  EXPECT_EQ(s.settings["sky"], "dusk");
  wk::Entity* root = tw.Find("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(root->layer(), 8);
  // Written in degrees and read back through a rotation, so it is compared with a tolerance.
  EXPECT_NEAR(root->transform().euler_angles().y, 90, 1e-3);
  Holder* h = root->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 0.5f);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->v3, wk::Vec3(1, 2, 3));
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, out of 255.
  EXPECT_NEAR(h->color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(h->kind, Kind::Wolf);
  EXPECT_EQ(h->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(h->entries.size(), 2u);
  EXPECT_EQ(h->entries[0].kind, Kind::Lion);
  EXPECT_EQ(h->entries[0].where.Get(), tw.Find("Root/Child"));
  EXPECT_EQ(h->entries[1].value, 9);
  EXPECT_FLOAT_EQ(h->weights["b"], 1.5f);
  EXPECT_EQ(h->other.Get(), root->child(0));
  EXPECT_EQ(h->target.Get(), tw.Find("Other")->GetComponent<Target>());
  EXPECT_EQ(h->tmpl.name, "animals/Wolf");
  EXPECT_EQ(h->clip.path, "sound/event");
  EXPECT_EQ(tw.Find("Root/Child[1]"), root->child(1));
}

// Compares one save with the next rather than with kFull, whose layout a save need not repeat. Two
// equal saves could still hold a reference that leads nowhere, so the last line follows one to its
// entity.
TEST_F(SceneFiles, RoundTripsThroughJson) {
  TestWorld tw;
  tw.Load(kFull);
  const wk::Json first = wk::SaveSceneJson(tw.world().active_scene());
  tw.Load(first.dump(), "again");
  const wk::Json second = wk::SaveSceneJson(tw.world().active_scene());
  EXPECT_EQ(first, second);
  EXPECT_EQ(tw.Find("Root")->GetComponent<Holder>()->other.Get(), tw.Find("Root/Child"));
}

// Serves two tables: for BadScenes json is a whole scene file, for BadOverrides only the keys that
// follow the name of a single entity.
struct BadCase {
  const char* name;
  const char* json;
  const char* expect;  // a piece of the error text
};

// SceneFiles already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadScenes : public SceneFiles, public ::testing::WithParamInterface<BadCase> {};

// A good scene is loaded first, so that the test can see it is still active, with its entity in
// place, after the bad one is refused.
TEST_P(BadScenes, NameWhereAndLoadNothing) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "Before"}]})", "before");
  const wk::LoadResult r = tw.world().LoadSceneFromJson(GetParam().json, "bad");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error().find(GetParam().expect), std::string::npos) << r.error();
  EXPECT_EQ(tw.world().active_scene().name(), "before");
  EXPECT_NE(tw.Find("Before"), nullptr);
}

// Messages lead from the file through the entity path and the component to the field, with list
// indexes counted from 0: "entries[1].value" is the second entry, as the empty first one is valid.
// In the syntax case the stray brace is the eleventh character of the second line, so columns
// count from 1. The overflow cases use numbers that fit a double but not a float, whose largest
// value is about 3.4e38. Long paths and keys taken from the input are cut and end in "...".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenes,
    ::testing::Values(
        BadCase{"syntax", "{\"entities\": [\n {\"name\": }]}", "bad.json: line 2, column 11"},
        BadCase{"unknown_type",
                R"({"entities": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "bad.json: entity \"A\": unknown component type \"Nope\""},
        BadCase{"unknown_field",
                R"({"entities": [{"name": "A", "components": [{"type": "Holder", "cnt": 1}]}]})",
                "entity \"A\": component Holder: unknown field \"cnt\""},
        BadCase{"wrong_kind",
                R"({"entities": [{"name": "A", "children": [{"name": "B",
                    "components": [{"type": "Holder", "count": "many"}]}]}]})",
                "entity \"A/B\": component Holder: field \"count\": expected an integer"},
        BadCase{"nested_field",
                R"({"entities": [{"name": "A", "components": [{"type": "Holder",
                    "entries": [{}, {"value": true}]}]}]})",
                "field \"entries[1].value\": expected an integer"},
        BadCase{
            "dangling",
            R"({"entities": [{"name": "A", "components": [{"type": "Holder", "other": "Gone"}]}]})",
            "component Holder: field \"other\": no entity at that path (\"Gone\")"},
        BadCase{
            "wrong_component",
            R"({"entities": [{"name": "A", "components": [{"type": "Holder", "target": "A"}]}]})",
            "field \"target\": the entity has no component of the referenced type"},
        BadCase{"bad_layer", R"({"entities": [{"name": "A", "layer": 40}]})", "\"layer\" must be"},
        BadCase{"unknown_key", R"({"entities": [{"name": "A", "colour": 1}]})",
                "unknown key \"colour\""},
        BadCase{"not_object", R"([1, 2])", "a scene file must be an object"},
        BadCase{"enum_out_of_range",
                R"({"entities": [{"name": "A", "components": [{"type": "Holder", "kind": 9}]}]})",
                "component Holder: field \"kind\": 9 is not one of the values 0..2"},
        BadCase{"enum_in_a_record",
                R"({"entities": [{"name": "A", "components": [{"type": "Holder",
                    "entries": [{"kind": -1}]}]}]})",
                "field \"entries[0].kind\": -1 is not one of the values 0..2"},
        BadCase{
            "float_overflow",
            R"({"entities": [{"name": "A", "components": [{"type": "Holder", "speed": 1e308}]}]})",
            "field \"speed\": the number 1e+308 is out of the range of a float"},
        BadCase{"vector_overflow", R"({"entities": [{"name": "A", "position": [0, -1e39, 0]}]})",
                "field \"position\": the number -1e+39 is out of the range of a float"},
        BadCase{"negative_box",
                R"({"entities": [{"name": "A", "components": [{"type": "BoxCollider",
                    "size": [1, -2, 1]}]}]})",
                "component BoxCollider: field \"size\": must not be negative, got -2"},
        BadCase{"negative_radius",
                R"({"entities": [{"name": "A", "components": [{"type": "CapsuleCollider",
                    "height": -0.5}]}]})",
                "field \"height\": must not be negative, got -0.5"},
        BadCase{
            "long_path_cut",
            R"({"entities": [{"name": "A", "components": [{"type": "Holder", "other": "Gone/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}]}]})",
            "no entity at that path "
            "(\"Gone/"
            "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\")"},
        BadCase{
            "long_key_cut",
            R"({"entities": [{"name": "A", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx": 1}]})",
            "unknown key "
            "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."
            "\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Files built to break the parser or the reader: refused with a clear error, no crash, no hang.
std::string Nested(int levels, const std::string& open, const std::string& close,
                   const std::string& inner) {
  // Two levels of "[" and "]" around nothing give "[[]]".
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

// Each level of children opens an object and a list, 27 characters for two levels of nesting. The
// 14 characters before them open two more, so 127 repeats reach level 256 at column 3443, and the
// brace at column 3444 is the one refused. The long name is one byte over 1 MiB and is reported at
// its opening quote, column 24.
TEST_F(SceneFiles, DeepNestingAndHugeStringsAreRefusedBeforeParsing) {
  TestWorld tw;
  const std::string deep_children =
      R"({"entities": [)" + Nested(26000, R"({"name": "A", "children": [)", "]}", "") + "]}";
  const std::string deep_lists = R"({"entities": [{"name": "A", "components": [{"type": "Holder",
    "numbers": )" + Nested(87000, "[", "]", "") +
                                 "}]}]}";
  const std::string long_name =
      R"({"entities": [{"name": ")" + std::string((1 << 20) + 1, 'n') + R"("}]})";
  for (const auto& [text, expect] :
       {std::pair{deep_children, "t.json: line 1, column 3444: nested deeper than 256 levels"},
        std::pair{deep_lists, "nested deeper than 256 levels"},
        std::pair{long_name, "t.json: line 1, column 24: a string longer than 1 MiB"}}) {
    const wk::SceneLoad r = wk::LoadSceneJson(text, "t.json", "t");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error().find(expect), std::string::npos) << r.error().substr(0, 300);
    // The message must not carry the input along, which here runs to a megabyte and more.
    EXPECT_LT(r.error().size(), 300u);
  }
  // Just inside the limit still loads.
  const std::string ok =
      R"({"entities": [)" + Nested(100, R"({"name": "A", "children": [)", "]}", "") + "]}";
  // 100 levels of children nest 202 deep, counting the outer object and its list, which is under
  // 256.
  EXPECT_TRUE(wk::LoadSceneJson(ok, "ok.json", "ok").ok());
}

TEST_F(SceneFiles, OnlyRegularFilesOfSaneSizeAreRead) {
  TestWorld tw;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "wk_scenefiles_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO with no writer would block a plain reader forever.
  const wk::SceneLoad from_fifo = wk::LoadSceneFile(fifo, "fifo");
  EXPECT_NE(from_fifo.error().find("is not a regular file"), std::string::npos)
      << from_fifo.error();
  const wk::SceneLoad from_dir = wk::LoadSceneFile(dir, "dir");
  EXPECT_NE(from_dir.error().find("is a folder, not a file"), std::string::npos)
      << from_dir.error();
  // This device has no end, so a reader that went on to the end of the file would not return.
  const wk::SceneLoad from_zero = wk::LoadSceneFile("/dev/zero", "zero");
  EXPECT_NE(from_zero.error().find("is not a regular file"), std::string::npos)
      << from_zero.error();
  const std::string big = dir + "/big.json";
  // truncate does not create a file, so it fails here; the stream on the next line makes the file
  // that is then stretched.
  ASSERT_EQ(::truncate((big + "").c_str(), 0), -1);  // not there yet
  { std::ofstream(big) << " "; }
  // Stretches the file to one byte over the limit without writing the contents, which keeps the
  // test quick.
  ASSERT_EQ(::truncate(big.c_str(), off_t(wk::kMaxSceneFileBytes) + 1), 0);
  const wk::SceneLoad from_big = wk::LoadSceneFile(big, "big");
  EXPECT_NE(from_big.error().find("is larger than the 64 MiB a scene file may have"),
            std::string::npos)
      << from_big.error();
  std::filesystem::remove_all(dir);
}

// The child "Again" of the template asks for the same template, so expanding it would go on
// without end. The load fails, and the reason is looked for in the log rather than in the returned
// error.
TEST_F(SceneFiles, ATemplateThatContainsItselfIsAnError) {
  const std::string dir = ::testing::TempDir() + "wk_selftemplate_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir + "/templates");
  // The stream is a temporary, so the file is closed at the end of this statement, before the
  // world reads it.
  std::ofstream(dir + "/templates/loop.json")
      << R"({"entity": {"name": "L", "children": [{"name": "Again", "template": "loop"}]}})";
  wk::Paths::SetContent(dir);
  {
    // The inner block ends the world before the content path is reset and its folder deleted.
    TestWorld tw;
    const wk::LoadResult r =
        tw.world().LoadSceneFromJson(R"({"entities": [{"name": "A", "template": "loop"}]})", "s");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(tw.log().Contains("template \"loop\" contains itself"));
  }
  wk::Paths::SetContent("");
  std::filesystem::remove_all(dir);
}

// A content folder of its own with the template "kit": a Kit of two Holders and a Head.
class TemplateOverrides : public SceneFiles {
 protected:
  // The types are registered first, by the base. The folder is named after the process and the
  // test, so tests running side by side do not share one. The name of a parameterized test holds a
  // slash, as in "NameWhatIsMissing/no_child", so create_directories may have to make several
  // levels.
  void SetUp() override {
    SceneFiles::SetUp();
    dir_ = ::testing::TempDir() + "wk_overrides_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_ + "/templates");
    // Two Holders on one entity give an index such as "Holder[1]" something to choose between. The
    // path "Kit/Head" starts at the root of the template itself.
    std::ofstream(dir_ + "/templates/kit.json") << R"({"entity": {"name": "Kit",
      "components": [{"type": "Holder", "count": 2, "other": "Kit/Head"}, {"type": "Holder"}],
      "children": [{"name": "Head", "components": [{"type": "Target"}, {"type": "Holder"}]}]}})";
    wk::Paths::SetContent(dir_);
  }
  // Runs after the test body, whose world is already gone, so nothing still reads from the folder.
  void TearDown() override {
    wk::Paths::SetContent("");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// An override key is an optional child path, a component type with an optional index, and a field;
// "Holder.count" without an index means the first Holder. References given in overrides are looked
// up in the scene, so they can name "Hud", while those written in the template stay within the
// copy. Even "enabled", which Holder does not describe, can be overridden.
TEST_F(TemplateOverrides, SetFieldsOfTheCopyAndReferToTheScene) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "Hud", "components": [{"type": "Target"}]},
    {"name": "Kit", "template": "kit", "overrides": {"Holder.count": 7, "Holder[1].target": "Hud",
      "Head/Holder.other": "Hud", "Head/Holder.enabled": false}},
    {"name": "Plain", "template": "kit"},
    {"name": "Outside", "components": [{"type": "Holder", "other": "Kit/Head"}]}]})");
  wk::Entity* kit = tw.Find("Kit");
  const auto holders = kit->GetComponents<Holder>();
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0]->count, 7);
  EXPECT_EQ(holders[0]->other.Get(), tw.Find("Kit/Head"));  // the template's own, remapped
  EXPECT_EQ(holders[1]->target.Get(), tw.Find("Hud")->GetComponent<Target>());
  Holder* head = tw.Find("Kit/Head")->GetComponent<Holder>();
  EXPECT_EQ(head->other.Get(), tw.Find("Hud"));
  EXPECT_FALSE(head->enabled());
  // The template itself is untouched: another copy has its values.
  EXPECT_EQ(tw.Find("Plain")->GetComponent<Holder>()->count, 2);
  EXPECT_TRUE(tw.Find("Plain/Head")->GetComponent<Holder>()->enabled());
  // A plain entity of the scene can name a part that exists only once the template has been copied
  // in.
  EXPECT_EQ(tw.Find("Outside")->GetComponent<Holder>()->other.Get(), tw.Find("Kit/Head"));
}

// A template of thousands of props is copied into its scene and its original let go, each copy
// whole and wired to itself; small templates stay cached for the copies made in play.
TEST_F(TemplateOverrides, ABigTemplateIsCopiedAndNotKept) {
  // The children alone exceed the limit by 50, and each brings a Head of its own.
  const int trees = wk::World::kKeptTemplateEntities + 50;
  {
    // The block closes the stream, so the whole file is written before the scene is loaded.
    std::ofstream out(dir_ + "/templates/forest.json");
    out << R"({"entity": {"name": "Forest", "children": [)";
    // Each tree is itself a copy of "kit", placed at x equal to its number so that it can be told
    // apart later.
    for (int i = 0; i < trees; ++i)
      out << (i ? "," : "") << R"({"name": "T)" << i << R"(", "template": "kit", "position": [)"
          << i << R"(, 0, 0]})";
    out << "]}}";
  }
  TestWorld tw;
  tw.Load(
      R"({"entities": [{"name": "A", "template": "forest"}, {"name": "B", "template": "forest"}]})");
  // The big template is not kept though the scene used it twice; "kit", with two entities, is.
  EXPECT_EQ(tw.world().KeptTemplate({"forest"}), nullptr);
  EXPECT_NE(tw.world().KeptTemplate({"kit"}), nullptr);
  for (const char* copy : {"A", "B"}) {
    wk::Entity* forest = tw.Find(copy);
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->child_count(), trees);
    EXPECT_EQ(forest->source_template(), "forest");
    // The last tree is the one a copy cut short would lack; its x must be trees - 1.
    wk::Entity* last = tw.Find(std::string(copy) + "/T" + std::to_string(trees - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->transform().local_position().x, float(trees - 1));
    // Every tree has a child "Head", so this catches a reference left pointing into the template
    // or into another tree.
    EXPECT_EQ(last->GetComponent<Holder>()->other.Get(), last->FindChild("Head"));
  }
}

class BadOverrides : public TemplateOverrides, public ::testing::WithParamInterface<BadCase> {};

// The fragment is put in after the name, so a case can leave out the template or give overrides of
// the wrong kind.
TEST_P(BadOverrides, NameWhatIsMissing) {
  TestWorld tw;
  const std::string scene =
      std::string(R"({"entities": [{"name": "Kit", )") + GetParam().json + "}]}";
  const wk::LoadResult r = tw.world().LoadSceneFromJson(scene, "bad");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error().find(GetParam().expect), std::string::npos) << r.error();
}

// The cases follow a key as far as it leads: the child, the component, its index, the field, then
// the value. "kit" has Holder[0] and Holder[1], so index 2 is the first one missing. Once the
// child is found, the message names it, as in "Kit/Head". A wrong kind or a dangling path gives
// the same text as a field written in the scene itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOverrides,
    ::testing::Values(
        BadCase{"no_child", R"("template": "kit", "overrides": {"Hat/Holder.count": 1})",
                "bad.json: entity \"Kit\": override \"Hat/Holder.count\": the template \"kit\" "
                "has no child \"Hat\""},
        BadCase{"no_component", R"("template": "kit", "overrides": {"Head/Shape.color": 1})",
                "entity \"Kit/Head\": override \"Head/Shape.color\": the template \"kit\" has no "
                "component Shape there"},
        BadCase{"past_the_last_of_a_type",
                R"("template": "kit", "overrides": {"Holder[2].count": 1})",
                "has no component Holder[2] there"},
        BadCase{"bad_index", R"("template": "kit", "overrides": {"Holder[x].count": 1})",
                "write the n-th component of a type as \"Type[n]\""},
        BadCase{"no_field", R"("template": "kit", "overrides": {"Holder.cnt": 1})",
                "entity \"Kit\": component Holder: override \"Holder.cnt\": Holder has no field "
                "\"cnt\""},
        BadCase{"no_dot", R"("template": "kit", "overrides": {"Head/Holder": 1})",
                "name a field as \"<child path>/<Component>.<field>\""},
        BadCase{"wrong_kind", R"("template": "kit", "overrides": {"Holder.count": "many"})",
                "entity \"Kit\": component Holder: field \"count\": expected an integer"},
        BadCase{"dangling", R"("template": "kit", "overrides": {"Holder.other": "Gone"})",
                "component Holder: field \"other\": no entity at that path (\"Gone\")"},
        BadCase{"no_template", R"("overrides": {"Holder.count": 1})",
                "\"overrides\" change fields of a template's parts: give a \"template\" first"},
        BadCase{"not_an_object", R"("template": "kit", "overrides": [1])",
                "\"overrides\" must be an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both names come back as a failed result: one that matches no scene, and one that steps up out of
// the folder.
TEST_F(SceneFiles, MissingSceneFileIsAnErrorNotACrash) {
  TestWorld tw;
  EXPECT_FALSE(tw.world().LoadSceneNow("no_such_scene").ok());
  EXPECT_FALSE(tw.world().LoadSceneNow("../etc/passwd").ok());
}

TEST_F(SceneFiles, InheritedFieldsLoad) {
  TestWorld tw;
  tw.Load(
      R"({"entities": [{"name": "A", "components": [{"type": "Special", "count": 3, "extra": 4}]}]})");
  Special* s = tw.Find("A")->GetComponent<Special>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->extra, 4);
  // Asking for the base type also finds a component of a derived type, and it is the same object.
  EXPECT_EQ(tw.Find("A")->GetComponent<Holder>(), s);
}

// References inside the copied tree must move to the matching parts of the copy, for entities and
// components alike, while those that point outside stay as they are. The checks start from the
// returned pointer, not from a path.
TEST_F(SceneFiles, CopyRemapsReferencesInsideTheTree) {
  TestWorld tw;
  tw.Load(R"({"entities": [
    {"name": "Outside", "components": [{"type": "Target"}]},
    {"name": "Wolf", "position": [5, 0, 0], "components": [{"type": "Holder", "count": 3,
       "other": "Wolf/Head", "target": "Wolf/Head", "entries": [{"where": "Outside"}]}],
     "children": [{"name": "Head", "components": [{"type": "Target"}]}]}]})");
  wk::Entity* wolf = tw.Find("Wolf");
  wk::Entity* copy = tw.world().Instantiate(*wolf);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, wolf);
  // No position is given to Instantiate, so the copy stands where the original does.
  EXPECT_EQ(copy->transform().position(), wk::Vec3(5, 0, 0));
  Holder* h = copy->GetComponent<Holder>();
  EXPECT_EQ(h->count, 3);
  EXPECT_EQ(h->other.Get(), copy->child(0));
  EXPECT_EQ(h->target.Get(), copy->child(0)->GetComponent<Target>());
  EXPECT_EQ(h->entries[0].where.Get(), tw.Find("Outside"));  // outside the tree: kept
  // The original must still point at its own Head; remapping may touch only the copy.
  EXPECT_EQ(wolf->GetComponent<Holder>()->other.Get(), wolf->child(0));
}

}  // namespace
