#include "platform/scene/World.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/SceneFile.h"
#include "platform/storage/SettingsStore.h"

namespace wk {
namespace {
World* g_current = nullptr;
constexpr int kMaxStepsPerFrame = 20;
}  // namespace

Entity* FindInList(const std::vector<std::unique_ptr<Entity>>& list, std::string_view path);

Scene::~Scene() = default;

Entity* Scene::Find(std::string_view path) const {
  return FindInList(roots_, path);
}

void Scene::ForEachEntity(const std::function<void(Entity&)>& fn) const {
  std::function<void(Entity&)> walk = [&](Entity& e) {
    fn(e);
    for (size_t i = 0; i < e.children().size(); ++i) walk(*e.children()[i]);
  };
  for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

World::World() {
  WK_ASSERT(!g_current, "a world already exists: destroy it before making another one");
  g_current = this;
  Time::Reset();
  active_ = std::make_unique<Scene>("");
  active_->live_ = true;
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_->live_ = true;
}

World::~World() {
  // Scenes go first, with their hooks, while services still exist for colliders and the like.
  for (Scene* s : {active_.get(), persistent_.get()}) {
    while (!s->roots_.empty()) TearDown(s->roots_.back().get());
  }
  scheduler_.Clear();
  templates_.clear();
  services_.clear();
  g_current = nullptr;
}

World& World::Current() {
  WK_ASSERT(g_current, "no world exists: create a wk::World first");
  return *g_current;
}

World* World::TryCurrent() {
  return g_current;
}

Entity* World::Adopt(std::unique_ptr<Entity> e, Entity* parent) {
  Entity* raw = e.get();
  if (parent) {
    raw->set_parent_pointer(parent);
    parent->children_.push_back(std::move(e));
  } else {
    raw->scene_ = active_.get();
    active_->roots_.push_back(std::move(e));
  }
  raw->transform_.has_changed = true;
  raw->RefreshActive();
  return raw;
}

Entity* World::CreateEntity(std::string name, Entity* parent) {
  return Adopt(std::make_unique<Entity>(std::move(name)), parent);
}

Entity* World::Instantiate(const Entity& original, Entity* parent, bool keep_world) {
  const Vec3 pos = original.transform().position();
  const Quat rot = original.transform().rotation();
  std::unique_ptr<Entity> copy = CloneTree(original);
  if (!copy) return nullptr;
  Entity* raw = copy.get();
  if (parent && !keep_world) {
    // Keep the original's local values under the new parent.
    raw->set_parent_pointer(parent);
    parent->children_.push_back(std::move(copy));
    raw->RefreshActive();
    return raw;
  }
  // Place it at the original's world pose before it wakes up.
  raw->transform_.set_local_position(pos);
  raw->transform_.set_local_rotation(rot);
  if (parent) {
    raw->set_parent_pointer(parent);
    parent->children_.push_back(std::move(copy));
    raw->transform_.set_position(pos);
    raw->transform_.set_rotation(rot);
  } else {
    raw->scene_ = active_.get();
    active_->roots_.push_back(std::move(copy));
  }
  raw->RefreshActive();
  return raw;
}

Entity* World::Instantiate(const Entity& original, const Vec3& position, const Quat& rotation,
                           Entity* parent) {
  std::unique_ptr<Entity> copy = CloneTree(original);
  if (!copy) return nullptr;
  Entity* raw = copy.get();
  if (parent) {
    raw->set_parent_pointer(parent);
    parent->children_.push_back(std::move(copy));
  } else {
    raw->scene_ = active_.get();
    active_->roots_.push_back(std::move(copy));
  }
  raw->transform_.set_position(position);
  raw->transform_.set_rotation(rotation);
  raw->RefreshActive();
  return raw;
}

namespace {

// The template's file loaded afresh; null (and one logged error) if it can't load.
std::unique_ptr<Entity> LoadTemplateNamed(const TemplateRef& tmpl) {
  if (tmpl.name.empty()) {
    Log::Error("Instantiate: the template reference is empty");
    return nullptr;
  }
  const std::string path = Paths::ContentPath("templates/" + tmpl.name + ".json");
  if (path.empty()) return nullptr;
  auto loaded = LoadTemplateFile(path);
  if (!loaded.ok()) {
    Log::Error(loaded.error());
    return nullptr;
  }
  return std::move(*loaded);
}

int CountEntities(const Entity& e) {
  int n = 1;
  for (const auto& child : e.children()) n += CountEntities(*child);
  return n;
}

}  // namespace

Entity* World::KeptTemplate(const TemplateRef& tmpl) const {
  auto it = templates_.find(tmpl.name);
  return it == templates_.end() ? nullptr : it->second.get();
}

Entity* World::TemplatePrototype(const TemplateRef& tmpl) {
  if (Entity* kept = KeptTemplate(tmpl)) return kept;
  std::unique_ptr<Entity> loaded = LoadTemplateNamed(tmpl);
  if (!loaded) return nullptr;
  Entity* raw = loaded.get();
  templates_[tmpl.name] = std::move(loaded);
  return raw;
}

std::unique_ptr<Entity> World::TemplateCopy(const TemplateRef& tmpl) {
  if (Entity* kept = KeptTemplate(tmpl)) return CloneTree(*kept);
  std::unique_ptr<Entity> loaded = LoadTemplateNamed(tmpl);
  if (!loaded) return nullptr;
  // Copied like every other template (a copy is what the game has always played with), and the
  // big original let go at once.
  if (CountEntities(*loaded) > kKeptTemplateEntities) return CloneTree(*loaded);
  Entity* raw = loaded.get();
  templates_[tmpl.name] = std::move(loaded);
  return CloneTree(*raw);
}

Entity* World::Instantiate(const TemplateRef& tmpl, Entity* parent) {
  Entity* proto = TemplatePrototype(tmpl);
  return proto ? Instantiate(*proto, parent, false) : nullptr;
}

Entity* World::Instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                           Entity* parent) {
  Entity* proto = TemplatePrototype(tmpl);
  return proto ? Instantiate(*proto, position, rotation, parent) : nullptr;
}

void World::Destroy(Entity* e) {
  if (!e || e->destroy_state_ != 0) return;
  e->destroy_state_ = 1;
  destroy_queue_.push_back(e);
}

void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  destroy_component_queue_.push_back(c);
}

void World::DestroyImmediate(Entity* e) {
  if (e) TearDown(e);
}

void World::DestroyImmediate(Component* c) {
  if (c) TearDownComponent(c);
}

void World::DontDestroyOnLoad(Entity* e) {
  if (!e) return;
  if (!e->scene()) {
    // A template original or a loose copy: it has no scene to leave.
    Log::Error("DontDestroyOnLoad: \"" + e->name() + "\" is not in a scene");
    return;
  }
  if (e->parent_) e->SetParent(nullptr, true);
  if (e->scene_ == persistent_.get()) return;
  auto& roots = e->scene_->roots_;
  for (auto it = roots.begin(); it != roots.end(); ++it)
    if (it->get() == e) {
      auto holder = std::move(*it);
      roots.erase(it);
      e->scene_ = persistent_.get();
      persistent_->roots_.push_back(std::move(holder));
      return;
    }
}

// Tears an entity down now: OnDisable for what is live, OnDestroy for what woke up, routines and
// delayed calls ended, then the memory goes. Components get their hooks before any memory of the
// tree is freed, so an OnDestroy may still look at its children.
void World::TearDown(Entity* e) {
  if (e->destroy_state_ == 2) return;
  e->destroy_state_ = 2;
  e->RefreshActive();  // runs OnDisable through the subtree
  std::function<void(Entity*)> finish = [&](Entity* x) {
    x->destroy_state_ = 2;
    for (size_t i = 0; i < x->components_.size(); ++i) EndComponent(x->components_[i].get());
    for (size_t i = 0; i < x->children_.size(); ++i) finish(x->children_[i].get());
  };
  finish(e);

  std::vector<std::unique_ptr<Entity>>* list = nullptr;
  if (e->parent_)
    list = &e->parent_->children_;
  else if (e->scene_)
    list = &e->scene_->roots_;
  if (list) {
    for (auto it = list->begin(); it != list->end(); ++it)
      if (it->get() == e) {
        auto holder = std::move(*it);
        list->erase(it);
        holder.reset();
        return;
      }
  }
}

// The last hooks of a component that is going: OnDisable if it is live, OnDestroy if it woke up.
// Its routines and delayed calls end first, and again after OnDestroy in case that started one;
// the subscriptions it owns end last.
void World::EndComponent(Component* c) {
  if (c->destroyed_) return;
  c->destroyed_ = true;
  if (c->live_) c->GoDark(this);
  scheduler_.StopAll(c);
  scheduler_.CancelAllInvokes(c);
  if (c->awoken_) c->OnDestroy();
  scheduler_.StopAll(c);
  scheduler_.CancelAllInvokes(c);
  c->connections_.Clear();
}

void World::TearDownComponent(Component* c) {
  if (c->destroyed_) return;
  EndComponent(c);
  auto& list = c->entity_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      auto holder = std::move(*it);
      list.erase(it);
      return;
    }
}

// The hook lists and the start queue have room for every component there is (and the holes a
// frame's switching off leaves until the lists are compacted), so a pooled copy coming out, or
// anything switched on again, goes live without touching the heap. They grow only when more
// components exist than when they last grew, which is when copies are made anyway.
void World::ReserveLists() {
  const size_t n = detail::SlotTable<Component>::Get().in_use();
  const size_t room = n + n / 4 + 64;
  for (std::vector<Component*>* list : {&update_list_, &fixed_list_})
    if (list->capacity() < room) list->reserve(room);
  if (pending_start_.capacity() < room) pending_start_.reserve(room);
}

void World::ComponentWentLive(Component* c) {
  if (update_list_.size() == update_list_.capacity() ||
      fixed_list_.size() == fixed_list_.capacity() ||
      pending_start_.size() == pending_start_.capacity())
    ReserveLists();
  if ((c->type_->hooks & kHookUpdate) && c->update_slot_ < 0) {
    c->update_slot_ = int(update_list_.size());
    update_list_.push_back(c);
  }
  if ((c->type_->hooks & kHookFixedUpdate) && c->fixed_slot_ < 0) {
    c->fixed_slot_ = int(fixed_list_.size());
    fixed_list_.push_back(c);
  }
  if (!c->started_ && !c->start_queued_) {
    c->start_queued_ = true;
    pending_start_.push_back(c);
  }
}

void World::ComponentWentDark(Component* c) {
  if (c->update_slot_ >= 0) {
    update_list_[size_t(c->update_slot_)] = nullptr;
    c->update_slot_ = -1;
    lists_dirty_ = true;
  }
  if (c->fixed_slot_ >= 0) {
    fixed_list_[size_t(c->fixed_slot_)] = nullptr;
    c->fixed_slot_ = -1;
    lists_dirty_ = true;
  }
  scheduler_.StopAll(c);
}

void World::CompactLists() {
  if (!lists_dirty_) return;
  lists_dirty_ = false;
  auto compact = [](std::vector<Component*>& list, int Component::*slot) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (!list[r]) continue;
      list[w] = list[r];
      list[w]->*slot = int(w);
      ++w;
    }
    list.resize(w);
  };
  compact(update_list_, &Component::update_slot_);
  compact(fixed_list_, &Component::fixed_slot_);
}

void World::RunPendingStarts() {
  while (!pending_start_.empty()) {
    // The queue and the batch trade places and both keep their room, so a copy coming out of
    // a pool starts without touching the heap. (A Start that runs the starts again finds no
    // spare batch and makes one.)
    std::vector<ComponentHandle> batch = std::move(start_batch_);
    batch.clear();
    batch.swap(pending_start_);
    for (const ComponentHandle& h : batch) {
      Component* c = h.Get();
      if (!c) continue;
      c->start_queued_ = false;
      if (c->started_ || !c->live_) continue;
      c->started_ = true;
      c->Start();
    }
    batch.clear();
    if (batch.capacity() > start_batch_.capacity()) start_batch_ = std::move(batch);
  }
}

void World::ProcessDestroys() {
  // Destroys queued by OnDestroy hooks are taken in the same pass.
  while (!destroy_queue_.empty() || !destroy_component_queue_.empty()) {
    std::vector<ComponentHandle> comps;
    comps.swap(destroy_component_queue_);
    for (const ComponentHandle& h : comps)
      if (Component* c = h.Get()) TearDownComponent(c);
    std::vector<EntityRef> ents;
    ents.swap(destroy_queue_);
    for (const EntityRef& r : ents)
      if (Entity* e = r.Get()) TearDown(e);
  }
}

void World::Frame(float real_delta) {
  Time::BeginFrame(real_delta);
  for (size_t i = 0; i < services_.size(); ++i) services_[i].service->BeginFrame();
  RunPendingStarts();

  fixed_accumulator_ += Time::Delta();
  int steps = 0;
  while (fixed_accumulator_ + 1e-9 >= Time::kFixedStep && steps < kMaxStepsPerFrame) {
    fixed_accumulator_ -= Time::kFixedStep;
    ++steps;
    Time::BeginFixedStep();
    const size_t n = fixed_list_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = fixed_list_[i];
      if (c && c->live_ && c->started_) c->FixedUpdate();
    }
    for (size_t i = 0; i < services_.size(); ++i) services_[i].service->FixedStep(Time::kFixedStep);
    Time::EndFixedStep();
    RunPendingStarts();
  }
  // Whatever is left after the cap is dropped: the game slows down instead of spiralling. The
  // physics clock skips it too, or every wait and timestamp taken inside a step would run early
  // by the dropped time from then on.
  if (steps == kMaxStepsPerFrame && fixed_accumulator_ > Time::kFixedStep) {
    Time::SkipFixedTime(fixed_accumulator_);
    fixed_accumulator_ = 0;
  }

  const size_t n = update_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = update_list_[i];
    if (c && c->live_ && c->started_) c->Update();
  }
  scheduler_.Tick();
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i].service->Animate(Time::Delta(), Time::UnscaledDelta());
  ProcessDestroys();
  if (!pending_scene_.empty()) {
    const std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    // A scene that does not load is logged; play goes on in the current one.
    (void)LoadSceneNow(name);
  }
  for (size_t i = 0; i < services_.size(); ++i) services_[i].service->EndFrame();
  CompactLists();
}

void World::Advance(double seconds, float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) {
    // Real time only moves by the frames' own length: this would never get there.
    Log::Error("Advance: frame time " + std::to_string(dt) + " is not a positive number");
    return;
  }
  const double end = Time::UnscaledNow() + seconds - 1e-9;
  while (Time::UnscaledNow() < end) Frame(dt);
}

Entity* World::Find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    for (Scene* s : {active_.get(), persistent_.get()})
      if (Entity* e = s->Find(name); e && e->ActiveInHierarchy()) return e;
    return nullptr;
  }
  Entity* found = nullptr;
  std::function<bool(Entity&)> walk = [&](Entity& e) {
    if (!e.ActiveInHierarchy()) return false;
    if (!e.destroyed() && e.name() == name) {
      found = &e;
      return true;
    }
    for (const auto& c : e.children())
      if (walk(*c)) return true;
    return false;
  };
  for (Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots())
      if (walk(*r)) return found;
  return nullptr;
}

namespace {
// The first active entity with `tag` in `e`'s tree, parents before children; no list is built,
// so looking a camera up again after it changed touches no heap.
Entity* FirstWithTag(Entity& e, std::string_view tag) {
  if (e.ActiveInHierarchy() && !e.destroyed() && e.tag() == tag) return &e;
  for (size_t i = 0; i < e.children().size(); ++i)
    if (Entity* found = FirstWithTag(*e.children()[i], tag)) return found;
  return nullptr;
}
}  // namespace

Entity* World::FindWithTag(std::string_view tag) const {
  for (Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots())
      if (Entity* found = FirstWithTag(*r, tag)) return found;
  return nullptr;
}

std::vector<Entity*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Entity*> out;
  ForEachEntity([&](Entity& e) {
    if (e.ActiveInHierarchy() && !e.destroyed() && e.tag() == tag) out.push_back(&e);
  });
  return out;
}

void World::ForEachEntity(const std::function<void(Entity&)>& fn) const {
  active_->ForEachEntity(fn);
  persistent_->ForEachEntity(fn);
}

void World::LoadScene(std::string_view name) {
  pending_scene_ = std::string(name);
}

LoadResult World::LoadSceneNow(std::string_view name) {
  const std::string path = Paths::ContentPath("scenes/" + std::string(name) + ".json");
  if (path.empty()) return Fail("Scene \"" + std::string(name) + "\" has a bad name");
  auto loaded = LoadSceneFile(path, std::string(name));
  if (!loaded.ok()) {
    Log::Error(loaded.error());
    return Fail(loaded.error());
  }
  return InstallScene(std::move(*loaded));
}

LoadResult World::LoadSceneFromJson(std::string_view text, std::string_view name) {
  auto loaded = LoadSceneJson(text, std::string(name) + ".json", std::string(name));
  if (!loaded.ok()) {
    Log::Error(loaded.error());
    return Fail(loaded.error());
  }
  return InstallScene(std::move(*loaded));
}

LoadResult World::InstallScene(std::unique_ptr<Scene> scene) {
  OnSceneUnloading.Raise(*active_);
  for (size_t i = 0; i < services_.size(); ++i) services_[i].service->SceneUnloading(*active_);
  while (!active_->roots_.empty()) TearDown(active_->roots_.back().get());
  ProcessDestroys();
  // Saves are committed at every scene change, so a quit from the next scene loses nothing.
  if (SettingsStore* store = Prefs::Installed()) store->Save();

  active_ = std::move(scene);
  for (auto& r : active_->roots_) r->scene_ = active_.get();
  active_->live_ = true;
  for (size_t i = 0; i < services_.size(); ++i) services_[i].service->SceneLoaded(*active_);
  // Every root of the new scene counts as active before the first Awake runs.
  std::vector<Entity*> roots;
  for (auto& r : active_->roots_) roots.push_back(r.get());
  Entity::RefreshActiveOf(roots.data(), roots.size());
  Log::Info("Scene \"" + active_->name() + "\" loaded");
  OnSceneLoaded.Raise(*active_);
  ReserveLists();  // for the pools and copies the scene made as it woke up
  return {};
}

}  // namespace wk
