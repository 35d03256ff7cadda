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
  ASSERT_TRUE(first.scene) << first.error;
  const wk::Json written = wk::SaveSceneJson(*first.scene);
  wk::SceneLoad second = wk::LoadSceneJson(written.dump(), "second.json", "second");
  ASSERT_TRUE(second.scene) << second.error << "\n" << written.dump(2);
  EXPECT_EQ(written, wk::SaveSceneJson(*second.scene));
  const wk::Json& fields = written["entities"][0]["components"][0];
  EXPECT_EQ(fields["type"], GetParam());
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RoundTrip, ::testing::ValuesIn(CreatableTypes()),
                         [](const auto& info) { return info.param; });

}  // namespace
