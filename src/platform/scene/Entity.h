#pragma once
// Entities and their transforms.
//
// Lifecycle of components, written down once (every other file refers here):
//   1. Creation: Awake() once, the first time the component's entity is active in the hierarchy
//      (for entities loaded active: while the scene loads, before anything of that scene starts).
//      OnEnable() each time it becomes active-and-enabled, right after Awake the first time.
//      OnDisable() each time it stops being active-and-enabled; OnDestroy() once, when it goes, if
//      Awake ran.
//   2. Start() once, just before the component's first frame: at the start of the next frame
//      phase (frame start, or before the frame's Update phase) after it was first enabled.
//   3. Physics steps of 0.02 s of game time, each: every FixedUpdate(), the physics world step,
//      then trigger enter / stay / exit and collision enter callbacks.
//   4. Update() of every active-and-enabled started component, in the order they were enabled.
//   5. Routines and delayed calls that are due.
//   6. Animation controllers advance; their events and state hooks fire.
//   7. Destroys queued during the frame take effect, then a requested scene load, then drawing.
// Nothing about the order between entities may be assumed beyond this. Switching a component or
// its entity off ends all of its routines (they are not restarted when it comes back).
// Steps 1 have one implementation, Component::Wake, GoLive and GoDark, which every path (enabling a
// component, switching an entity or a parent, re-parenting, attaching, loading, destroying) calls.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Reflect.h"

namespace wk {

class Component;
class Scene;
class World;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(Entity* owner) : owner_(owner) {}

  Entity& entity() const { return *owner_; }
  Transform* parent() const;

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(const Vec3& p);
  void set_local_rotation(const Quat& q);
  void set_local_scale(const Vec3& s);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(const Vec3& p);
  void set_rotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 euler_angles() const { return QuatToEuler(rotation()); }
  Vec3 local_euler_angles() const { return QuatToEuler(local_rotation_); }
  void set_euler_angles(const Vec3& degrees) { set_rotation(EulerToQuat(degrees)); }
  void set_local_euler_angles(const Vec3& degrees) { set_local_rotation(EulerToQuat(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  void set_forward(const Vec3& f) { set_rotation(LookRotation(f, kUp)); }

  void LookAt(const Vec3& target, const Vec3& up = kUp);
  void LookAt(const Transform& target, const Vec3& up = kUp) { LookAt(target.position(), up); }
  void Rotate(const Vec3& euler_degrees, Space space = Space::Self);
  void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
  void Translate(const Vec3& delta, Space space = Space::Self);

  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  glm::mat4 LocalToWorld() const;

  // Parenting through the transform, as level code expects. keep_world: the entity stays where it
  // is in the world; otherwise its local values are kept.
  void SetParent(Transform* parent, bool keep_world = true);
  int child_count() const;
  Transform* GetChild(int index) const;
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;

  // Set whenever this transform or one above it moves; the physics layer reads and clears it.
  bool has_changed = true;
  // Told of a move of this transform while it was at rest (has_changed false), once until the
  // flag is cleared: the physics layer watches thousands of resting colliders this way instead
  // of reading each one's flag every step. Null: nobody watches.
  std::vector<Transform*>* move_sink = nullptr;

  // Counts the changes of this transform that can alter what is drawn of it: a move of it or of
  // one above it, a new parent, a child or a component gained, a new layer. Only ever grows.
  uint32_t changes() const { return changes_; }
  // The scene walk keeps still scenery in cells instead of walking it every frame. It watches the
  // transforms it keeps: the first change of a watched transform counts once in still_changes()
  // (and ends the watch), which tells every walk to compare the changes() it stored.
  void WatchStill() const { still_watched_ = true; }
  static uint64_t still_changes() { return still_changes_; }

 private:
  friend class Entity;
  void MarkChanged();
  void Touched() {
    ++changes_;
    if (still_watched_) {
      still_watched_ = false;
      ++still_changes_;
    }
  }
  // Forgets the world pose worked out for this transform and every one below it (a parent
  // changed by hand, not through a setter).
  void ForgetWorldPose();
  Entity* owner_;
  Vec3 local_position_{0, 0, 0};
  Quat local_rotation_{1, 0, 0, 0};
  Vec3 local_scale_{1, 1, 1};
  // The world pose as position(), rotation() and lossy_scale() last worked it out, kept until
  // this transform or one above it changes: the same sums on the same values, so a kept value is
  // the very one a fresh walk up the parents would give. Bits of `known_` say which are kept.
  static constexpr uint8_t kKnowsPosition = 1, kKnowsRotation = 2, kKnowsScale = 4;
  mutable uint8_t known_ = 0;
  mutable Vec3 world_position_{0, 0, 0};
  mutable Quat world_rotation_{1, 0, 0, 0};
  mutable Vec3 world_scale_{1, 1, 1};
  uint32_t changes_ = 0;
  mutable bool still_watched_ = false;
  static inline uint64_t still_changes_ = 0;
};

class Entity {
 public:
  explicit Entity(std::string name = "Entity");
  ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  const std::string& name() const { return name_; }
  // Into the room the name has: renaming to a name no longer than any it had allocates nothing.
  // A name that outgrows it gets room to spare (entities renamed in play, like the radar's
  // markers, carry names of changing length).
  void set_name(std::string_view name) {
    if (name.size() > name_.capacity()) name_.reserve(std::max<size_t>(name.size(), 63));
    name_.assign(name);
  }
  // Room for a name of `n` characters, made before play for an entity that is renamed in it.
  void reserve_name(size_t n) { name_.reserve(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // Layers are 0..31; anything else is clamped with a logged error.
  void set_layer(int layer);
  int instance_id() const { return instance_id_; }

  bool active_self() const { return active_self_; }
  bool ActiveInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Entity* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Entity>>& children() const { return children_; }
  int child_count() const { return int(children_.size()); }
  Entity* child(int i) const;
  // Re-parents (null: a root of its scene). keep_world keeps the world pose.
  void SetParent(Entity* parent, bool keep_world = true);
  int sibling_index() const;
  void set_sibling_index(int index);
  bool IsDescendantOf(const Entity* ancestor) const;
  // "A/B/C" below this entity; a segment may end in "[n]" for the n-th child of that name.
  Entity* FindChild(std::string_view path) const;
  // Path from the root of its tree: "Root/Child/Grandchild".
  std::string Path() const;

  Scene* scene() const;
  bool destroyed() const { return destroy_state_ != 0; }
  // The template file this entity was copied from ("hud/popup"); empty for one built from scratch.
  // Copies keep it, so a tool writing a scene can write the link instead of the whole copy.
  const std::string& source_template() const { return source_template_; }

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the method `name` on every component of this entity that has one. Returns how many.
  // Messages reach entities that are active in the hierarchy only.
  int SendMessage(std::string_view name, const MethodArg& arg = {});

 private:
  friend class World;
  friend class Scene;
  friend class Component;
  friend class Transform;
  friend class EntityRef;
  friend class SceneBuilder;
  friend class Cloner;

  // Every change of parent_ goes through here, so world poses worked out under the old parent
  // are forgotten.
  void set_parent_pointer(Entity* parent) {
    parent_ = parent;
    transform_.ForgetWorldPose();
    if (parent) parent->transform_.Touched();
  }
  void RefreshActive();
  static void RefreshActiveOf(Entity* const* roots, size_t count);
  bool ComputeActive() const;
  void MarkActive(std::vector<EntityRef>& changed);
  void SyncHooks();
  Component* AttachComponent(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive) const;

  std::string name_;
  std::string tag_ = "Untagged";
  std::string source_template_;
  int layer_ = 0;
  int instance_id_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  uint8_t destroy_state_ = 0;  // 1: queued, 2: being torn down
  bool dont_destroy_on_load_ = false;
  uint32_t slot_index_ = 0;
  uint32_t slot_generation_ = 0;
  Entity* parent_ = nullptr;
  Scene* scene_ = nullptr;  // for roots; children ask their root
  Transform transform_{this};
  std::vector<std::unique_ptr<Entity>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace wk
