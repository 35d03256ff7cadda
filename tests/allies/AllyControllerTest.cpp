// The roster: what "TamedAllies" holds, which allies come back at level start, where the herd and
// the offspring stand.
#include <gtest/gtest.h>

#include "allies/AllyWorld.h"
#include "allies/HerdGround.h"
#include "platform/scene/World.h"

namespace {

// One stored list and the herd it must bring back. `tamed` is compared with Tamed(), which joins
// indices without separators: "012" means allies 0, 1 and 2.
struct RestoreCase {
  const char* name;
  const char* stored;  // null: no key
  const char* tamed;   // indices of the tamed allies
  bool error;          // a line about data the game never writes
};

class RestoreCases : public AllyTest, public ::testing::WithParamInterface<RestoreCase> {};

// The stored ids themselves are not used to pick allies: "3,7" holds two entries, so allies 0 and
// 1 come back.
TEST_P(RestoreCases, TheNumberOfStoredEntriesDecides) {
  const RestoreCase& c = GetParam();
  // Filled before LoadAt, which writes it to the new world's store ahead of the scene. With null
  // the key stays absent, a different case from a stored empty string.
  if (c.stored) stored_strings = {{"TamedAllies", c.stored}};
  LoadAt(5);
  EXPECT_EQ(Tamed(), c.tamed);
  EXPECT_EQ(tw->log().Errors() > 0, c.error);
}

// "0,x,2" keeps two numbers and so tames allies 0 and 1, with an error logged for the "x". Seven
// entries tame all five allies and log an error too.
INSTANTIATE_TEST_SUITE_P(
    Stored, RestoreCases,
    ::testing::Values(RestoreCase{"NoKey", nullptr, "", false}, RestoreCase{"Empty", "", "", false},
                      RestoreCase{"OneEntry", "4", "0", false},
                      RestoreCase{"TwoEntriesOfOtherIds", "3,7", "01", false},
                      RestoreCase{"All", "0,1,2,3,4", "01234", false},
                      RestoreCase{"MoreEntriesThanAllies", "0,1,2,3,4,5,6", "01234", true},
                      RestoreCase{"APieceThatIsNoNumberIsLeftOut", "0,x,2", "01", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The ids come back unsorted and unfiltered, even 7, which is no index into five allies. The
// second read follows a change of the store without a reload: the getter reads the store at each
// call and gives nullopt, not an empty vector, for an empty text.
TEST_F(AllyTest, GetTamedAlliesIDReadsTheStoredOrder) {
  stored_strings = {{"TamedAllies", "3,7,0"}};
  LoadAt(5);
  EXPECT_EQ(roster->GetTamedAlliesID(), (std::vector<int>{3, 7, 0}));
  tw->store().SetString("TamedAllies", "");
  EXPECT_EQ(roster->GetTamedAlliesID(), std::nullopt);
}

TEST_F(AllyTest, TamingDuringPlayStoresEveryTamedIdInAscendingOrder) {
  LoadAt(5);
  // Tamed in the order 2, 0, 4: appending to the stored text would give "2,0,4", so the expected
  // "0,2,4" shows the list sorted by id.
  A(2)->AddToHerd();
  EXPECT_EQ(tw->store().GetString("TamedAllies"), "2");
  A(0)->AddToHerd();
  A(4)->AddToHerd();
  EXPECT_EQ(tw->store().GetString("TamedAllies"), "0,2,4");
}

class HerdLevels : public AllyTest, public ::testing::WithParamInterface<int> {};

// The parameter is the mission level. Nothing is stored beforehand, so the three allies come from
// the level alone.
TEST_P(HerdLevels, StartWithTheFirstThreeAlliesAndStoreNothing) {
  LoadAt(GetParam());
  EXPECT_EQ(Tamed(), "012");
  // Tamed before the roster listens: neither stored nor counted.
  EXPECT_FALSE(tw->store().HasKey("TamedAllies"));
  EXPECT_EQ(StaticData::ally_info.AllyCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Missions, HerdLevels, ::testing::Values(11, 20, 22, 25, 30));

TEST_F(AllyTest, OtherLevelsStartWithoutAHerd) {
  // Neighbours of the herd levels, such as 10 and 12 around 11 or 21 between 20 and 22. Each
  // LoadAt resets the static data and builds a new world, so no herd carries over.
  for (int level : {0, 1, 10, 12, 21, 29}) {
    LoadAt(level);
    EXPECT_EQ(Tamed(), "") << level;
  }
}

TEST_F(AllyTest, AStoredAllyOnAHerdLevelIsTamedTwiceAndStaysStoredAsItWas) {
  stored_strings = {{"TamedAllies", "0"}};
  LoadAt(11);
  EXPECT_EQ(Tamed(), "012");
  EXPECT_EQ(tw->store().GetString("TamedAllies"), "0");
  // Two range checks on ally 0 do the work of one: the herd follows, on the ground, and stops.
  MovePlayer({0, 0, 40});
  tw->Advance(20);
  for (int i = 0; i < 3; ++i) {
    // A squared distance: below 100 means within 10 units of the player.
    EXPECT_LT(allies::DistanceSqr(A(i)->transform().position(), player->position()), 100.0f) << i;
    EXPECT_NEAR(A(i)->transform().position().y, 0.0f, 0.05f) << i;
  }
}

// `rights[k]` is where ally k must stand along the player's right axis; negative values lie to the
// left.
struct RowCase {
  const char* stored;
  std::vector<float> rights;
};

class HerdRows : public AllyTest, public ::testing::WithParamInterface<RowCase> {};

// Ally k stands at k - 2 along the right axis, so three allies take -2, -1, 0 and five reach 2.
// The row is filled by index: "1,2,3" places allies 0, 1 and 2.
TEST_P(HerdRows, TwoUnitsBehindTheFirstTwoToTheLeftOneUp) {
  stored_strings = {{"TamedAllies", GetParam().stored}};
  LoadAt(5);
  // Again with the player turned and moved: the row follows its axes.
  player->transform().set_position({10, 0, 5});
  player->transform().set_euler_angles({0, 90, 0});
  // Places the herd anew from the player's present position and turn; the load had used the
  // earlier ones.
  roster->Init();
  const wk::Vec3 fwd = player->transform().forward(), right = player->transform().right();
  const std::vector<float>& rights = GetParam().rights;
  for (size_t k = 0; k < rights.size(); ++k) {
    // Measured on the player's own axes, the offsets are the same for any turn, so the table needs
    // no second set of numbers.
    const wk::Vec3 d = A(int(k))->transform().position() - player->position();
    EXPECT_NEAR(glm::dot(d, fwd), -2.0f, 1e-4) << k;
    EXPECT_NEAR(glm::dot(d, right), rights[k], 1e-4) << k;
    EXPECT_NEAR(d.y, 1.0f, 1e-4) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Herds, HerdRows,
                         ::testing::Values(RowCase{"1,2,3", {-2, -1, 0}},
                                           RowCase{"0,1,2,3,4", {-2, -1, 0, 1, 2}}));

// A stored count of 2 makes allies 0 and 1 the parents. The flag is set on parents and young
// alike, so it does not tell them apart.
TEST_F(AllyTest, StoredOffspringComeFromTheFirstAlliesFiftyBehindTenApart) {
  stored_ints = {{"ChildCount", 2}};
  LoadAt(5);
  const auto& young = roster->offspring();
  ASSERT_EQ(young.size(), 2u);
  EXPECT_TRUE(A(0)->child_flag);
  EXPECT_TRUE(A(1)->child_flag);
  EXPECT_FALSE(A(2)->child_flag);
  const wk::Transform& pt = player->transform();
  for (size_t j = 0; j < 2; ++j) {
    Ally* y = young[j].Get();
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->ally);
    EXPECT_TRUE(y->child_flag);
    const wk::Vec3 d = y->transform().position() - pt.position();
    EXPECT_NEAR(glm::dot(d, pt.forward()), -50.0f, 1e-3) << j;
    EXPECT_NEAR(glm::dot(d, pt.right()), 10.0f * float(j), 1e-3) << j;
  }
  // Drawn as their parents' species at half their size.
  EXPECT_NEAR(young[0]->transform().lossy_scale().x, 0.5f, 1e-6);
  EXPECT_EQ(young[0]->damage, 1);
  // The young must drive its own Animator; a reference kept from the parent would animate the
  // wrong animal.
  EXPECT_EQ(young[0]->anim.Get(), young[0]->GetComponent<wk::Animator>());
  EXPECT_EQ(young[1]->damage, 2);  // the boar's young
}

TEST_F(AllyTest, DeveloperButtonsWriteTheStoredSettingsOnly) {
  LoadAt(5);
  roster->MaxAllies();
  EXPECT_EQ(tw->store().GetString("TamedAllies"), "0,1,2,3,4");
  EXPECT_EQ(tw->store().GetInt("ChildCount"), 3);
  EXPECT_EQ(tw->store().GetInt("AllyCount"), 5);
  // The count in memory stays 0 although the store now says 5: the buttons do not touch the
  // running game's figures.
  EXPECT_EQ(StaticData::ally_info.AllyCount(), 0);
  roster->ClearAllyData();
  // The fallbacks "x" and 9 would come back if the keys were gone, so these lines show that
  // clearing writes an empty text and zeros instead of deleting.
  EXPECT_EQ(tw->store().GetString("TamedAllies", "x"), "");
  EXPECT_EQ(tw->store().GetInt("ChildCount", 9), 0);
  EXPECT_EQ(tw->store().GetInt("AllyCount", 9), 0);
}

}  // namespace
