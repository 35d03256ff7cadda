#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animals/NPCBehaviour.h"
#include "core/IAlly.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "player/Food.h"
#include "player/InterractableSercher.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace {

// A tamable animal as the player sees one: an interactable of kind Ally.
class TestAlly : public wk::Component, public IInterractable, public IAlly {
 public:
  bool ally = false;
  bool child_flag = false;
  wk::TemplateRef offspring_template;
  int tamed = 0;

  static void Describe(wk::TypeBuilder<TestAlly>& t) {
    t.Field("ally", &TestAlly::ally)
        .Field("child_flag", &TestAlly::child_flag)
        .Field("offspring_template", &TestAlly::offspring_template);
  }
  InterractableType interractale_type() const override { return InterractableType::Ally; }
  wk::Component* GetMB() override { return this; }
  bool IsTamed() const override { return ally; }
  bool ChildFlag() const override { return child_flag; }
  void SetChildFlag(bool v) override { child_flag = v; }
  void AddToHerd() override {
    ally = true;
    ++tamed;
  }
  const wk::TemplateRef& OffspringTemplate() const override { return offspring_template; }
  wk::Component* AllyComponent() override { return this; }
};

// The player with its searcher and the carry point at its snout, the HUD the actions touch (attack
// button with its cooldown fill, ally, sleep button and image, popup, stick), the main controller,
// two zebras, a third one set down but never started (as a spawn zone leaves its animals) and a
// berry out of reach (tests bring them in by hand), a den and a tamable animal far to the east.
constexpr const char* kScene = R"({"entities":[
  {"name":"Ground","layer":12,"position":[0,-0.5,0],
   "components":[{"type":"BoxCollider","size":[400,1,400]}]},
  {"name":"Player","tag":"Player","layer":8,
   "components":[{"type":"Rigidbody","is_kinematic":true},
     {"type":"CapsuleCollider","center":[0,0.5,0],"radius":0.4,"height":1},
     {"type":"Animator","controller":"animation/player"},
     {"type":"PlayerController","inter_serch":"Player/Searcher","GrapTarget":"Player/GrapTarget",
      "anim":"Player","attack_button":"Hud/Attack","btn_ally_image":"Hud/Ally",
      "ally_spr":"ui/ally","baby_spr":"ui/baby","ally_info_popup_delay":15}],
   "children":[
     {"name":"GrapTarget","position":[0,1.2,1.5]},
     {"name":"Searcher","layer":11,"components":[{"type":"SphereCollider","is_trigger":true,
       "radius":3},{"type":"InterractableSercher"}]}]},
  {"name":"Hud","children":[
    {"name":"Attack","components":[{"type":"Image"},{"type":"Button"},
      {"type":"CD_Button","button":"Hud/Attack","fill":"Hud/Attack/Fill"}],
     "children":[{"name":"Fill","components":[{"type":"Image","enabled":false}]}]},
    {"name":"Ally","active":false,"components":[{"type":"Image"},{"type":"Button"}]},
    {"name":"Sleep","active":false,"components":[{"type":"Image"},{"type":"Button"}]},
    {"name":"SleepImage","active":false,"components":[{"type":"Image"}]},
    {"name":"Stick","components":[{"type":"Image"},{"type":"Joystick"}]},
    {"name":"Popup","components":[{"type":"PopupInfo","label":"Hud/Popup/Label"}],
     "children":[{"name":"Label","components":[{"type":"Text"}]}]}]},
  {"name":"Main","components":[{"type":"MainConroller","player":"Player","popup":"Hud/Popup",
     "sleepButton":"Hud/Sleep","sleepImage":"Hud/SleepImage"}]},
  {"name":"Z1","template":"animals/Zebra","position":[40,0,0]},
  {"name":"Z2","template":"animals/Zebra","position":[-40,0,0]},
  {"name":"Z3","template":"animals/Zebra","position":[0,0,40]},
  {"name":"Berry","position":[0,0,60],"components":[{"type":"Food","type_of_food":2,
     "values":[{"type":1,"value":15}]}]},
  {"name":"Den","layer":11,"position":[0,1,-80],"components":[{"type":"BoxCollider",
     "is_trigger":true,"size":[8,4,8]},{"type":"Sleep"}]},
  {"name":"Herd","position":[150,0,0],"children":[
    {"name":"Tamable","layer":10,"components":[{"type":"Rigidbody","is_kinematic":true},
      {"type":"SphereCollider","radius":0.5},{"type":"TestAlly"}]}]}
]})";

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::TypeRegistry::Get().Add<TestAlly>("TestAlly");
    wildkin_testing::ResetStaticData();
    for (StatType s : kAllStats) StaticData::StatLevels[s] = 1;
    StaticData::PlayerLevel = 1;
    StaticData::MissionLevel = 1;
    wk::Input::Reset();
    tw.Load(kScene, "game");
    player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->Stats(), nullptr) << "the main controller initialises the player";
    searcher = tw.Find("Player/Searcher")->GetComponent<InterractableSercher>();
    for (const char* z : {"Z1", "Z2"}) Npc(z)->Init();
    tw.Frames(1);
  }
  void TearDown() override {
    wk::Input::Reset();
    wk::Time::SetScale(1);
    wildkin_testing::ResetStaticData();
  }
  NPCBehaviour* Npc(const char* name) { return tw.Find(name)->GetComponent<NPCBehaviour>(); }
  void Enter(const char* name) { searcher->Enter(*tw.Find(name)); }
  int Energy() { return player->Stats()->GetCurrentValue(StatType::energy); }
  void SetEnergy(int v) { player->Stats()->SetCurrentValue(StatType::energy, v); }
  bool Shown(const char* path) { return tw.Find(path)->active_self(); }
  std::string Popup() { return tw.Find("Hud/Popup/Label")->GetComponent<wk::Text>()->text; }
  void ClearPopup() { tw.Find("Hud/Popup/Label")->GetComponent<wk::Text>()->SetText(""); }
  wk::Button* AttackButton() { return tw.Find("Hud/Attack")->GetComponent<wk::Button>(); }
  TestAlly* Tamable() { return tw.Find("Herd/Tamable")->GetComponent<TestAlly>(); }
  // Brings the tamable animal into the searcher's range, where it stays.
  void MeetTamable() {
    tw.Find("Herd/Tamable")->transform().set_position(player->position() + wk::Vec3(1.5f, 0.5f, 0));
    tw.Frames(2);
  }

  TestWorld tw;
  PlayerController* player = nullptr;
  InterractableSercher* searcher = nullptr;
  wk::Connections subs;
};

TEST_F(ActionsTest, AttackNeedsFiveEnergyAndHitsTheLastEntered) {
  Enter("Z1");
  Enter("Z2");
  std::vector<NPCBehaviour*> hit;
  player->OnAttackEnemy.Subscribe(subs, [&](NPCBehaviour* n) { hit.push_back(n); });

  SetEnergy(4);
  player->Attack();
  tw.Frames(2);
  EXPECT_EQ(Energy(), 4);
  EXPECT_NE(player->anim->CurrentStateName(0), "Attack1") << "not even the animation";
  EXPECT_TRUE(hit.empty());

  SetEnergy(5);
  player->Attack();
  tw.Frames(6);  // past the blend into the attack
  EXPECT_EQ(Energy(), 0);
  EXPECT_EQ(player->anim->CurrentStateName(0), "Attack1");
  // 3 x damage level 1 + 17 = 20, to the zebra that entered last.
  EXPECT_EQ(Npc("Z2")->HP(), 40);
  EXPECT_EQ(Npc("Z1")->HP(), 60);
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0], Npc("Z2"));
}

TEST_F(ActionsTest, AttackWithNobodyInRangeSpendsEnergyOnly) {
  int raised = 0;
  player->OnAttackEnemy.Subscribe(subs, [&](NPCBehaviour*) { ++raised; });
  Enter("Berry");  // food is no target
  SetEnergy(30);
  player->Attack();
  tw.Frames(6);
  EXPECT_EQ(Energy(), 25);
  EXPECT_EQ(player->anim->CurrentStateName(0), "Attack1");
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(Npc("Z1")->HP(), 60);
}

TEST_F(ActionsTest, GrabCarriesTheLastEnteredAndBlocksTheAttack) {
  Enter("Z1");
  Enter("Z2");
  std::vector<std::string> order;
  player->OnGrap.Subscribe(subs, [&](NPCBehaviour* n) {
    order.push_back("grap " + n->entity().name() + (n->isGrap ? " seen" : " fresh"));
  });
  player->OnTimeGrap.Subscribe(
      subs, [&](NPCBehaviour* n) { order.push_back("time " + n->entity().name()); });
  NPCBehaviour* z = Npc("Z2");
  NPCBehaviour* other = Npc("Z1");
  player->Grap();
  EXPECT_TRUE(player->grabing);
  EXPECT_EQ(player->GrabbedAnimal(), static_cast<IAnimal*>(z));
  EXPECT_EQ(order, (std::vector<std::string>{"grap Z2 fresh", "time Z2"}));
  EXPECT_TRUE(z->isGrap);
  EXPECT_EQ(z->entity().parent(), tw.Find("Player/GrapTarget"));
  EXPECT_LT(glm::distance(z->position(), tw.Find("Player/GrapTarget")->transform().position()),
            1e-4f);
  EXPECT_TRUE(z->rb()->is_kinematic);
  EXPECT_FALSE(z->rb()->use_gravity);
  EXPECT_FALSE(z->GetComponent<wk::CapsuleCollider>()->enabled());
  EXPECT_FALSE(z->enabled());
  EXPECT_FALSE(z->indicator->entity().active_self());
  EXPECT_FALSE(AttackButton()->interactable);
  EXPECT_TRUE(tw.Find("Hud/Attack/Fill")->GetComponent<wk::Image>()->enabled());
  // The attack button is the block: the shortcut finds it not interactable.
  EXPECT_FALSE(AttackButton()->IsInteractable());

  // Carried along: thirty units forward, the zebra comes too.
  const wk::Vec3 before = z->position();
  player->transform().set_position(player->position() + wk::Vec3(0, 0, 30));
  tw.Frames(3);
  EXPECT_NEAR(z->position().z - before.z, 30, 1e-3);
  EXPECT_EQ(other->entity().parent(), nullptr);
}

TEST_F(ActionsTest, DropRestoresTheAnimalAndForgetsWhatIsInRange) {
  Enter("Berry");
  Enter("Z1");
  NPCBehaviour* z = Npc("Z1");
  std::vector<NPCBehaviour*> dropped;
  player->OnDrop.Subscribe(subs, [&](NPCBehaviour* n) { dropped.push_back(n); });
  player->Grap();
  ASSERT_TRUE(player->grabing);
  z->Stay = true;
  player->transform().set_position({3, 0, 7});
  tw.Frames(1);
  player->Grap();  // the button toggles: a second press drops

  EXPECT_FALSE(player->grabing);
  EXPECT_EQ(player->GrabbedAnimal(), nullptr);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], z);
  EXPECT_EQ(z->entity().parent(), nullptr);
  EXPECT_LT(glm::distance(z->position(), wk::Vec3(3, 0, 7)), 1e-4f);
  EXPECT_FALSE(z->rb()->is_kinematic);
  EXPECT_TRUE(z->rb()->use_gravity);
  EXPECT_TRUE(z->GetComponent<wk::CapsuleCollider>()->enabled());
  EXPECT_TRUE(z->enabled());
  EXPECT_TRUE(z->anim->enabled());
  EXPECT_TRUE(z->indicator->entity().active_self());
  EXPECT_FALSE(z->Stay);
  EXPECT_TRUE(AttackButton()->interactable);
  EXPECT_FALSE(tw.Find("Hud/Attack/Fill")->GetComponent<wk::Image>()->enabled());

  // The berry was in range before the drop; it counts again only after leaving and coming back.
  EXPECT_TRUE(player->linked_ojects.empty());
  player->Stats()->SetCurrentValue(StatType::hunger, 10);
  player->Eat();
  EXPECT_EQ(player->Stats()->GetCurrentValue(StatType::hunger), 10);
  searcher->Exit(*tw.Find("Berry"));
  Enter("Berry");
  player->Eat();
  EXPECT_EQ(player->Stats()->GetCurrentValue(StatType::hunger), 25);
}

TEST_F(ActionsTest, DeadLastEnteredEnemyIsNotGrabbed) {
  NPCBehaviour* corpse = Npc("Z2");
  corpse->eatable_corpse = false;  // a carcass that may not be eaten stays of kind Enemy
  corpse->TakeDamage(1000);
  ASSERT_EQ(corpse->interractale_type(), InterractableType::Enemy);
  Enter("Z1");
  Enter("Z2");
  int grabs = 0;
  player->OnGrap.Subscribe(subs, [&](NPCBehaviour*) { ++grabs; });
  player->Grap();
  EXPECT_FALSE(player->grabing);
  EXPECT_EQ(grabs, 0);
  EXPECT_EQ(tw.Find("Z1")->parent(), nullptr);

  // Back from the pool the same animal lives again, its isDead left from the former life.
  corpse->Init();
  ASSERT_TRUE(corpse->isDead);
  player->Grap();
  EXPECT_TRUE(player->grabing);
  EXPECT_EQ(grabs, 1);
}

// Bodies that still report Enemy when they come into reach after a living animal: a kill whose
// carcass may not be eaten, and an animal set down in the world but never started (health 0).
struct BodyCase {
  const char* name;
  const char* entity;
  bool killed;
};

class BodyInReachTest : public ActionsTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyInReachTest, TheBiteGoesToTheLivingAnimalAndPassesOverTheBody) {
  const BodyCase& c = GetParam();
  NPCBehaviour* body = Npc(c.entity);
  if (c.killed) {
    body->eatable_corpse = false;
    body->TakeDamage(1000);
  }
  ASSERT_EQ(body->HP(), 0);
  ASSERT_EQ(body->interractale_type(), InterractableType::Enemy);
  std::vector<NPCBehaviour*> hit;
  player->OnAttackEnemy.Subscribe(subs, [&](NPCBehaviour* n) { hit.push_back(n); });
  Enter("Z1");
  Enter(c.entity);  // the body came into reach last
  SetEnergy(30);
  player->Attack();
  EXPECT_EQ(Npc("Z1")->HP(), 40) << "3 x damage level 1 + 17 = 20 to the living zebra";
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0], Npc("Z1"));

  // The body alone in reach: the bite is spent on nothing, as with nobody in range.
  searcher->Exit(*tw.Find("Z1"));
  player->Attack();
  tw.Frames(6);
  EXPECT_EQ(Energy(), 20);
  EXPECT_EQ(player->anim->CurrentStateName(0), "Attack1");
  EXPECT_EQ(hit.size(), 1u);
  EXPECT_EQ(Npc("Z1")->HP(), 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyInReachTest,
                         ::testing::Values(BodyCase{"KilledNotToBeEaten", "Z2", true},
                                           BodyCase{"NeverStarted", "Z3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, PoseFreezesHalfASecondAfterTheGrab) {
  Enter("Z1");
  NPCBehaviour* z = Npc("Z1");
  player->Grap();
  tw.Advance(0.4);
  EXPECT_TRUE(z->anim->enabled());
  tw.Advance(0.2);
  EXPECT_FALSE(z->anim->enabled());
  player->Grap();
  EXPECT_TRUE(z->anim->enabled());

  // A drop before the half second ends the freeze: the dropped animal keeps moving its legs.
  Enter("Z1");
  player->Grap();
  ASSERT_TRUE(player->grabing);
  tw.Advance(0.2);
  player->Grap();
  tw.Advance(0.6);
  EXPECT_TRUE(z->anim->enabled());
}

TEST_F(ActionsTest, OnlyTheFirstGrabOfAnAnimalPays) {
  Enter("Z1");
  player->Grap();
  EXPECT_EQ(StaticData::GoldCurrent, 6);  // the zebra's reward
  EXPECT_EQ(StaticData::ExpCurrent, 12);  // twice it in experience
  player->Grap();
  Enter("Z1");
  player->Grap();
  EXPECT_TRUE(player->grabing);
  EXPECT_EQ(StaticData::GoldCurrent, 6);
  EXPECT_EQ(StaticData::ExpCurrent, 12);
}

TEST_F(ActionsTest, SleepInADenRefillsEnergyAndHidesTheButton) {
  int slept = 0;
  player->OnSlept.Subscribe(subs, [&] { ++slept; });
  EXPECT_FALSE(Shown("Hud/Sleep"));
  player->transform().set_position({0, 0, -80});
  tw.Frames(2);
  EXPECT_TRUE(Shown("Hud/Sleep"));

  SetEnergy(3);
  player->Sleep();
  tw.Frames(1);
  EXPECT_TRUE(Shown("Hud/SleepImage"));
  EXPECT_FALSE(wk::Joystick::Active()->visible);
  tw.Advance(4.8);
  EXPECT_LT(Energy(), 200);
  EXPECT_EQ(slept, 0);
  tw.Advance(0.3);
  EXPECT_EQ(Energy(), 200);
  EXPECT_EQ(slept, 1);
  EXPECT_FALSE(Shown("Hud/SleepImage"));
  EXPECT_FALSE(Shown("Hud/Sleep")) << "hidden though the player is still in the den";
  EXPECT_TRUE(wk::Joystick::Active()->visible);

  // Out and back in: the den offers the button again.
  player->transform().set_position({0, 0, -40});
  tw.Frames(2);
  player->transform().set_position({0, 0, -80});
  tw.Frames(2);
  EXPECT_TRUE(Shown("Hud/Sleep"));
  player->transform().set_position({0, 0, -40});
  tw.Frames(2);
  EXPECT_FALSE(Shown("Hud/Sleep"));
}

// What meeting a tamable animal shows, by player level, mission and the animal's state.
struct AllyCase {
  const char* name;
  int level, mission;
  bool tamed, child_flag;
  const char* face;     // the ally button's face, "" when hidden
  const char* message;  // the popup, "" for none
};

class AllyCheckTest : public ActionsTest, public ::testing::WithParamInterface<AllyCase> {};

TEST_P(AllyCheckTest, ShowsTheButtonOrTheLevelToReach) {
  const AllyCase& c = GetParam();
  StaticData::PlayerLevel = c.level;
  StaticData::MissionLevel = c.mission;
  Tamable()->ally = c.tamed;
  Tamable()->child_flag = c.child_flag;
  MeetTamable();
  EXPECT_EQ(Shown("Hud/Ally"), *c.face != 0);
  if (*c.face) {
    EXPECT_EQ(tw.Find("Hud/Ally")->GetComponent<wk::Image>()->sprite.path, c.face);
  }
  EXPECT_EQ(Popup(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllyCheckTest,
    ::testing::Values(AllyCase{"UntamedAtLevel4", 4, 1, false, false, "",
                               "You must be at lest level 5 to get a new ally"},
                      AllyCase{"UntamedAtLevel5", 5, 1, false, false, "ui/ally", ""},
                      AllyCase{"UntamedInMission11", 4, 11, false, false, "",
                               "You must be at lest level 5 to get a new ally"},
                      AllyCase{"TamedAtLevel9", 9, 1, true, false, "",
                               "You must be at lest level 10 to breed"},
                      AllyCase{"TamedAtLevel10", 10, 1, true, false, "ui/baby", ""},
                      AllyCase{"TamedInMission11", 9, 11, true, false, "", ""},
                      AllyCase{"AlreadyAParent", 30, 1, true, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, LevelMessagesShareOneGateOfFifteenSeconds) {
  StaticData::PlayerLevel = 4;
  MeetTamable();
  EXPECT_EQ(Popup(), "You must be at lest level 5 to get a new ally");
  ClearPopup();
  // Staying in range and meeting it again within the gate shows nothing.
  tw.Find("Herd/Tamable")->transform().set_position({150, 0, 0});
  tw.Frames(2);
  MeetTamable();
  tw.Advance(10);
  EXPECT_EQ(Popup(), "");
  // Once the gate opens the check of the staying contact shows it again.
  tw.Advance(5.5);
  EXPECT_EQ(Popup(), "You must be at lest level 5 to get a new ally");
}

TEST_F(ActionsTest, BreedButtonRightAfterTaming) {
  StaticData::PlayerLevel = 10;  // one ally slot and one offspring slot
  MeetTamable();
  ASSERT_TRUE(Shown("Hud/Ally"));
  EXPECT_EQ(tw.Find("Hud/Ally")->GetComponent<wk::Image>()->sprite.path, "ui/ally");
  player->AddAlly();
  EXPECT_EQ(Tamable()->tamed, 1);
  EXPECT_EQ(StaticData::ally_info.AllyCount(), 1);
  EXPECT_FALSE(Shown("Hud/Ally"));
  tw.Frames(2);
  EXPECT_TRUE(Shown("Hud/Ally"));
  EXPECT_EQ(tw.Find("Hud/Ally")->GetComponent<wk::Image>()->sprite.path, "ui/baby");
}

TEST_F(ActionsTest, AddAllyWithoutAnAllyInRangeDoesNothing) {
  StaticData::PlayerLevel = 10;
  Enter("Z1");
  player->AddAlly();
  EXPECT_EQ(StaticData::ally_info.AllyCount(), 0);
  EXPECT_EQ(Tamable()->tamed, 0);
}

// Breeding copies the parent's offspring template; the young comes from a content folder of the
// test's own.
class BreedTest : public ActionsTest {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("wildkin-breed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "templates/test");
    std::ofstream(dir / "templates/test/young.json")
        << R"({"entity":{"name":"Young","scale":[2,2,2],"components":[{"type":"TestAlly"}]}})";
    saved = wk::Paths::Content();
    ActionsTest::SetUp();
  }
  void TearDown() override {
    ActionsTest::TearDown();
    wk::Paths::SetContent(saved);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string saved;
};

TEST_F(BreedTest, TheYoungIsAHalfSizeTamedChildBesideThePlayer) {
  StaticData::PlayerLevel = 10;
  Tamable()->ally = true;
  Tamable()->offspring_template.name = "test/young";
  MeetTamable();
  ASSERT_TRUE(Shown("Hud/Ally"));
  wk::Paths::SetContent(dir.string());
  player->AddAlly();
  wk::Paths::SetContent(saved);

  EXPECT_TRUE(Tamable()->child_flag);
  EXPECT_EQ(StaticData::ally_info.ChildCount(), 1);
  EXPECT_FALSE(Shown("Hud/Ally"));
  wk::Entity* child = tw.Find("Herd/Child");
  ASSERT_NE(child, nullptr) << "the young takes its parent's parent";
  auto* young = child->GetComponent<TestAlly>();
  EXPECT_TRUE(young->ally);
  EXPECT_TRUE(young->child_flag);
  EXPECT_FLOAT_EQ(child->transform().local_scale().x, 1.0f);
  EXPECT_LT(glm::distance(child->transform().position(), player->position() + wk::Vec3(5, 0, 0)),
            1e-4f);
  // Parent and young both have their flag: the breed button stays away.
  tw.Frames(2);
  EXPECT_FALSE(Shown("Hud/Ally"));
}

TEST_F(ActionsTest, MakeBabyWithoutATemplateFailsCleanly) {
  EXPECT_EQ(player->MakeBaby(*Tamable()), nullptr);
  EXPECT_TRUE(tw.log().Contains("offspring_template"));
}

TEST_F(ActionsTest, EveryMealIsReported) {
  std::vector<Food*> meals;
  player->OnEat.Subscribe(subs, [&](Food* f) { meals.push_back(f); });
  Food* berry = tw.Find("Berry")->GetComponent<Food>();
  Enter("Berry");
  player->Eat();
  ASSERT_EQ(meals.size(), 1u);
  EXPECT_EQ(meals[0], berry);
  player->Eat();  // nothing left in range
  EXPECT_EQ(meals.size(), 1u);
}

}  // namespace

namespace {

// Water in reach never runs out and comes into reach before anything killed beside it.
TEST_F(ActionsTest, AKillBesideThePondIsEatenFirstAndThenThePondIsDrunk) {
  auto* pond = tw.Create("Pond")->AddComponent<Food>();
  pond->type_of_food = FoodType::WaterEndless;
  pond->values = {{StatType::energy, 40}};
  std::vector<Food*> meals;
  player->OnEat.Subscribe(subs, [&](Food* f) { meals.push_back(f); });
  Enter("Pond");
  Enter("Z1");
  NPCBehaviour* zebra = Npc("Z1");
  zebra->TakeDamage(100000);
  ASSERT_EQ(zebra->interractale_type(), InterractableType::Food);
  SetEnergy(0);
  player->Stats()->SetCurrentValue(StatType::hunger, 0);

  player->Eat();
  ASSERT_EQ(meals.size(), 1u);
  EXPECT_EQ(meals[0], zebra);
  EXPECT_GT(player->Stats()->GetCurrentValue(StatType::hunger), 0);
  EXPECT_EQ(Energy(), 0);

  player->Eat();
  ASSERT_EQ(meals.size(), 2u);
  EXPECT_EQ(meals[1], pond);
  EXPECT_EQ(Energy(), 40);
}

}  // namespace
