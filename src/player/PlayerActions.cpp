// The player's actions: attack, grab and carry, sleep, tame and breed, and the ally check that
// offers the tame and breed button. Each picks its target from linked_ojects.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "hud/PopupInfo.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"

namespace {

// The animal behind an interactable, or null (food, allies).
IAnimal* AnimalOf(IInterractable* x) {
  wk::Component* c = x ? x->GetMB() : nullptr;
  return c ? dynamic_cast<IAnimal*>(c) : nullptr;
}

// The first ally component of the entity behind an interactable, or null.
IAlly* AllyOf(IInterractable* x) {
  wk::Component* c = x ? x->GetMB() : nullptr;
  if (!c) return nullptr;
  if (IAlly* a = AsAlly(c)) return a;
  for (const auto& other : c->entity().components())
    if (!other->destroyed())
      if (IAlly* a = AsAlly(other.get())) return a;
  return nullptr;
}

// Both level messages quote a level in decimal for {0}. `out` keeps its buffer between calls, so
// the hint that comes back every few seconds allocates nothing once written.
const std::string& LevelMessage(std::string& out, std::string_view text, int level) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", level);
  const size_t at = text.find("{0}");
  out.clear();
  if (at == std::string_view::npos) {
    out.append(text);
    return out;
  }
  out.append(text.substr(0, at));
  out.append(digits, size_t(n > 0 ? n : 0));
  out.append(text.substr(at + 3));
  return out;
}

constexpr std::string_view kAllyMessage = "You must be at lest level {0} to get a new ally";
constexpr std::string_view kBreedMessage = "You must be at lest level {0} to breed";
constexpr int kNoBreedMessageMission = 11;
constexpr float kSleepSeconds = 5;
constexpr float kFreezeAfterGrab = 0.5f;
constexpr float kOffspringSide = 5;

void ShowPopup(const std::string& text) {
  MainConroller* main = MainConroller::Instance();
  if (PopupInfo* p = main ? main->popup.Get() : nullptr) p->ShowText(text);
}

// The body, colliders, animations, health bar and behaviour of an animal, off while carried.
void SetCarried(IAnimal& animal, bool carried) {
  if (wk::Rigidbody* b = animal.Body()) {
    b->set_use_gravity(!carried);
    b->set_is_kinematic(carried);
  }
  wk::Component* c = animal.AnimalComponent();
  if (c) {
    if (auto* box = c->GetComponent<wk::BoxCollider>()) box->set_enabled(!carried);
    if (auto* capsule = c->GetComponent<wk::CapsuleCollider>()) capsule->set_enabled(!carried);
  }
  // The pose freezes half a second after the grab (cr_OnTime); only the drop switches it on.
  if (!carried)
    if (wk::Animator* a = animal.Animations()) a->set_enabled(true);
  if (wk::Entity* bar = animal.HealthBar()) bar->SetActive(!carried);
  if (c) c->set_enabled(!carried);
}

}  // namespace

IAnimal* PlayerController::GrabbedAnimal() const {
  wk::Component* c = GrabEnemy.Get();
  return c ? dynamic_cast<IAnimal*>(c) : nullptr;
}

IAnimal* PlayerController::LastEnemy(bool with_health) {
  for (auto it = linked_ojects.rbegin(); it != linked_ojects.rend(); ++it) {
    IInterractable* x = it->Get();
    if (!x || x->interractale_type() != InterractableType::Enemy) continue;
    if (IAnimal* a = AnimalOf(x); a && (!with_health || a->HasHealth())) return a;
  }
  return nullptr;
}

void PlayerController::Attack() {
  if (!stats || stats->GetCurrentValue(StatType::energy) < 5) return;
  stats->AddValue(StatType::energy, -5);
  // The bite is for a living animal. A body in reach that still reports Enemy (a kill whose
  // carcass may not be eaten, an animal set down but never started) takes no damage, and taking
  // the bite would leave the animal that fights the player unhurt.
  IAnimal* target = LastEnemy(/*with_health=*/true);
  if (wk::Animator* a = anim.Get()) a->SetTrigger("Attack");
  PlaySound(attack_snd);
  if (!target) return;
  const int dmg = StaticData::GetStatValue(StatType::damage);
  wk::Log::Info(std::to_string(dmg));
  target->TakeDamage(dmg);
  OnAttackEnemy.Raise(target->Behaviour());
}

void PlayerController::BlockAttack(bool block) {
  CD_Button* cd = attack_button.Get();
  if (!cd) return;
  if (wk::Button* b = cd->button.Get()) b->set_interactable(!block);
  if (wk::Image* f = cd->fill.Get()) f->set_enabled(block);
}

void PlayerController::Grap() {
  if (grabing) {
    Exempt();
    return;
  }
  PruneLinked();
  IAnimal* animal = LastEnemy();
  if (!animal || animal->IsDead()) return;
  wk::Component* c = animal->AnimalComponent();
  if (!c) return;
  GrabEnemy = c;
  grabing = true;
  animal->TakeGrap();
  SetCarried(*animal, true);
  BlockAttack(true);
  if (wk::Animator* a = animal->Animations()) a->SetTrigger("Idle");
  if (wk::Entity* target = GrapTarget.Get()) {
    c->transform().set_position(target->transform().position());
    // Held crosswise in the jaws, the way the carry point is turned.
    c->transform().set_rotation(target->transform().rotation());
    c->entity().SetParent(target, /*keep_world=*/true);
  }
  // By name so a drop before it runs can end it: a dropped animal walks on with its pose alive.
  StartRoutine("cr_OnTime", cr_OnTime(animal));
  wk::Log::Info("Взял: " + c->entity().name());
  NPCBehaviour* npc = animal->Behaviour();
  OnGrap.Raise(npc);
  OnTimeGrap.Raise(npc);
  // After OnGrap: the main controller pays a grab only while this is still clear.
  if (IAnimal* still = GrabbedAnimal()) still->SetIsGrap(true);
}

wk::Routine PlayerController::cr_OnTime(IAnimal* enemy) {
  wk::Ref<wk::Component> keep = enemy ? enemy->AnimalComponent() : nullptr;
  co_await wk::WaitSeconds(kFreezeAfterGrab);
  if (auto* a = dynamic_cast<IAnimal*>(keep.Get()))
    if (wk::Animator* an = a->Animations()) an->set_enabled(false);
}

void PlayerController::Exempt() {
  IAnimal* animal = GrabbedAnimal();
  if (!animal) {
    // The carried animal is gone (its scene part destroyed): nothing is carried any more.
    if (grabing) {
      grabing = false;
      BlockAttack(false);
    }
    GrabEnemy = nullptr;
    return;
  }
  StopRoutine("cr_OnTime");
  SetCarried(*animal, false);
  wk::Component* c = animal->AnimalComponent();
  c->entity().SetParent(static_cast<wk::Entity*>(nullptr), /*keep_world=*/true);
  c->transform().set_position(position());
  last_dropped_ = c;
  animal->SetStay(false);
  animal->TakeAbsolve();
  grabing = false;
  BlockAttack(false);
  OnDrop.Raise(animal->Behaviour());
  GrabEnemy = nullptr;
  // What is still in range is forgotten until it leaves and comes back.
  linked_ojects.clear();
}

void PlayerController::ShowSleepButton(bool show) {
  MainConroller* main = MainConroller::Instance();
  if (wk::Button* b = main ? main->sleepButton.Get() : nullptr) b->entity().SetActive(show);
}

void PlayerController::Sleep() {
  StartRoutine("cr_sleepTime", cr_sleepTime());
}

wk::Routine PlayerController::cr_sleepTime() {
  MainConroller* main = MainConroller::Instance();
  wk::EntityRef image = main ? main->sleepImage.Get() : nullptr;
  if (wk::Entity* e = image.Get()) e->SetActive(true);
  if (wk::Joystick* j = wk::Joystick::Active()) j->Hide();
  co_await wk::WaitSeconds(kSleepSeconds);
  OnSlept.Raise();
  if (stats) stats->AddValue(StatType::energy, stats->GetMaxValue(StatType::energy));
  if (wk::Entity* e = image.Get()) e->SetActive(false);
  ShowSleepButton(false);
  if (wk::Joystick* j = wk::Joystick::Active()) j->Show();
}

bool PlayerController::ally_button_shown() const {
  wk::Image* img = btn_ally_image.Get();
  return img && img->entity().active_self();
}

void PlayerController::ShowAllyButton(const wk::AssetRef& face) {
  wk::Image* img = btn_ally_image.Get();
  if (!img) return;
  img->sprite = face;
  img->entity().SetActive(true);
}

void PlayerController::AllyFound(IAlly& ally) {
  AllyInfo& info = StaticData::ally_info;
  if (ally.IsTamed()) {
    if (ally.ChildFlag()) return;
    if (info.ChildAllowed()) return ShowAllyButton(baby_spr);
    if (!ally_info_popup_enable || StaticData::MissionLevel == kNoBreedMessageMission) return;
    // Every slot open already: no level to name, so no message.
    if (info.NextChildLevel() <= 0) return;
    ShowPopup(LevelMessage(message_, kBreedMessage, info.NextChildLevel()));
  } else {
    if (info.AllyAllowed()) return ShowAllyButton(ally_spr);
    if (!ally_info_popup_enable || info.NextAllyLevel() <= 0) return;
    ShowPopup(LevelMessage(message_, kAllyMessage, info.NextAllyLevel()));
  }
  StartRoutine("cr_AllyPopupInfoTimer", cr_AllyPopupInfoTimer());
}

wk::Routine PlayerController::cr_AllyPopupInfoTimer() {
  ally_info_popup_enable = false;
  co_await wk::WaitSeconds(ally_info_popup_delay);
  ally_info_popup_enable = true;
}

void PlayerController::OnTriggerStay(wk::Collider&) {
  for (const InterractableRef& r : linked_ojects)
    if (IAlly* a = AllyOf(r.Get())) {
      AllyFound(*a);
      return;
    }
}

void PlayerController::AddAlly() {
  PruneLinked();
  IAlly* ally = nullptr;
  for (const InterractableRef& r : linked_ojects)
    if (IInterractable* x = r.Get(); x && x->interractale_type() == InterractableType::Ally)
      if ((ally = AllyOf(x))) break;
  if (!ally) return;
  AllyInfo& info = StaticData::ally_info;
  if (ally->IsTamed()) {
    MakeBaby(*ally);
    info.set_ChildCount(info.ChildCount() + 1);
  } else {
    ally->AddToHerd();
    info.set_AllyCount(info.AllyCount() + 1);
  }
  if (wk::Image* img = btn_ally_image.Get()) img->entity().SetActive(false);
}

IAlly* PlayerController::MakeBaby(IAlly& ally) {
  ally.SetChildFlag(true);
  const wk::TemplateRef& tmpl = ally.OffspringTemplate();
  wk::Component* parent = ally.AllyComponent();
  wk::Entity* copy = wk::World::Current().Instantiate(tmpl);
  if (!copy) {
    wk::Log::Error("MakeBaby: the ally has no offspring_template to copy");
    return nullptr;
  }
  copy->transform().set_position(position() + wk::Vec3(kOffspringSide, 0, 0));
  if (parent) copy->SetParent(parent->entity().parent(), /*keep_world=*/true);
  copy->transform().set_local_scale(copy->transform().local_scale() * 0.5f);
  copy->set_name("Child");
  IAlly* young = nullptr;
  for (wk::Component* c : copy->GetComponentsInChildren<wk::Component>(true))
    if ((young = AsAlly(c))) break;
  if (!young) {
    wk::Log::Error("MakeBaby: the offspring_template \"" + tmpl.name + "\" has no ally");
    return nullptr;
  }
  young->AddToHerd();
  young->SetChildFlag(true);
  return young;
}
