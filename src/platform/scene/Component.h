#pragma once
// A behaviour attached to one entity. Override the hooks you need; the order in which they run is
// written down at the top of Entity.h. Components are owned by their entity and created through
// Entity::AddComponent or a scene file, never with `new` by game code.
#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Entity.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Routine.h"

namespace wk {

class Collider;

struct Collision {
  Collider* collider = nullptr;  // the other entity's collider
  Entity* entity = nullptr;      // the other entity
  Vec3 point{0};
  Vec3 normal{0};
  Vec3 impulse{0};
  Vec3 relative_velocity{0};
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Entity& entity() const { return *entity_; }
  Transform& transform() const { return entity_->transform(); }
  const TypeInfo& type() const { return *type_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }
  bool destroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const {
    return entity_->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    return entity_->GetComponentInChildren<T>(include_inactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    return entity_->GetComponentInParent<T>();
  }

  // Lifecycle hooks. Public so the type list can see which ones a type overrides.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Routines: run now up to their first wait, then resume from the frame loop. A routine cannot
  // start while this component is switched off (it is dropped with a logged error).
  RoutineId StartRoutine(std::string_view name, Routine routine);
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  // Delayed calls in game time. The first form calls a registered method by name.
  void Invoke(std::string_view method, float delay_seconds);
  void Invoke(std::string_view name, float delay_seconds, std::function<void()> fn);
  void InvokeRepeating(std::string_view method, float delay_seconds, float repeat_seconds);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // Calls a registered method of this component by name; false when it has none of that name.
  bool CallMethod(std::string_view name, const MethodArg& arg = {});

  // The subscriptions this component owns (`event.Subscribe(this, fn)`): they end right after its
  // OnDestroy, so no handler of a destroyed component is ever called.
  Connections& connections() { return connections_; }

 private:
  // The three steps of the lifecycle written down in Entity.h. Every path that enables, activates,
  // attaches or destroys a component goes through them, and only them.
  // Awake, once.
  void Wake();
  // Into the world's frame lists (Start queued the first time), then OnEnable.
  void GoLive(World* world);
  // Out of the frame lists, its routines ended, then OnDisable.
  void GoDark(World* world);
  // Brings the hooks in line with the entity and the flag: Wake when the entity is active in the
  // hierarchy, then GoLive or GoDark as active-and-enabled says. Calls nothing twice.
  void SyncLifecycle(World* world);

  friend class Entity;
  friend class World;
  friend class Scene;
  friend class ComponentHandle;
  friend class SceneBuilder;
  friend class Cloner;
  friend class Scheduler;

  Entity* entity_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint32_t slot_index_ = 0;
  uint32_t slot_generation_ = 0;
  int update_slot_ = -1;
  int fixed_slot_ = -1;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool live_ = false;  // OnEnable has run and OnDisable has not
  bool destroyed_ = false;
  int routine_count_ = 0;  // lets switching off skip the scheduler when nothing runs
  int invoke_count_ = 0;
  Connections connections_;
};

namespace detail {
template <class T>
constexpr uint32_t HooksOf() {
  uint32_t h = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) h |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
    h |= kHookFixedUpdate;
  using TriggerHook = void (Component::*)(Collider&);
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook>) h |= kHookTriggerEnter;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>) h |= kHookTriggerStay;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>) h |= kHookTriggerExit;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter),
                                void (Component::*)(const Collision&)>)
    h |= kHookCollisionEnter;
  return h;
}
}  // namespace detail

template <class T>
TypeInfo& TypeRegistry::Add(std::string name) {
  static_assert(std::is_base_of_v<Component, T>, "only components go into the type registry");
  if (detail::TypeSlot<T>::info) return *detail::TypeSlot<T>::info;
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info->create = [] { return std::unique_ptr<Component>(new T()); };
  }
  info->hooks = detail::HooksOf<T>();
  TypeInfo* raw = info.get();
  // Two types under one name would leave the first one's entry freed under its users.
  WK_ASSERT(types_.find(name) == types_.end(), "the component type name \"" + name +
                                                   "\" is taken by another type: give each type "
                                                   "its own name");
  detail::TypeSlot<T>::info = raw;
  types_[name] = std::move(info);
  order_.push_back(raw);
  if constexpr (HasDescribe<T>::value) {
    TypeBuilder<T> b(*raw);
    T::Describe(b);
  }
  return *raw;
}

void AssertRegistered(const TypeInfo* info, const char* what);

template <class T, class... Args>
T* Entity::AddComponent(Args&&... args) {
  const TypeInfo* info = detail::TypeSlot<T>::info;
  AssertRegistered(info, typeid(T).name());
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  c->type_ = info;
  return static_cast<T*>(AttachComponent(std::move(c)));
}

template <class T>
T* Entity::GetComponent() const {
  for (const auto& c : components_)
    if (!c->destroyed_)
      if (T* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Entity::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroyed_)
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void Entity::CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (const auto& c : components_)
    if (!c->destroyed_)
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (const auto& ch : children_) ch->CollectInChildren(out, include_inactive);
}

template <class T>
T* Entity::GetComponentInChildren(bool include_inactive) const {
  if (include_inactive || active_in_hierarchy_) {
    if (T* t = GetComponent<T>()) return t;
  }
  for (const auto& ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Entity::GetComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  CollectInChildren(out, include_inactive);
  return out;
}

template <class T>
T* Entity::GetComponentInParent() const {
  for (const Entity* e = this; e; e = e->parent_)
    if (T* t = e->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace wk
