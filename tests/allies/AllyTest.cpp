// An ally's enemy and its aggression time, its range check, its strike, and a fight beside the
// player through the ally's own animation.
#include <gtest/gtest.h>

#include "allies/AllyWorld.h"
#include "allies/HerdGround.h"
#include "platform/physics/Rigidbody.h"

namespace {

// Each test starts on level 5 with nothing stored, so no ally is tamed yet. The player stands at
// the origin and `wolf` is ally 0 of the roster.
class AllyBehaviour : public AllyTest {
 protected:
  void SetUp() override {
    AllyTest::SetUp();
    // Replaces the world and sets `player` and `roster` anew, so it must come before the two lines
    // that use them.
    LoadAt(5);
    MovePlayer({0, 0, 0});
    wolf = A(0);
  }
  // Held where the test puts it: distances stay exact.
  void Pin(Ally* a, wk::Vec3 at) {
    // A kinematic body is not pushed by gravity or contacts, but code can still move it through
    // its transform.
    a->GetComponent<wk::Rigidbody>()->set_is_kinematic(true);
    a->transform().set_position(at);
  }
  Ally* wolf = nullptr;
};

TEST_F(AllyBehaviour, UntamedItIsAnAllyToThePlayerAndStaysPut) {
  EXPECT_EQ(wolf->interractale_type(), InterractableType::Ally);
  EXPECT_EQ(wolf->GetMB(), wolf);
  EXPECT_EQ(AsAlly(wolf), wolf);
  const wk::Vec3 at = wolf->transform().position();
  tw->Advance(2);
  EXPECT_FALSE(wolf->ally);
  EXPECT_FALSE(wolf->target);
  EXPECT_NEAR(glm::length(wolf->transform().position() - at), 0.0f, 0.05f);
}

TEST_F(AllyBehaviour, TamingRaisesOnTameWithTheAllyAndTargetsThePlayer) {
  Ally* tamed = nullptr;
  // Subscribed before the taming, because the event is raised inside AddToHerd: the result is
  // checked with no frame in between. The target is checked only after a frame.
  wolf->OnTame.Subscribe(subs, [&](Ally* a) { tamed = a; });
  wolf->AddToHerd();
  EXPECT_EQ(tamed, wolf);
  EXPECT_EQ(wolf->player.Get(), player);
  tw->Frames(1);
  EXPECT_EQ(wolf->target.Get(), &player->entity());
}

// The 2 s of aggression start at the first fight. After 1.5 s the second fight sets them back to 2
// but leaves the rat as the enemy, although it names the zebra. Another 1.5 s leaves 0.5, so the
// enemy still holds; one more second ends it and the player is the target again.
TEST_F(AllyBehaviour, KeepsItsFirstEnemyAndEveryFightRenewsTheAggression) {
  wolf->agrro_time = 2;
  wolf->AddToHerd();
  // Harmless ones: an animal that hurts the player is a fight of its own.
  NPCBehaviour* first = SpawnAt("Rat", {40, 0, 0});
  NPCBehaviour* second = SpawnAt("Zebra", {-40, 0, 0});
  player->OnAttackEnemy.Raise(first);
  EXPECT_EQ(wolf->enemy.Get(), first);
  EXPECT_TRUE(wolf->AttackingEnemy());
  EXPECT_EQ(wolf->target.Get(), &first->entity());
  EXPECT_TRUE(wolf->anim->GetBool("Agrro"));
  tw->Advance(1.5);
  player->OnAttackEnemy.Raise(second);
  EXPECT_EQ(wolf->enemy.Get(), first);
  EXPECT_FLOAT_EQ(wolf->current_agrro_time, 2.0f);
  tw->Advance(1.5);  // 3 s after the first fight, 1.5 after the last
  EXPECT_EQ(wolf->enemy.Get(), first);
  tw->Advance(1);
  EXPECT_FALSE(wolf->AttackingEnemy());
  EXPECT_EQ(wolf->target.Get(), &player->entity());
  EXPECT_FALSE(wolf->anim->GetBool("Agrro"));
}

// The fight sets the target at once even with a time of 0; the next frame finds the time used up
// and turns the wolf back to the player.
TEST_F(AllyBehaviour, WithNoAggressionTimeAFightHoldsTheEnemyOneFrame) {
  wolf->agrro_time = 0;
  wolf->AddToHerd();
  NPCBehaviour* npc = SpawnAt("Rat", {40, 0, 0});
  tw->Frames(1);
  player->OnAttackEnemy.Raise(npc);
  EXPECT_EQ(wolf->target.Get(), &npc->entity());
  tw->Frames(1);
  EXPECT_FALSE(wolf->AttackingEnemy());
  EXPECT_EQ(wolf->target.Get(), &player->entity());
}

// The opposite of keeping the first enemy: that rule holds only while the enemy lives. The
// assertion on Dead() makes sure the second fight meets a dead one.
TEST_F(AllyBehaviour, ADeadEnemyGivesWayToTheNextFight) {
  wolf->AddToHerd();
  NPCBehaviour* first = SpawnAt("Rat", {10, 0, 0});
  NPCBehaviour* second = SpawnAt("Wolf", {-10, 0, 0});
  player->OnAttackEnemy.Raise(first);
  first->TakeDamage(1000);
  ASSERT_TRUE(first->Dead());
  player->OnAttackEnemy.Raise(second);
  EXPECT_EQ(wolf->enemy.Get(), second);
}

// One distance measured against the limit that applies: 16 when following the player, 4 when
// fighting, both squared.
struct RangeCase {
  const char* name;
  bool with_enemy;
  float d2;  // squared distance to the target
  bool in_range;
};

class RangeCases : public AllyBehaviour, public ::testing::WithParamInterface<RangeCase> {};

// A squared distance of 16 puts the player 4 units ahead, at z 34, and still counts as in range.
// The enemy at 4.5 is beyond the attack limit but well inside the follow limit, so that case also
// shows which of the two is used.
TEST_P(RangeCases, InRangeUpToTheLimitItselfAndStandsStill) {
  const RangeCase& c = GetParam();
  wolf->follow_range_sqr = 16;
  wolf->attack_range_sqr = 4;
  // Long enough that the enemy cannot be dropped before the checks below.
  wolf->agrro_time = 100;
  Pin(wolf, {0, 0, 30});
  // The target stands straight ahead: the player, or an enemy held in place.
  const wk::Vec3 spot{0, 0, 30 + std::sqrt(c.d2)};
  wk::Entity* target = &player->entity();
  if (c.with_enemy) {
    NPCBehaviour* npc = SpawnAt("Rat", spot);
    npc->mobility = 0;
    npc->GetComponent<wk::Rigidbody>()->set_is_kinematic(true);
    tw->Frames(1);  // held from now on; put back where the ground's contact may have lifted it
    npc->transform().set_position(spot);
    target = &npc->entity();
  } else {
    MovePlayer(spot);
  }
  // Confirms the placement first, so that a body shifted by physics fails here and not as a wrong
  // range result.
  ASSERT_NEAR(allies::DistanceSqr(wolf->transform().position(), target->transform().position()),
              c.d2, 1e-4);
  wolf->AddToHerd();
  if (c.with_enemy) player->OnAttackEnemy.Raise(target->GetComponent<NPCBehaviour>());
  // Long enough for the first range check, which comes a tenth of a second after taming.
  tw->Advance(0.15);
  EXPECT_EQ(wolf->target.Get(), target);
  EXPECT_EQ(wolf->out_of_range, !c.in_range);
  EXPECT_EQ(wolf->anim->GetBool("AttackRange"), c.in_range);
  const wk::Vec3 at = wolf->transform().position();
  tw->Frames(2);
  // Exact equality is meant: in range the wolf must not move at all in two frames, and out of
  // range it must have moved.
  EXPECT_EQ(wolf->transform().position() == at, c.in_range);
}

INSTANTIATE_TEST_SUITE_P(Limits, RangeCases,
                         ::testing::Values(RangeCase{"FollowAtTheLimit", false, 16, true},
                                           RangeCase{"FollowBeyond", false, 16.5f, false},
                                           RangeCase{"FightAtTheLimit", true, 4, true},
                                           RangeCase{"FightBeyond", true, 4.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player is 30 units away, yet the flag stays false until a check has run. At 60 frames a
// second, five frames end before 0.1 s and seven after it.
TEST_F(AllyBehaviour, TheFirstRangeCheckComesATenthOfASecondAfterTaming) {
  Pin(wolf, {0, 0, 30});
  wolf->AddToHerd();
  tw->Frames(5);  // 0.083 s
  EXPECT_FALSE(wolf->out_of_range);
  EXPECT_FLOAT_EQ(wolf->transform().position().z, 30.0f);
  tw->Frames(2);  // 0.117 s
  EXPECT_TRUE(wolf->out_of_range);
  tw->Frames(2);
  EXPECT_LT(wolf->transform().position().z, 30.0f);  // runs toward the player
}

TEST_F(AllyBehaviour, AStrikeWithoutEnemyDealsNothingAndKeepsTheTimer) {
  wolf->AddToHerd();
  wolf->current_attack_cd = 0.25f;
  // Called directly, without the animation. With no enemy the timer keeps its 0.25; a strike that
  // lands sets it to `attack_cd`, as the second half shows.
  wolf->AE_Attack();
  EXPECT_FLOAT_EQ(wolf->current_attack_cd, 0.25f);

  NPCBehaviour* npc = SpawnAt("Wolf", {10, 0, 0});
  const int hp = npc->hp;
  player->OnAttackEnemy.Raise(npc);
  wolf->AE_Attack();
  EXPECT_EQ(npc->hp, hp - wolf->damage);
  EXPECT_FLOAT_EQ(wolf->current_attack_cd, wolf->attack_cd);
}

TEST_F(AllyBehaviour, ATamedAllyRunsToTheEnemyAndStrikesItThroughItsAttack) {
  wolf->transform().set_position({0, 0, 5});
  wolf->AddToHerd();
  NPCBehaviour* npc = SpawnAt("Zebra", {0, 0, 20});
  // The zebra neither fights, flees nor walks, so the wolf can reach it and the lost health can be
  // put down to the wolf.
  npc->agressive = false;
  npc->coward = false;
  npc->walk_speed = 0;
  npc->mobility = 0;
  const int hp = npc->hp;
  player->OnAttackEnemy.Raise(npc);
  // Keep the fight going, as the player's blows would.
  for (int i = 0; i < 12; ++i) {
    tw->Advance(1);
    player->OnAttackEnemy.Raise(npc);
  }
  // Twice the squared range is about 1.4 times the distance, which leaves room for the two bodies
  // to shift.
  EXPECT_LT(allies::DistanceSqr(wolf->transform().position(), npc->transform().position()),
            2 * wolf->attack_range_sqr);
  // Strikes are counted from the lost health: 12 points at a damage of 4 would be 3. For the upper
  // bound, a pause of 2 s would allow 12 / 2 + 1 = 7, the extra one being a first strike that
  // waits for no pause.
  const int strikes = (hp - npc->hp) / wolf->damage;
  EXPECT_GE(strikes, 3);
  // No faster than its pause between strikes allows.
  EXPECT_LE(strikes, int(12 / wolf->attack_cd) + 1);
}

}  // namespace
