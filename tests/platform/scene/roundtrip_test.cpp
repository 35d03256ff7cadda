// Every component type in the type list survives a trip through a scene file: written, read back
// and written again, it says the same. Catches fields that write what they cannot read.
#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "support/TestWorld.h"

namespace {

std::vector<std::string> CreatableTypes() {
  RegisterGameTypes();
  std::vector<std::string> names;
  for (const wk::TypeInfo* t : wk::TypeRegistry::Get().All())
    if (t->create) names.push_back(t->name);
  return names;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, WriteReadWriteGivesTheSameFile) {
  TestWorld tw;  // templates and types need a world; the scenes below are never started
  const std::string text =
      R"({"entities": [{"name": "E", "components": [{"type": ")" + GetParam() + R"("}]}]})";
  wk::SceneLoad first = wk::LoadSceneJson(text, "first.json", "first");
  ASSERT_TRUE(first.ok()) << first.error();
  const wk::Json written = wk::SaveSceneJson(**first);
  wk::SceneLoad second = wk::LoadSceneJson(written.dump(), "second.json", "second");
  ASSERT_TRUE(second.ok()) << second.error() << "\n" << written.dump(2);
  EXPECT_EQ(written, wk::SaveSceneJson(**second));
  const wk::Json& fields = written["entities"][0]["components"][0];
  EXPECT_EQ(fields["type"], GetParam());
}

// Paths of references as the round trip writes them: its one entity is "E".
class OneEntity : public wk::SaveContext {
 public:
  std::string PathOf(const wk::Entity*) const override { return "E"; }
};

// Each field gets a value of its own, different from its default and from every other field's,
// and must give that value back: a field registered against another field's member, or one that
// reads into the wrong place, fails here even when every default would round-trip.
TEST_P(RoundTrip, EveryFieldGivesBackTheValueWrittenToIt) {
  TestWorld tw;
  const wk::TypeInfo* type = wk::TypeRegistry::Get().Find(GetParam());
  ASSERT_NE(type, nullptr);
  std::unique_ptr<wk::Component> fresh = type->create();
  OneEntity ctx;
  wk::Json component = {{"type", GetParam()}};
  wk::Json expect = wk::Json::object();
  int seed = 1;
  for (const wk::FieldDesc& f : type->fields) {
    const wk::Json def = f.access->Write(static_cast<const wk::Component*>(fresh.get()), ctx);
    for (int variant = 0; variant < 4; ++variant) {
      const wk::Json sample = f.access->Sample(seed, variant);
      if (sample != def) {
        component[f.name] = sample;
        expect[f.name] = sample;
        break;
      }
    }
    ++seed;
  }
  const wk::Json scene = {{"entities", {{{"name", "E"}, {"components", {component}}}}}};
  wk::SceneLoad load = wk::LoadSceneJson(scene.dump(), "samples.json", "samples");
  ASSERT_TRUE(load.ok()) << load.error();
  const wk::Json written = wk::SaveSceneJson(**load)["entities"][0]["components"][0];
  for (auto it = expect.begin(); it != expect.end(); ++it)
    EXPECT_EQ(written.value(it.key(), wk::Json()), it.value()) << "field \"" << it.key() << "\"";
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RoundTrip, ::testing::ValuesIn(CreatableTypes()),
                         [](const auto& info) { return info.param; });

// Enums of the game's data refuse numbers outside their range, naming where.
struct EnumCase {
  const char* name;
  const char* component;
  const char* expect;
};

class GameEnums : public ::testing::TestWithParam<EnumCase> {};

TEST_P(GameEnums, OutOfRangeIsALoadError) {
  RegisterGameTypes();
  TestWorld tw;
  const std::string text = std::string(R"({"entities": [{"name": "Meat", "components": [)") +
                           GetParam().component + "]}]}";
  const wk::SceneLoad r = wk::LoadSceneJson(text, "berries.json", "b");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error().find(GetParam().expect), std::string::npos) << r.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameEnums,
    ::testing::Values(
        EnumCase{"food_kind", R"({"type": "Food", "type_of_food": 42})",
                 "berries.json: entity \"Meat\": component Food: field \"type_of_food\": 42 is "
                 "not one of the values 0..3"},
        EnumCase{"stat", R"({"type": "Food", "values": [{"type": 0, "value": 5}, {"type": 9}]})",
                 "component Food: field \"values[1].type\": 9 is not one of the values 0..5"},
        EnumCase{"interactable", R"({"type": "Food", "obj_interractable_type": -1})",
                 "field \"obj_interractable_type\": -1 is not one of the values 0..2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Field tables are checked when they are built: one name twice is a programmer's mistake.
struct Twice : wk::Component {
  int a = 0, b = 0;
  static void Describe(wk::TypeBuilder<Twice>& t) { t.Field("a", &Twice::a).Field("a", &Twice::b); }
};
struct TwiceRecord {
  int a = 0;
  static void Describe(wk::RecordBuilder<TwiceRecord>& r) {
    r.Field("a", &TwiceRecord::a).Field("a", &TwiceRecord::a);
  }
};

TEST(FieldTables, ANameGivenTwiceStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(wk::TypeRegistry::Get().Add<Twice>("Twice"),
               "the field \"a\" of Twice is registered twice");
  EXPECT_DEATH(wk::RecordFields<TwiceRecord>(), "the field \"a\" of this record is registered");
}

// A base type inherited before it is registered would drop its fields from every file: it stops
// the program with the fix instead of logging and reading files wrong.
struct UnregisteredBase : wk::Component {
  int hp = 0;
  static void Describe(wk::TypeBuilder<UnregisteredBase>& t) {
    t.Field("hp", &UnregisteredBase::hp);
  }
};
struct OnAnUnregisteredBase : UnregisteredBase {
  static void Describe(wk::TypeBuilder<OnAnUnregisteredBase>& t) { t.Inherit<UnregisteredBase>(); }
};

TEST(FieldTables, InheritingAnUnregisteredBaseStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(wk::TypeRegistry::Get().Add<OnAnUnregisteredBase>("OnAnUnregisteredBase"),
               "register the base type of OnAnUnregisteredBase before it");
}

}  // namespace
