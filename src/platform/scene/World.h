#pragma once
// The world: the loaded scene, the scene of entities that survive scene loads, the frame loop, the
// routine scheduler and the engine services (physics, animation, audio, ...) hooked into the frame.
// One world exists at a time; game code reaches it through the free functions at the bottom.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "platform/scene/Component.h"
#include "platform/scene/Entity.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scheduler.h"

namespace wk {

// Loading a scene into the world: success, or the error (also logged).
using LoadResult = Result<>;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  const std::string& name() const { return name_; }
  // Free-form settings of the scene file ("physics", "sky", "fog", ...) for the services to read.
  Json settings = Json::object();
  const std::vector<std::unique_ptr<Entity>>& roots() const { return roots_; }
  bool live() const { return live_; }
  Entity* Find(std::string_view path) const;
  void ForEachEntity(const std::function<void(Entity&)>& fn) const;

 private:
  friend class World;
  friend class Entity;
  friend class SceneBuilder;
  std::string name_;
  std::vector<std::unique_ptr<Entity>> roots_;
  bool live_ = false;
};

// An engine subsystem with fixed places in the frame. Installed in a fixed order by the runner.
class Service {
 public:
  virtual ~Service() = default;
  virtual void BeginFrame() {}
  // One physics step: after every component's FixedUpdate; steps the world and delivers contacts.
  virtual void FixedStep(float /*dt*/) {}
  // After routines and delayed calls: animation controllers advance here.
  virtual void Animate(float /*game_dt*/, float /*real_dt*/) {}
  virtual void EndFrame() {}
  virtual void SceneLoaded(Scene&) {}
  virtual void SceneUnloading(Scene&) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static World* TryCurrent();

  Scene& active_scene() { return *active_; }
  Scene& persistent_scene() { return *persistent_; }
  Scheduler& scheduler() { return scheduler_; }

  // Entities made by code go into the active scene (under `parent` when given), active.
  Entity* CreateEntity(std::string name, Entity* parent = nullptr);
  // Copies: the whole tree with its components and their fields; references inside the tree point
  // into the copy, references outside it are kept. The copy keeps the original's world pose.
  Entity* Instantiate(const Entity& original, Entity* parent = nullptr, bool keep_world = true);
  Entity* Instantiate(const Entity& original, const Vec3& position, const Quat& rotation,
                      Entity* parent = nullptr);
  // A template file (content/templates/NAME.json), loaded once and cached.
  Entity* Instantiate(const TemplateRef& tmpl, Entity* parent = nullptr);
  Entity* Instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                      Entity* parent = nullptr);
  // The cached, never-active original of a template; null (and one logged error) if it can't load.
  Entity* TemplatePrototype(const TemplateRef& tmpl);
  // A fresh copy of a template for a scene being built, not yet in any scene; null (and one logged
  // error) if it can't load. Small templates are cached and copied as above. One of more than
  // kKeptTemplateEntities entities (the landscape's thousands of props) is copied and its original
  // let go: a scene copies it once, and the kept original would double its memory.
  std::unique_ptr<Entity> TemplateCopy(const TemplateRef& tmpl);
  static constexpr int kKeptTemplateEntities = 200;
  // The cached original of a template; null when it is not kept (never loaded, or too big).
  Entity* KeptTemplate(const TemplateRef& tmpl) const;

  // Destroy takes effect at the end of the frame; the immediate form is for authoring and tests.
  void Destroy(Entity* e);
  void Destroy(Component* c);
  void DestroyImmediate(Entity* e);
  void DestroyImmediate(Component* c);
  void DontDestroyOnLoad(Entity* e);

  // By name, or by path "A/B/C" from a root. Active entities only.
  Entity* Find(std::string_view name_or_path) const;
  Entity* FindWithTag(std::string_view tag) const;
  std::vector<Entity*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool include_inactive = false) const;
  void ForEachEntity(const std::function<void(Entity&)>& fn) const;

  // Scenes. LoadScene replaces the active scene at the end of the frame; the Now form at once
  // (never from inside a component hook of the scene being replaced). A scene that fails to load
  // leaves the current one as it was.
  void LoadScene(std::string_view name);
  LoadResult LoadSceneNow(std::string_view name);
  LoadResult LoadSceneFromJson(std::string_view json_text, std::string_view scene_name);
  bool scene_load_pending() const { return !pending_scene_.empty(); }
  Event<Scene&> OnSceneLoaded;
  Event<Scene&> OnSceneUnloading;

  // One frame of `real_delta` seconds.
  void Frame(float real_delta);
  // Frames of `dt` until `seconds` of real time have passed (tests, headless).
  void Advance(double seconds, float dt = 1.0f / 60.0f);

  // Services, in the order they were added; each type once.
  template <class S>
  S* AddService(std::unique_ptr<S> s) {
    S* raw = s.get();
    services_.push_back({std::type_index(typeid(S)), std::move(s)});
    return raw;
  }
  template <class S>
  S* GetService() const {
    for (const auto& e : services_)
      if (e.type == std::type_index(typeid(S))) return static_cast<S*>(e.service.get());
    return nullptr;
  }

  // Bookkeeping for the hooks; called by Entity and Component only.
  void ComponentWentLive(Component* c);
  void ComponentWentDark(Component* c);
  int64_t next_instance_id() { return ++instance_ids_; }
  size_t update_count() const { return update_list_.size(); }

 private:
  friend class Entity;
  LoadResult InstallScene(std::unique_ptr<Scene> scene);
  void RunPendingStarts();
  void ProcessDestroys();
  void TearDown(Entity* e);
  void TearDownComponent(Component* c);
  void EndComponent(Component* c);
  void CompactLists();
  void ReserveLists();
  Entity* Adopt(std::unique_ptr<Entity> e, Entity* parent);

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  Scheduler scheduler_;
  std::vector<Component*> update_list_;
  std::vector<Component*> fixed_list_;
  bool lists_dirty_ = false;
  std::vector<ComponentHandle> pending_start_;
  std::vector<ComponentHandle> start_batch_;  // the batch being started, kept for its room
  std::vector<EntityRef> destroy_queue_;
  std::vector<ComponentHandle> destroy_component_queue_;
  std::string pending_scene_;
  double fixed_accumulator_ = 0;
  int64_t instance_ids_ = 0;
  struct ServiceEntry {
    std::type_index type;
    std::unique_ptr<Service> service;
  };
  std::vector<ServiceEntry> services_;
  std::map<std::string, std::unique_ptr<Entity>, std::less<>> templates_;
};

template <class T>
T* World::FindObjectOfType(bool include_inactive) const {
  for (Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots())
      if (T* t = r->GetComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool include_inactive) const {
  std::vector<T*> out;
  for (Scene* s : {active_.get(), persistent_.get()})
    for (const auto& r : s->roots()) {
      auto v = r->GetComponentsInChildren<T>(include_inactive);
      out.insert(out.end(), v.begin(), v.end());
    }
  return out;
}

// The calls game code makes, as short as they read in the level designers' notes.
inline Entity* Find(std::string_view name) {
  return World::Current().Find(name);
}
inline void Destroy(Entity* e) {
  World::Current().Destroy(e);
}
inline void Destroy(Component* c) {
  World::Current().Destroy(c);
}
inline Entity* Instantiate(const Entity& e, Entity* parent = nullptr) {
  return World::Current().Instantiate(e, parent);
}
inline Entity* Instantiate(const Entity& e, const Vec3& p, const Quat& r,
                           Entity* parent = nullptr) {
  return World::Current().Instantiate(e, p, r, parent);
}
template <class T>
T* FindObjectOfType(bool include_inactive = false) {
  return World::Current().FindObjectOfType<T>(include_inactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool include_inactive = false) {
  return World::Current().FindObjectsOfType<T>(include_inactive);
}

// The `Instance` of a controller of which one exists per scene: set on creation, or the first
// active one found. Cleared when its scene unloads (and reads null once its component is gone), so
// tests can build many scenes in one process.
template <class T>
class StaticInstance {
 public:
  T* Get() {
    if (T* t = ref_.Get()) return t;
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    T* found = w->FindObjectOfType<T>();
    Set(found);
    return found;
  }
  void Set(T* t) { ref_ = t; }
  void Clear() { ref_ = nullptr; }
  T* operator->() { return Get(); }
  operator T*() { return Get(); }
  explicit operator bool() { return Get() != nullptr; }
  StaticInstance& operator=(T* t) {
    Set(t);
    return *this;
  }

 private:
  // A handle: it reads null once the component is destroyed, as all are when their scene unloads.
  Ref<T> ref_;
};

}  // namespace wk
