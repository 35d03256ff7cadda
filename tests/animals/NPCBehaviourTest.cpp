// The animal's state machine, its timers, damage and death, the strike through the attack
// animation, and what a pooled animal keeps from its former life.
#include <gtest/gtest.h>

#include "animals/AnimalWorld.h"
#include "animals/AnimationEventRef.h"
#include "core/MonoPull.h"
#include "hud/InGamePopup.h"
#include "platform/graphics/Shape.h"

namespace {

using States = NPCBehaviour::States;

// Tests how an animal moves between idling, walking, attacking, fleeing and death, and how its
// attack animation reaches the strike. The fixture loads the animal world and parks the player 50
// units away, and a test then changes the fields of a spawned wolf. Fields that count from the
// start of a life, such as max_hp or the state times, need another Init to take effect. Damage and
// death act within the TakeDamage call, while timers, range checks and the animator need Advance
// or Frames before their results can be read.
class NPCBehaviourTest : public AnimalTest {
 protected:
  // Load has to come before the last two calls, since the bot and the player are part of the
  // loaded scene.
  void SetUp() override {
    AnimalTest::SetUp();
    Load();
    bot->StopRoutine("cr_SpawnCD");  // only the animals a test places
    MovePlayer({0, 0, -50});
  }
  // The wolf comes from the pool, so after one has been returned this can hand out the same object
  // again.
  NPCBehaviour* Wolf(wk::Vec3 at = {0, 0, 0}) { return SpawnAt("Wolf", at); }
  // Text of the damage popup out (a kill also raises the reward's "+").
  std::string DamagePopupText() {
    std::string text;
    // The leading minus separates damage from the reward's popup. The result is empty when no
    // damage popup is out, and the last one found wins if there are several.
    for (auto* p : tw->world().FindObjectsOfType<InGamePopup>())
      if (p->text && p->text->text.starts_with("-")) text = p->text->text;
    return text;
  }
};

// The expected state is compared only when the animal survives, so its value in a fatal case has
// no effect.
struct DamageCase {
  const char* name;
  int max_hp;
  bool coward;
  int damage;
  int hp_after;
  States state_after;
  bool dies;
  const char* popup;
};

class TakeDamageCases : public NPCBehaviourTest,
                        public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TakeDamageCases, HealthStatePopupAndDeath) {
  const DamageCase& c = GetParam();
  NPCBehaviour* npc = Wolf();
  npc->max_hp = c.max_hp;
  npc->coward = c.coward;
  // Cleared first so that the later check proves the hit itself turned the animal hostile, which
  // also holds for a coward and for zero damage. Init follows so that hp starts from the new
  // max_hp.
  npc->agressive = false;
  npc->Init();
  int deaths = 0;
  npc->OnDeath.Subscribe(subs, [&](NPCBehaviour*) { ++deaths; });
  tw->Frames(1);

  npc->TakeDamage(c.damage);
  EXPECT_EQ(npc->hp, c.hp_after);
  EXPECT_EQ(npc->isDead, c.dies);
  EXPECT_EQ(deaths, c.dies ? 1 : 0);
  EXPECT_EQ(DamagePopupText(), c.popup);
  EXPECT_TRUE(npc->agressive);
  if (c.dies) {
    EXPECT_EQ(npc->interractale_type(), InterractableType::Food);
    npc->TakeDamage(5);  // a corpse takes no more
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(npc->hp, 0);
  } else {
    EXPECT_EQ(npc->state, c.state_after);
    EXPECT_EQ(npc->interractale_type(), InterractableType::Enemy);
  }
}

// Health is held between 0 and its old value: 20 - 30 ends at 0, and damage of -10 leaves 80
// instead of 90. The popup puts a minus before the raw damage, so overkill shows -30 and a
// negative value shows two minus signs. Zero damage still provokes.
INSTANTIATE_TEST_SUITE_P(
    Animals, TakeDamageCases,
    ::testing::Values(DamageCase{"overkill", 20, false, 30, 0, States::Idle, true, "-30"},
                      DamageCase{"zero", 80, false, 0, 80, States::Agressive, false, "-0"},
                      DamageCase{"coward_flees", 80, true, 5, 75, States::Panic, false, "-5"},
                      DamageCase{"no_healing", 80, false, -10, 80, States::Agressive, false,
                                 "--10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NPCBehaviourTest, InitStartsIdleWithOneStateTimerAndTheRelayRegistered) {
  NPCBehaviour* npc = Wolf();
  EXPECT_EQ(npc->hp, npc->max_hp);
  EXPECT_EQ(npc->state, States::Idle);
  EXPECT_FALSE(npc->enable_to_eat);
  EXPECT_EQ(npc->interractale_type(), InterractableType::Enemy);
  EXPECT_TRUE(npc->IsRoutineRunning("cr_StateTimer"));
  EXPECT_TRUE(npc->IsRoutineRunning("cr_CheckRange"));
  ASSERT_NE(npc->anim_ref.Get(), nullptr);
  ASSERT_EQ(npc->anim_ref->_methods.size(), 1u);
  EXPECT_EQ(npc->anim_ref->_methods[0], "Attack");
  EXPECT_FALSE(npc->rb()->is_kinematic);
}

TEST_F(NPCBehaviourTest, APlainFoodItemRunsNoRoutines) {
  NPCBehaviour* npc = Wolf();
  // Spawning has already started the routines. They must be stopped here, or the checks below
  // would find the old ones still running.
  npc->StopAllRoutines();
  npc->obj_interractable_type = InterractableType::Food;
  npc->Init();
  EXPECT_EQ(npc->hp, npc->max_hp);
  EXPECT_FALSE(npc->IsRoutineRunning("cr_StateTimer"));
  EXPECT_FALSE(npc->IsRoutineRunning("cr_CheckRange"));
}

TEST_F(NPCBehaviourTest, WithoutMobilityItNeverWalks) {
  NPCBehaviour* npc = Wolf();
  npc->mobility = 0;
  // Equal limits take the chance out of the timer. The loop covers 20 * 0.25 = 5 seconds, about
  // ten choices of a new state, and with mobility 0 each must be Idle.
  npc->min_state_time = npc->max_state_time = 0.5f;
  npc->agressive = false;
  npc->Init();
  for (int i = 0; i < 20; ++i) {
    tw->Advance(0.25);
    EXPECT_EQ(npc->state, States::Idle);
    EXPECT_TRUE(npc->Idle());
  }
  // The timer still runs, so the animal stayed idle by repeated choice and not because its routine
  // had ended.
  EXPECT_TRUE(npc->IsRoutineRunning("cr_StateTimer"));
}

TEST_F(NPCBehaviourTest, WithFullMobilityItWalksAlongANewHeadingEveryTimer) {
  NPCBehaviour* npc = Wolf();
  npc->mobility = 1;
  npc->min_state_time = npc->max_state_time = 1.0f;
  npc->agressive = false;
  npc->Init();
  // Just past the first one-second timer. The two later advances bring the total to 2.2 seconds,
  // just past the second, when a new heading is due.
  tw->Advance(1.1);
  ASSERT_EQ(npc->state, States::Walk);
  EXPECT_FALSE(npc->Idle());
  EXPECT_FLOAT_EQ(npc->speed, npc->walk_speed);
  const wk::Vec3 first = npc->direction;
  EXPECT_FLOAT_EQ(first.y, 0);
  const wk::Vec3 p0 = npc->position();
  tw->Advance(0.5);
  // Only 30 percent of the full walking distance is asked for, which leaves room for the turn to
  // the new heading.
  EXPECT_GT(glm::length(npc->position() - p0), 0.5f * npc->walk_speed * 0.3f);
  tw->Advance(0.6);
  EXPECT_EQ(npc->state, States::Walk);
  EXPECT_NE(npc->direction, first);
}

TEST_F(NPCBehaviourTest, ProvokedItChargesThenStandsAndTurnsWithinAttackRange) {
  NPCBehaviour* npc = Wolf({0, 0, 0});
  MovePlayer({0, 0, 12});
  npc->agressive = true;
  npc->distanceAgressive = 400;
  tw->Advance(0.1);
  ASSERT_EQ(npc->state, States::Agressive);
  EXPECT_TRUE(npc->Agrro());
  const float z0 = npc->position().z;
  tw->Advance(0.5);
  // Out of range: at dash speed toward the player (minus the turn it first makes).
  EXPECT_NEAR(npc->position().z - z0, npc->dash_speed * 0.5f, 0.5f);
  tw->Advance(2.0);
  const float d = npc->DistanceToPlayer();
  // The limit allows 0.7 seconds of dash on top of the attack range, so the wolf need not stop
  // exactly at its edge.
  EXPECT_LT(d, npc->attack_range + npc->dash_speed * 0.7f);
  // Now in range: it stands and keeps facing the player as the player walks round it.
  MovePlayer(npc->position() + wk::Vec3(1.0f, 0, 0.2f));
  // Time to notice the new position and settle before the place is recorded. Only movement after
  // that counts against the 0.05 limit.
  tw->Advance(1.3);
  const wk::Vec3 at = npc->position();
  tw->Advance(1.0);
  EXPECT_LT(glm::length(npc->position() - at), 0.05f);
  const wk::Vec3 to = player->head->transform().position() - npc->position();
  // The head is higher than the wolf's position, so the height is dropped and only the horizontal
  // angle is compared.
  EXPECT_LT(wk::Angle(npc->transform().forward(), wk::Vec3(to.x, 0, to.z)), 10.0f);
}

TEST_F(NPCBehaviourTest, FarBeyondCalmDownItReturnsToIdleAndIsNoLongerHostile) {
  NPCBehaviour* npc = Wolf();
  npc->distanceAgressive = 0;  // only damage provokes it
  npc->Init();
  npc->TakeDamage(1);
  ASSERT_EQ(npc->state, States::Agressive);
  // Twenty units beyond the calming distance; the advance that follows gives the periodic range
  // check time to see it.
  MovePlayer({0, 0, npc->calm_down_distance + 20});
  tw->Advance(0.7);
  EXPECT_EQ(npc->state, States::Idle);
  EXPECT_FALSE(npc->agressive);
  EXPECT_FALSE(npc->Agrro());
  MovePlayer({0, 0, 3});
  tw->Advance(2.0);
  EXPECT_EQ(npc->state, States::Idle) << "it attacks again only after new damage";
}

TEST_F(NPCBehaviourTest, TheAttackAnimationStrikesThePlayerOncePerCooldown) {
  NPCBehaviour* npc = Wolf({0, 0, 0});
  MovePlayer({0, 0, 1.5f});
  npc->damage = 10;
  npc->attack_cd = 1.0f;
  // Zero damage makes the wolf hostile without costing it health.
  npc->TakeDamage(0);
  const int full = Health();
  int strikes = 0;
  player->OnAttackEnemy.Subscribe(subs, [&](NPCBehaviour* s) { strikes += s == npc; });
  tw->Advance(3.0);
  // One strike on arrival, then one per cooldown and attack clip (about 1.9 s apart).
  EXPECT_GE(strikes, 1);
  EXPECT_LE(strikes, 3);
  EXPECT_LT(Health(), full);
  // This is a lower bound on health: a strike may take less than the full damage, but never more.
  EXPECT_GE(Health(), full - strikes * npc->damage);
}

TEST_F(NPCBehaviourTest, ACorpseThatIsNotEatableStaysAnEnemy) {
  NPCBehaviour* npc = Wolf();
  npc->eatable_corpse = false;
  npc->TakeDamage(1000);
  EXPECT_TRUE(npc->Dead());
  EXPECT_EQ(npc->interractale_type(), InterractableType::Enemy);
  EXPECT_FALSE(npc->enable_to_eat);
}

// The routines and the body are checked with no frame in between, because TakeDamage must settle
// them itself. The animator needs frames to reach its Death state.
TEST_F(NPCBehaviourTest, AtDeathRoutinesStopTheBodyFreezesAndTheDeathStatePlays) {
  NPCBehaviour* npc = Wolf();
  tw->Frames(2);
  npc->TakeDamage(1000);
  EXPECT_FALSE(npc->IsRoutineRunning("cr_StateTimer"));
  EXPECT_FALSE(npc->IsRoutineRunning("cr_CheckRange"));
  EXPECT_TRUE(npc->rb()->is_kinematic);
  tw->Frames(2);
  EXPECT_TRUE(npc->anim->IsInState("Death"));
  EXPECT_FLOAT_EQ(npc->indicator->value(), 0);
  const wk::Vec3 at = npc->position();
  tw->Advance(1.0);
  EXPECT_LT(glm::length(npc->position() - at), 1e-4f);
}

TEST_F(NPCBehaviourTest, APooledAnimalComesBackFreshButKeepsGrabAndDeathFlags) {
  NPCBehaviour* npc = Wolf();
  npc->isGrap = true;
  npc->TakeDamage(1000);
  tw->Frames(2);
  ASSERT_TRUE(npc->anim->IsInState("Death"));
  // Returned straight to the pool, under the key it was spawned with, so that the next spawn finds
  // it.
  MonoPull::Instance()->Return(&npc->entity(), "Wolf");
  std::erase(bot->objects_spawned, bot->objects_spawned.back());

  NPCBehaviour* again = Wolf();
  ASSERT_EQ(again, npc) << "the pool hands out the same entity";
  EXPECT_EQ(again->hp, again->max_hp);
  EXPECT_EQ(again->state, States::Idle);
  EXPECT_FALSE(again->rb()->is_kinematic);
  EXPECT_TRUE(again->isGrap);
  // A reused animal has full health and still carries isDead from its former life, so the flag
  // alone does not tell whether it lives. The first hit it survives clears it.
  EXPECT_TRUE(again->isDead);
  EXPECT_FALSE(again->enable_to_eat);
  tw->Frames(2);
  EXPECT_FALSE(again->anim->IsInState("Death"));
  again->TakeDamage(1);
  EXPECT_FALSE(again->isDead);
}

TEST_F(NPCBehaviourTest, SetAnimFindsTheLinksInTheAnimalsOwnTree) {
  NPCBehaviour* npc = Wolf();
  // The links are emptied first, so whatever is found afterwards can only come from SetAnim. The
  // head and the health bar are expected under the names Head and HealthBar.
  npc->anim = nullptr;
  npc->anim_ref = nullptr;
  npc->indicator = nullptr;
  npc->head = nullptr;
  npc->SetAnim();
  EXPECT_EQ(npc->anim.Get(), npc->GetComponent<wk::Animator>());
  EXPECT_EQ(npc->anim_ref.Get(), npc->GetComponent<AnimationEventRef>());
  ASSERT_TRUE(npc->head);
  EXPECT_EQ(npc->head->name(), "Head");
  ASSERT_NE(npc->indicator.Get(), nullptr);
  EXPECT_EQ(npc->indicator->entity().name(), "HealthBar");
}

TEST_F(NPCBehaviourTest, TheHealthBarFadesInWithItsOwnColours) {
  NPCBehaviour* npc = Wolf();
  wk::Shape* fill = npc->indicator->sr_fill.Get();
  ASSERT_NE(fill, nullptr);
  const wk::Color red = fill->color;
  tw->Advance(1.0);
  EXPECT_EQ(fill->color, red) << "the fill keeps its colour after fading in";
  npc->TakeDamage(npc->max_hp / 2);
  // The tolerance covers the integer division: with a max_hp of 75 a hit of 37 leaves 38, or about
  // 0.507.
  EXPECT_NEAR(npc->indicator->value(), 0.5f, 0.02f);
}

TEST(AnimationEventRefTest, RelaysByNumberAndASecondInitReplacesTheFirst) {
  TestWorld tw;
  tw.Load(R"({"entities": [{"name": "A", "components": [{"type": "AnimationEventRef"}]}]})");
  auto* r = tw.Find("A")->GetComponent<AnimationEventRef>();
  int first = 0, second = 0;
  r->Method1();  // nothing registered yet
  r->Init({{"Attack", [&] { ++first; }}});
  r->Method1();
  // Only one handler is registered, and it belongs to Method1. Numbers without a handler must do
  // nothing.
  r->Method2();
  r->Method6();
  EXPECT_EQ(first, 1);
  r->Init({{"AE_Attack", [&] { ++second; }}});
  r->Method1();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  ASSERT_EQ(r->_methods.size(), 1u);
  EXPECT_EQ(r->_methods[0], "AE_Attack");
  // By name, as the animation events and the attack state's hook call it.
  EXPECT_EQ(tw.Find("A")->SendMessage("Method1"), 1);
  // Two calls have reached the second handler, one made directly and one by name, while the first
  // handler stayed at 1.
  EXPECT_EQ(second, 2);
}

}  // namespace
