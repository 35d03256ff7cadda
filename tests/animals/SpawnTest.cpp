// Spawn locations, spawn zones and the spawn controller: the cycle's waits, the despawn rule, the
// search and its fallbacks, subscribing once per entity, FindWithKey, and deaths and meals on
// their way to the rewards.
#include <gtest/gtest.h>

#include "animals/AnimalWorld.h"
#include "animals/SpawnLocations.h"
#include "animals/SpawnZone.h"
#include "core/MonoPull.h"
#include "platform/core/Random.h"

namespace {

// Tests where animals appear, which kind is chosen, when they are taken away, and how deaths and
// meals reach the counters. SpawnLocations maps a layer's bit mask to its boxes and pool keys, and
// the controller picks a key and a place from them. A spawned animal stays in objects_spawned
// until it is eaten or too far away; then its entity is switched off and can serve a later spawn.
// Tests that place their own animals stop cr_SpawnCD first, so that the cycle adds none and the
// counts hold.
struct LayerCase {
  int mask_in_keys;
  int layer;
  bool contains;
};
class ContainsLayerCases : public ::testing::TestWithParam<LayerCase> {};

// A group matches when its mask equals the single bit of the layer, not when it merely includes
// that bit.
TEST_P(ContainsLayerCases, OnlyTheSingleBitMaskOfTheLayerCounts) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "S", "components": [{"type": "SpawnLocations"}]}]})");
  auto* sl = tw.Find("S")->GetComponent<SpawnLocations>();
  sl->Keys.push_back({GetParam().mask_in_keys, {"Wolf"}});
  EXPECT_EQ(sl->ContainsLayer(GetParam().layer), GetParam().contains);
}

// 512 is 1 << 9 and matches layer 9. 1536 is 512 + 1024, which holds the bits of layers 9 and 10,
// and so matches neither. Layers -1 and 40 have no bit in a 32-bit mask and must give false.
INSTANTIATE_TEST_SUITE_P(Animals, ContainsLayerCases,
                         ::testing::Values(LayerCase{512, 9, true}, LayerCase{1536, 9, false},
                                           LayerCase{512, 10, false}, LayerCase{1 << 20, 20, true},
                                           LayerCase{512, -1, false}, LayerCase{512, 40, false}));

TEST(SpawnLocationsTest, RandomPointsStayInsideTheBox) {
  // A fixed seed makes the 2000 draws the same in each run, so a failure can be repeated.
  wk::Random::Seed(7);
  const wk::Bounds box = wk::Bounds::FromMinMax({0, 0, 0}, {10, 2, 10});
  for (int i = 0; i < 2000; ++i) {
    const wk::Vec3 p = SpawnLocations::GetRandomPositionInBounds(box);
    ASSERT_TRUE(p.x >= 0 && p.x <= 10 && p.z >= 0 && p.z <= 10) << p.x << " " << p.z;
    ASSERT_TRUE(p.y >= 0 && p.y <= 2) << p.y;
  }
}

TEST(SpawnLocationsTest, MapsAreBuiltFromTheGroupsAndARepeatedLayerIsReported) {
  TestWorld tw;
  // 1048576 is 1 << 20, the layer of both child objects. Keys and boxes each name that layer
  // twice, and the first entry of each is kept.
  tw.Load(R"({"entities": [{"name": "S", "components": [{"type": "SpawnLocations", "Keys": [
      {"layer": 1048576, "Keys": ["Wolf", "Zebra"]}, {"layer": 1048576, "Keys": ["Lion"]}]}],
    "children": [
      {"name": "A", "layer": 20, "children": [
        {"name": "B1", "position": [5, 0, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
        {"name": "B2", "position": [-5, 0, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}]},
      {"name": "Again", "layer": 20, "children": [
        {"name": "B", "components": [{"type": "BoxCollider"}]}]}]}]})");
  auto* sl = tw.Find("S")->GetComponent<SpawnLocations>();
  const auto& boxes = sl->DictBounds();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(boxes.at(1u << 20).size(), 2u);
  EXPECT_EQ(boxes.at(1u << 20)[0].center, wk::Vec3(5, 0, 0));
  EXPECT_EQ(sl->DictKeys().at(1u << 20), (std::vector<std::string>{"Wolf", "Zebra"}));
  // One error for the repeated key group and one for the repeated layer object. The count is read
  // before the lookups below, which ask for a layer that has no entry.
  EXPECT_EQ(tw.log().Errors(), 2);
  // A layer without boxes or keys is a level-data error, not a crash.
  EXPECT_EQ(sl->RandomKey(1u << 3), "");
  // With no box to choose from, the position of the SpawnLocations object itself is returned.
  EXPECT_EQ(sl->GetRandomPosition(1u << 3), sl->transform().position());
}

class SpawnControllerTest : public AnimalTest {};

TEST_F(SpawnControllerTest, TheCycleWaitsGrowWithTheFillThenOneSecond) {
  Load();
  std::vector<double> at;
  bot->OnSpawn.Subscribe(subs, [&](NPCBehaviour*) { at.push_back(wk::Time::Now()); });
  tw->Advance(3.0);
  ASSERT_EQ(at.size(), 3u);
  ASSERT_EQ(bot->objects_spawned.size(), 3u);
  // The wait is the share of the world that is filled. With room for three animals, one out means
  // 1/3 second and two mean 2/3; a full world gives 3/3, the one second checked below.
  EXPECT_NEAR(at[1] - at[0], 1.0 / 3.0, 0.03);
  EXPECT_NEAR(at[2] - at[1], 2.0 / 3.0, 0.03);
  EXPECT_FLOAT_EQ(bot->respawn_cd, 1.0f);
  EXPECT_EQ(bot->all_inited_npc.size(), 3u);
}

TEST_F(SpawnControllerTest, AnimalsSpawnInTheBoxTheirRayHitWithAKeyOfItsLayer) {
  Load();
  tw->Advance(3.0);
  for (const auto* n : bot->objects_spawned) {
    const wk::Vec3 p = n->position() - player->position();
    EXPECT_TRUE(n->pull_key == "Wolf" || n->pull_key == "Zebra") << n->pull_key;
    // Anywhere in the box the ray hit, not only on the ring.
    EXPECT_LE(std::abs(p.x), 60.0f);
    EXPECT_LE(std::abs(p.z), 60.0f);
    EXPECT_GE(n->position().y, -0.1f) << n->name;
  }
}

TEST_F(SpawnControllerTest, FarAnimalsGoBackTogetherButTheMissionsOnesStay) {
  Load();
  tw->Advance(3.0);
  ASSERT_EQ(bot->objects_spawned.size(), 3u);
  // These pointers stay usable after the animals have left, because the entity is switched off and
  // not destroyed.
  NPCBehaviour* a = bot->objects_spawned[0]->NPC();
  NPCBehaviour* b = bot->objects_spawned[1]->NPC();
  NPCBehaviour* keep = bot->objects_spawned[2]->NPC();
  keep->dontDestroy = true;
  MovePlayer({0, 0, 400});
  // One cycle (a full world waits one second): both far ones go, the mission's one stays, and
  // one new animal comes in their place.
  tw->Advance(1.05);
  EXPECT_FALSE(a->entity().active_self());
  EXPECT_FALSE(b->entity().active_self());
  EXPECT_TRUE(keep->entity().active_self());
  // Three minus the two far ones plus one new arrival makes two. The kept animal moves to the
  // front, as new entries are added at the end.
  ASSERT_EQ(bot->objects_spawned.size(), 2u);
  EXPECT_EQ(bot->objects_spawned[0]->NPC(), keep);
}

TEST_F(SpawnControllerTest, AnEatenCorpseLeavesAtOnceAndOnEatedFollowsTheReturn) {
  Load();
  bot->StopRoutine("cr_SpawnCD");
  NPCBehaviour* npc = SpawnAt("Zebra", {3, 0, 0});
  npc->TakeDamage(1000);
  bool off_when_told = false;
  int eated = 0;
  // The handler notes whether the entity is already off when it is told, which fixes the order:
  // first the return to the pool, then the event.
  bot->OnEated.Subscribe(subs, [&](NPCBehaviour* n) {
    ++eated;
    off_when_told = n == npc && !npc->entity().active_self();
  });
  npc->Eated();
  EXPECT_EQ(eated, 1);
  EXPECT_TRUE(off_when_told);
  EXPECT_TRUE(bot->objects_spawned.empty());
  EXPECT_EQ(BotController::meals, 1);
  npc->Eated();  // not out any more: ignored
  EXPECT_EQ(eated, 1);
}

TEST_F(SpawnControllerTest, AReusedEntityIsSubscribedOnce) {
  Load();
  bot->StopRoutine("cr_SpawnCD");
  int inits = 0, deaths = 0;
  bot->OnInit.Subscribe(subs, [&](NPCBehaviour*) { ++inits; });
  bot->OnDeath.Subscribe(subs, [&](NPCBehaviour*) { ++deaths; });
  NPCBehaviour* first = SpawnAt("Wolf", {3, 0, 0});
  first->TakeDamage(1000);
  first->Eated();
  NPCBehaviour* second = SpawnAt("Wolf", {3, 0, 0});
  ASSERT_EQ(second, first);
  second->TakeDamage(1000);
  EXPECT_EQ(inits, 1);
  // The second life uses the same entity. If it were subscribed again, its death would be counted
  // twice and the total would be 3. OnInit likewise fires only for the first life.
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(bot->all_inited_npc.size(), 1u);
  EXPECT_EQ(BotController::kills, 2);
}

TEST_F(SpawnControllerTest, FindWithKeyTakesTheNearestLivingOneOrSpawnsOne) {
  Load();
  bot->StopRoutine("cr_SpawnCD");
  // No lion is out yet, so the call has to spawn one.
  NPCBehaviour* made = bot->FindWithKey("Lion");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(bot->all_inited_npc.size(), 1u);
  made->transform().set_position({5, 0, 0});
  NPCBehaviour* near = SpawnAt("Lion", {3, 0, 0});
  NPCBehaviour* nearer_but_dead = SpawnAt("Lion", {1, 0, 0});
  nearer_but_dead->TakeDamage(1000);
  MovePlayer({0, 0, 0});
  // Seen from the player the lions stand at 1, 3 and 5 units. The nearest is dead and is passed
  // over, so the one at 3 is returned.
  EXPECT_EQ(bot->FindWithKey("Lion"), near);
  EXPECT_EQ(bot->FindWithKey("Lion"), near);
}

struct FallbackCase {
  const char* name;
  wk::Vec3 player;
  const char* keys;  // the keys the spawned animal may have, '|' between
};
class SpawnFallbacks : public SpawnControllerTest,
                       public ::testing::WithParamInterface<FallbackCase> {};

// The savanna's only box lies far off. Rays around the player that find only ground use up the
// samples first (each cast costs a sample, and the hundredth is never cast): the default layer
// gives key and place. Rays that find nothing at all give the default key at once.
TEST_P(SpawnFallbacks, KeyAndPlaceComeFromTheDefaultLayer) {
  AnimalWorldOptions o;
  // Moves the savanna's box to z 900, far from both player positions used in the cases.
  o.savanna_box = R"JSON("position": [0, 2, 900], "components": [{"type": "BoxCollider",
                   "is_trigger": true, "size": [10, 4, 10]}])JSON";
  Load(o);
  bot->StopRoutine("cr_SpawnCD");
  MovePlayer(GetParam().player);
  tw->Frames(1);
  NPCBehaviour* npc = bot->Spawn("");
  ASSERT_NE(npc, nullptr);
  const std::string key = bot->objects_spawned.back()->pull_key;
  // The key is searched for as a part of the allowed text, so either name in Wolf|Zebra will do.
  EXPECT_NE(std::string(GetParam().keys).find(key), std::string::npos) << key;
  // The box is 10 wide, so a point lies at most 5 from its centre at z 900 and x 0; the sixth unit
  // is tolerance.
  EXPECT_NEAR(npc->position().z, 900, 6);
  EXPECT_NEAR(npc->position().x, 0, 6);
}

// At x 5000 there is no ground for a ray to hit. The key then becomes Rat, but the place still
// comes from the distant box.
INSTANTIATE_TEST_SUITE_P(Animals, SpawnFallbacks,
                         ::testing::Values(FallbackCase{"only_ground", {0, 0, 0}, "Wolf|Zebra"},
                                           FallbackCase{"nothing_below", {5000, 0, 0}, "Rat"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnControllerTest, AKillPaysTheRewardAndEatingTheCarcassIsAMeal) {
  Load();
  bot->StopRoutine("cr_SpawnCD");
  NPCBehaviour* npc = SpawnAt("Wolf", {2, 0, 0});
  const int gold = StaticData::GoldCurrent, exp = StaticData::ExpCurrent;
  // Damage equal to max_hp brings health to exactly 0, which is enough to kill.
  npc->TakeDamage(npc->max_hp);
  EXPECT_EQ(StaticData::GoldCurrent, gold + npc->reward);
  EXPECT_EQ(StaticData::ExpCurrent + StaticData::PlayerLevel * 0, exp + npc->reward);
  EXPECT_EQ(BotController::kills, 1);
  EXPECT_EQ(npc->interractale_type(), InterractableType::Food);
  npc->Eated();
  EXPECT_EQ(BotController::meals, 1);
  EXPECT_FALSE(npc->entity().active_self());
}

TEST_F(SpawnControllerTest, AZoneFillsWhenThePlayerEntersAndEmptiesWhenItLeaves) {
  AnimalWorldOptions o;
  // The layer_mask of 4096 is 1 << 12, a single layer.
  o.extra = R"JSON(, {"name": "Zone", "layer": 11, "position": [100, 0, 100], "components": [
      {"type": "BoxCollider", "is_trigger": true, "size": [20, 10, 20]},
      {"type": "SpawnZone", "max_objects": 4, "spawn_radius": 8, "layer_mask": 4096,
       "allowed_objects_keys": ["Zebra", "Rat"]}]})JSON";
  Load(o);
  bot->StopRoutine("cr_SpawnCD");
  auto* zone = tw->Find("Zone")->GetComponent<SpawnZone>();
  player->rb()->set_is_kinematic(false);
  // Without gravity the player stays at the height it is given while the physics steps report it
  // entering and leaving the trigger.
  player->rb()->use_gravity = false;
  tw->Frames(2);
  MovePlayer({100, 1, 100});
  tw->Advance(0.2);
  ASSERT_EQ(zone->objects_spawned.size(), 4u);
  std::vector<wk::Entity*> out;
  for (auto& r : zone->objects_spawned) {
    ASSERT_TRUE(r);
    // The entities are copied out now, because the zone empties its own list when the player
    // leaves and they could not be checked afterwards.
    out.push_back(r.Get());
    // Only the horizontal distance from the zone's centre counts; the extra 0.01 on the radius of
    // 8 absorbs rounding.
    EXPECT_LE(
        glm::length(wk::Vec2(r->transform().position().x - 100, r->transform().position().z - 100)),
        8.01f);
  }
  MovePlayer({0, 1, 0});
  tw->Advance(0.2);
  EXPECT_TRUE(zone->objects_spawned.empty());
  for (wk::Entity* e : out) EXPECT_FALSE(e->active_self());
}

}  // namespace
