/*
 * Lends out copies by key, using two maps that Init builds from the children of the pool entity:
 * aux has each key's template, hash its copies with a flag for those in use. Pop takes the first
 * free copy and grows the list from the template when there is none; Return clears the flag and
 * hides the copy. Init must run before either, since both search hash. The authoring commands work
 * from the children and aux, so they need no Init.
 */
#include "core/MonoPull.h"

#include "core/IAnimal.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace {
void KeyNotFound(const std::string& key) {
  wk::Log::Error(" Key \"" + key + "\" Not Found in Objects");
}
}  // namespace

void MonoPull::Describe(wk::TypeBuilder<MonoPull>& t) {
  t.Field("key", &MonoPull::key)
      .Field("Here", &MonoPull::Here)
      .Method("Init", &MonoPull::Init)
      .Method("PrintHash", &MonoPull::PrintHash)
      .Method("InitForEditor", &MonoPull::InitForEditor)
      .Method("InstatuateHere", &MonoPull::InstatuateHere)
      .Method("SetHealthHungred", &MonoPull::SetHealthHungred);
}

// Starts over on each call: flags are forgotten and every copy found counts as free. Copies added
// by Extend sit beside their template, so a later Init finds them too.
void MonoPull::Init() {
  instance_ = this;
  hash.clear();
  aux.clear();
  for (const auto& group : entity().children()) {
    const std::string& name = group->name();
    if (hash.count(name)) {
      wk::Log::Error("MonoPull: key group \"" + name + "\" appears twice; the second is ignored");
      continue;
    }
    // The entry is made even for a group with no copies, so Pop knows the key and can extend it.
    std::vector<PullNode>& list = hash[name];
    aux[name] = group->child(0);
    // Starts at 1 because child 0 is the template and must not be lent out: a template with 3
    // copies gives a list of 3.
    for (int i = 1; i < group->child_count(); ++i) list.push_back(PullNode{group->child(i), false});
  }
  PrintHash();
}

// Leaves hash and Instance() untouched. The first of two groups with the same name wins, as in
// Init.
void MonoPull::BuildAux() {
  aux.clear();
  for (const auto& group : entity().children())
    if (!aux.count(group->name())) aux[group->name()] = group->child(0);
}

void MonoPull::InitForEditor() {
  BuildAux();
}

// The returned reference points into the list and lasts only until the next push_back, which may
// move the nodes. Without a template an empty node is added, so Pop then returns null.
PullNode& MonoPull::Extend(const std::string& k) {
  wk::Entity* tmpl = aux[k].Get();
  std::vector<PullNode>& list = hash[k];
  if (!tmpl) {
    list.push_back(PullNode{});
    return list.back();
  }
  wk::Entity* copy = wk::World::Current().Instantiate(*tmpl, tmpl->transform().position(),
                                                      tmpl->transform().rotation(), tmpl->parent());
  if (copy) copy->set_name(k + " " + std::to_string(copy->instance_id()));
  list.push_back(PullNode{copy, false});
  return list.back();
}

wk::Entity* MonoPull::Pop(const std::string& k) {
  auto it = hash.find(k);
  if (it == hash.end()) return KeyNotFound(k), nullptr;
  PullNode* node = nullptr;
  for (PullNode& n : it->second)
    if (!n.active) {
      node = &n;
      break;
    }
  // A destroyed copy stays in the list; while it is the first free one, each Pop makes a new copy.
  if (!node || !node->obj) node = &Extend(k);
  node->active = true;
  wk::Entity* e = node->obj.Get();
  if (e) {
    e->SetActive(true);
  } else {
    wk::Entity* tmpl = aux[k].Get();
    wk::Log::Info(tmpl ? tmpl->name() : std::string("Null"));
  }
  return e;
}

void MonoPull::Return(wk::Entity* e, const std::string& k) {
  auto it = hash.find(k);
  if (it == hash.end()) return KeyNotFound(k);
  // e is tested first so that null cannot match a node whose entity is gone.
  for (PullNode& n : it->second)
    if (e && n.obj.Get() == e) {
      n.active = false;
      e->SetActive(false);
      return;
    }
  wk::Log::Error("MonoPull: \"" + (e ? e->name() : std::string("Null")) +
                 "\" is not held under key \"" + k + "\"");
}

// Looks through every key, so passing the key is cheaper when the caller knows it.
void MonoPull::Return(wk::Entity* e) {
  for (auto& [k, list] : hash)
    for (PullNode& n : list)
      if (e && n.obj.Get() == e) return Return(e, k);
  wk::Log::Error("MonoPull: \"" + (e ? e->name() : std::string("Null")) +
                 "\" is not held by the pool");
}

// Gives the template itself, not a copy, and marks nothing as in use.
wk::Entity* MonoPull::Get(const std::string& k) {
  auto it = aux.find(k);
  if (it == aux.end()) return KeyNotFound(k), nullptr;
  return it->second.Get();
}

std::string MonoPull::HashText() const {
  std::string text;
  for (const auto& [k, list] : hash) {
    text += "Key \"" + k + "\" :\n";
    for (const PullNode& n : list) {
      const wk::Entity* e = n.obj.Get();
      text += "\t - " + (e ? e->name() : std::string("Null")) + "\n";
    }
  }
  return text;
}

void MonoPull::PrintHash() {
  wk::Log::Info(HashText());
}

void MonoPull::InstatuateHere() {
  if (key.empty()) return;
  InitForEditor();
  wk::Entity* tmpl = Get(key);
  if (!tmpl) return;
  wk::Entity* parent = Here.Get();
  if (!parent) return wk::Log::Error("MonoPull: \"Here\" is not set");
  wk::World::Current().Instantiate(*tmpl, parent, /*keep_world=*/true);
}

// Changes only the first animal found in each group. The divisions drop fractions: a maximum of
// 100 gives 50 health and 33 hunger.
void MonoPull::SetHealthHungred() {
  for (const auto& group : entity().children()) {
    IAnimal* animal = nullptr;
    for (wk::Component* c : group->GetComponentsInChildren<wk::Component>(true))
      if ((animal = dynamic_cast<IAnimal*>(c))) break;
    if (!animal) continue;
    const int max_hp = animal->MaxHp();
    animal->SetFirstFoodValue(StatType::health, max_hp / 2);
    animal->SetFirstFoodValue(StatType::hunger, max_hp / 3);
  }
}
