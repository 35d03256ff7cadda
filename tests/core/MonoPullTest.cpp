/*
 * Checks the entity pool against a small JSON scene with two groups: Popup, which has a template
 * and two pre-made copies, and Wolf, which has a template alone. Init turns the copies into
 * entries kept in child order under the group's name, with an in-use flag per entry. Pop hands out
 * the first free entry, or makes a new copy when none is free, and Return frees the entry again.
 */
#include "CoreFixture.h"
#include "core/IAnimal.h"
#include "core/MonoPull.h"

namespace {

// An animal template: only what the pool's authoring command reads.
struct PoolAnimal : wk::Component, IAnimal {
  int max_hp = 25;
  // Halving or thirding max_hp cannot give -1, so a value the pool never wrote shows up in the
  // test.
  int health_value = -1, hunger_value = -1;
  static void Describe(wk::TypeBuilder<PoolAnimal>& t) { t.Field("max_hp", &PoolAnimal::max_hp); }
  int Reward() const override { return 0; }
  bool IsGrap() const override { return false; }
  int MaxHp() const override { return max_hp; }
  bool SetFirstFoodValue(StatType s, int v) override {
    (s == StatType::health ? health_value : hunger_value) = v;
    return true;
  }
};

class MonoPullTest : public CoreTest {
 protected:
  MonoPull* pool = nullptr;
  void SetUp() override {
    CoreTest::SetUp();
    // Registered before the load, since the JSON below names this type by string.
    wk::TypeRegistry::Get().Add<PoolAnimal>("PoolAnimal");
    tw->Load(R"({"entities":[{"name":"Pool","components":[{"type":"MonoPull"}],"children":[
      {"name":"Popup","children":[{"name":"PopupTemplate","active":false},
                                   {"name":"P1","active":false},{"name":"P2","active":true}]},
      {"name":"Wolf","children":[{"name":"WolfTemplate","active":false,
                                   "components":[{"type":"PoolAnimal","max_hp":25}]}]}]}]})");
    pool = tw->Find("Pool")->GetComponent<MonoPull>();
    pool->Init();
  }
};

TEST_F(MonoPullTest, InitRegistersPremadeCopiesAsFreeInChildOrder) {
  EXPECT_EQ(MonoPull::Instance(), pool);
  // Three children give two entries: the first child is the template, which Get returns and Pop
  // does not hand out.
  ASSERT_EQ(pool->hash["Popup"].size(), 2u);
  EXPECT_FALSE(pool->hash["Popup"][1].active);  // free whatever its active flag
  EXPECT_EQ(pool->Get("Popup"), tw->Find("Pool/Popup/PopupTemplate"));
  wk::Entity* first = pool->Pop("Popup");
  EXPECT_EQ(first, tw->Find("Pool/Popup/P1"));
  EXPECT_TRUE(first->active_self());
  EXPECT_EQ(pool->Pop("Popup"), tw->Find("Pool/Popup/P2"));
  EXPECT_TRUE(pool->hash["Popup"][0].active);
}

TEST_F(MonoPullTest, PopReturnPopReusesTheSameNode) {
  wk::Entity* a = pool->Pop("Popup");
  pool->Return(a, "Popup");
  EXPECT_FALSE(a->active_self());
  EXPECT_EQ(pool->Pop("Popup"), a);
  EXPECT_EQ(pool->hash["Popup"].size(), 2u);
  pool->Return(a);  // key found by searching
  EXPECT_FALSE(pool->hash["Popup"][0].active);
}

TEST_F(MonoPullTest, AnEmptyGroupExtendsWithACopyNamedByKeyAndId) {
  wk::Entity* w = pool->Pop("Wolf");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name(), "Wolf " + std::to_string(w->instance_id()));
  EXPECT_EQ(w->parent(), tw->Find("Pool/Wolf"));
  EXPECT_TRUE(w->active_self());
  ASSERT_EQ(pool->hash["Wolf"].size(), 1u);
  EXPECT_TRUE(pool->hash["Wolf"][0].active);
  // Extended copies come after the pre-made ones.
  pool->Pop("Popup");
  pool->Pop("Popup");
  // P1 and P2 went to the two pops above, so this one has to extend the list.
  wk::Entity* third = pool->Pop("Popup");
  EXPECT_EQ(pool->hash["Popup"].back().obj.Get(), third);
}

TEST_F(MonoPullTest, ADestroyedFirstFreeCopyMakesANewCopyEachPop) {
  tw->world().DestroyImmediate(tw->Find("Pool/Popup/P1"));
  wk::Entity* a = pool->Pop("Popup");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, tw->Find("Pool/Popup/P2"));
  // The entry of the destroyed P1 stays in the list, so P1, P2 and the new copy make three.
  EXPECT_EQ(pool->hash["Popup"].size(), 3u);
}

TEST_F(MonoPullTest, UnknownKeysAreLoggedAndGiveNothing) {
  tw->log().Clear();
  EXPECT_EQ(pool->Pop("Lion"), nullptr);
  EXPECT_TRUE(tw->log().Contains(" Key \"Lion\" Not Found in Objects"));
  // count looks without inserting, where operator[] would add the key itself.
  EXPECT_EQ(pool->hash.count("Lion"), 0u);
}

TEST_F(MonoPullTest, PrintHashWritesOneEntry) {
  tw->log().Clear();
  pool->PrintHash();
  ASSERT_EQ(tw->log().Lines().size(), 1u);
  EXPECT_EQ(tw->log().Lines()[0].text, "Key \"Popup\" :\n\t - P1\n\t - P2\nKey \"Wolf\" :\n");
  tw->world().DestroyImmediate(tw->Find("Pool/Popup/P2"));
  EXPECT_EQ(pool->HashText(), "Key \"Popup\" :\n\t - P1\n\t - Null\nKey \"Wolf\" :\n");
}

TEST_F(MonoPullTest, SetHealthHungredHalvesAndThirdsMaxHp) {
  pool->SetHealthHungred();
  auto* a = tw->Find("Pool/Wolf/WolfTemplate")->GetComponent<PoolAnimal>();
  // Integer division drops the remainder: 25 / 2 is 12, and 25 / 3 on the next line is 8.
  EXPECT_EQ(a->health_value, 12);
  EXPECT_EQ(a->hunger_value, 8);
}

}  // namespace
