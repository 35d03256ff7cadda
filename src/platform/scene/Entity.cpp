/*
 * Keeps the entity tree, the transforms that hang on it and the active flags that drive component
 * hooks. Transforms store local values and work out world ones by asking their parents, keeping
 * the results until a setter or a re-parenting clears them down the subtree. Entities are owned by
 * their parent's child list or their scene's root list, and SetParent moves that ownership.
 * Activity changes run in two passes: flags for the whole subtree first, then hooks through a
 * shared pending list.
 */
#include "platform/scene/Entity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

namespace wk {

EntityRef::EntityRef(const Entity* e) {
  if (e) {
    index_ = e->slot_index_;
    generation_ = e->slot_generation_;
  }
}

// ---- Transform ----------------------------------------------------------------------------------

Transform* Transform::parent() const {
  return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

// The sink is told only when has_changed goes from false to true, so a transform is listed once
// until the flag is cleared. The walk down the children cannot stop early at a transform already
// flagged: its world pose may have been worked out again since.
void Transform::MarkChanged() {
  if (!has_changed && move_sink) move_sink->push_back(this);
  has_changed = true;
  known_ = 0;
  Touched();
  for (const auto& c : owner_->children_) c->transform_.MarkChanged();
}

// Unlike MarkChanged, this leaves has_changed and the sink alone. SetParent goes on to MarkChanged
// by either of its branches, which is where a re-parenting is reported as a move.
void Transform::ForgetWorldPose() {
  known_ = 0;
  Touched();
  for (const auto& c : owner_->children_) c->transform_.ForgetWorldPose();
}

void Transform::set_local_position(const Vec3& p) {
  local_position_ = p;
  MarkChanged();
}
void Transform::set_local_rotation(const Quat& q) {
  // Normalised on the way in, so rounding errors do not pile up over many small Rotate calls.
  local_rotation_ = glm::normalize(q);
  MarkChanged();
}
void Transform::set_local_scale(const Vec3& s) {
  local_scale_ = s;
  MarkChanged();
}

// Applied to a point, this scales, then rotates, then translates, then does the same for each
// ancestor. Nothing is kept between calls, so each one walks up to the root.
glm::mat4 Transform::LocalToWorld() const {
  glm::mat4 m = glm::translate(glm::mat4(1), local_position_) * glm::mat4_cast(local_rotation_) *
                glm::scale(glm::mat4(1), local_scale_);
  if (Transform* p = parent()) return p->LocalToWorld() * m;
  return m;
}

// A root's local position is its world position, so the kept value is used only below a root. A
// first read also fills in what the parent chain needs for its own answer only where that is asked
// for: TransformPoint goes through the ancestors' local values, not their kept positions.
Vec3 Transform::position() const {
  Transform* p = parent();
  if (!p) return local_position_;
  if (!(known_ & kKnowsPosition)) {
    world_position_ = p->TransformPoint(local_position_);
    known_ |= kKnowsPosition;
  }
  return world_position_;
}

Quat Transform::rotation() const {
  Transform* p = parent();
  if (!p) return local_rotation_;
  if (!(known_ & kKnowsRotation)) {
    world_rotation_ = p->rotation() * local_rotation_;
    known_ |= kKnowsRotation;
  }
  return world_rotation_;
}

// Multiplies the scales axis by axis and ignores rotations, so under a turned parent with uneven
// scale it only approximates the true world scale.
Vec3 Transform::lossy_scale() const {
  Transform* p = parent();
  if (!p) return local_scale_;
  if (!(known_ & kKnowsScale)) {
    world_scale_ = p->lossy_scale() * local_scale_;
    known_ |= kKnowsScale;
  }
  return world_scale_;
}

void Transform::set_position(const Vec3& p) {
  if (Transform* par = parent())
    set_local_position(par->InverseTransformPoint(p));
  else
    set_local_position(p);
}

void Transform::set_rotation(const Quat& q) {
  // rotation() is the parent's rotation times the local one, so the parent's inverse must stand on
  // the left to give q back.
  if (Transform* par = parent())
    set_local_rotation(glm::inverse(par->rotation()) * q);
  else
    set_local_rotation(q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  // As set_position then set_rotation, telling the children once.
  if (Transform* par = parent()) {
    local_position_ = par->InverseTransformPoint(p);
    local_rotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
  } else {
    local_position_ = p;
    local_rotation_ = glm::normalize(q);
  }
  MarkChanged();
}

namespace {
// Groups like "Game/Pool/Zebra" neither move, turn nor scale what they hold, and a point goes
// through them unchanged: bit for bit when none of its coordinates is zero, infinite or NaN, since
// every term the sums add to it or take from it is then a zero of either sign. (A zero coordinate
// might come out as a zero of the other sign, so such points take the long way.)
bool IsIdentity(const Transform& t) {
  const Vec3 p = t.local_position(), s = t.local_scale();
  const Quat q = t.local_rotation();
  return p.x == 0 && p.y == 0 && p.z == 0 && s.x == 1 && s.y == 1 && s.z == 1 && q.w == 1 &&
         q.x == 0 && q.y == 0 && q.z == 0;
}
bool PassesUnchanged(const Vec3& v) {
  auto plain = [](float x) {
    const float a = std::fabs(x);
    // NaN fails the first comparison, as does either zero; infinity fails the second.
    return a > 0 && a <= std::numeric_limits<float>::max();
  };
  return plain(v.x) && plain(v.y) && plain(v.z);
}
}  // namespace

// With position (1,0,0), scale 2 and no rotation, (3,1,1) becomes (6,2,2) and then (7,2,2), which
// the parent then transforms in turn.
Vec3 Transform::TransformPoint(const Vec3& p) const {
  const Vec3 local = IsIdentity(*this) && PassesUnchanged(p)
                         ? p
                         : local_rotation_ * (local_scale_ * p) + local_position_;
  if (Transform* par = parent()) return par->TransformPoint(local);
  return local;
}

// Undoes the ancestors first, from the root down, then this transform's translation, rotation and
// scale in that order. With position (1,0,0) and scale 2, (7,2,2) becomes (6,2,2) and then
// (3,1,1). An axis scaled to zero cannot be undone and gives 0 instead of infinity or NaN.
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  Vec3 in_parent = p;
  if (Transform* par = parent()) in_parent = par->InverseTransformPoint(p);
  if (IsIdentity(*this) && PassesUnchanged(in_parent)) return in_parent;
  Vec3 v = glm::inverse(local_rotation_) * (in_parent - local_position_);
  auto safe_div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safe_div(v.x, local_scale_.x), safe_div(v.y, local_scale_.y),
          safe_div(v.z, local_scale_.z)};
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 d = target - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it was.
  if (glm::dot(d, d) < 1e-12f) return;
  set_rotation(LookRotation(d, up));
}

// Multiplying on the right turns about the transform's own axes; multiplying the world rotation on
// the left turns about the world's axes.
void Transform::Rotate(const Vec3& euler, Space space) {
  const Quat q = EulerToQuat(euler);
  if (space == Space::Self)
    set_local_rotation(local_rotation_ * q);
  else
    set_rotation(q * rotation());
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
  if (space == Space::Self)
    set_local_rotation(local_rotation_ * AngleAxis(degrees, axis));
  else
    set_rotation(AngleAxis(degrees, axis) * rotation());
}

// In Self space the delta is turned but not scaled, so its length is in world units even on a
// scaled entity.
void Transform::Translate(const Vec3& delta, Space space) {
  if (space == Space::Self)
    set_position(position() + rotation() * delta);
  else
    set_position(position() + delta);
}

void Transform::SetParent(Transform* parent, bool keep_world) {
  owner_->SetParent(parent ? parent->owner_ : nullptr, keep_world);
}

int Transform::child_count() const {
  return owner_->child_count();
}

Transform* Transform::GetChild(int index) const {
  Entity* c = owner_->child(index);
  return c ? &c->transform_ : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  Entity* e = owner_->FindChild(path);
  return e ? &e->transform_ : nullptr;
}

int Transform::GetSiblingIndex() const {
  return owner_->sibling_index();
}
void Transform::SetSiblingIndex(int index) {
  owner_->set_sibling_index(index);
}
void Transform::SetAsLastSibling() {
  // Far beyond any real list; set_sibling_index clamps it to the last place.
  owner_->set_sibling_index(1 << 30);
}
bool Transform::IsChildOf(const Transform& ancestor) const {
  return owner_->IsDescendantOf(ancestor.owner_);
}

// ---- Entity -------------------------------------------------------------------------------------

Entity::Entity(std::string name) : name_(std::move(name)) {
  slot_index_ = detail::SlotTable<Entity>::Get().Acquire(this, slot_generation_);
  World* w = World::TryCurrent();
  // An entity built while no world exists gets id 0.
  instance_id_ = int(w ? w->next_instance_id() : 0);
}

Entity::~Entity() {
  // Children first, then components, and the slot last so handles read null from the start.
  children_.clear();
  components_.clear();
  detail::SlotTable<Entity>::Get().Release(slot_index_);
}

void Entity::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("Layer " + std::to_string(layer) + " of \"" + name_ + "\" is outside 0..31");
    layer = std::clamp(layer, 0, 31);
  }
  if (layer_ != layer) transform_.Touched();
  layer_ = layer;
}

// Only roots carry the scene pointer, so a child climbs to its root. Null when the root belongs to
// no scene.
Scene* Entity::scene() const {
  const Entity* e = this;
  while (e->parent_) e = e->parent_;
  return e->scene_;
}

Entity* Entity::child(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  return children_[size_t(i)].get();
}

int Entity::sibling_index() const {
  // A root without a scene falls back to its own children, where it is never found, and so reports
  // 0.
  const auto& list = parent_ ? parent_->children_ : (scene() ? scene()->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return 0;
}

void Entity::set_sibling_index(int index) {
  Scene* s = parent_ ? nullptr : scene();
  if (!parent_ && !s) return;
  auto& list = parent_ ? parent_->children_ : s->roots_;
  const int from = sibling_index();
  // The index is the final position, counted with this entity already taken out. In A, B, C, D,
  // moving A to 2 leaves B, C, D after the erase and gives B, C, A, D.
  index = std::clamp(index, 0, int(list.size()) - 1);
  if (from == index) return;
  auto holder = std::move(list[size_t(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(holder));
}

// An entity counts as its own descendant. SetParent relies on this to refuse making an entity its
// own parent.
bool Entity::IsDescendantOf(const Entity* ancestor) const {
  for (const Entity* e = this; e; e = e->parent_)
    if (e == ancestor) return true;
  return false;
}

namespace {
// Splits "Name[2]" into the name and the index among same-named siblings.
std::pair<std::string_view, int> SplitSegment(std::string_view seg) {
  if (!seg.empty() && seg.back() == ']') {
    const size_t open = seg.rfind('[');
    if (open != std::string_view::npos) {
      int n = 0;
      auto r = std::from_chars(seg.data() + open + 1, seg.data() + seg.size() - 1, n);
      // The brackets must hold a whole number and nothing else: "Box[2]" gives "Box" and 2, while
      // "Box[a]" or "Box[]" is taken as a plain name.
      if (r.ec == std::errc() && r.ptr == seg.data() + seg.size() - 1)
        return {seg.substr(0, open), n};
    }
  }
  return {seg, 0};
}
}  // namespace

// Entities marked destroyed are skipped without being counted. The search commits to the n-th
// match of each segment: with two siblings named A, "A/B" looks only below the first, even if just
// the second has a B.
Entity* FindInList(const std::vector<std::unique_ptr<Entity>>& list, std::string_view path) {
  const size_t slash = path.find('/');
  const std::string_view seg = path.substr(0, slash);
  const auto [name, nth] = SplitSegment(seg);
  int seen = 0;
  for (const auto& e : list) {
    if (e->destroyed() || e->name() != name) continue;
    if (seen++ != nth) continue;
    if (slash == std::string_view::npos) return e.get();
    return e->FindChild(path.substr(slash + 1));
  }
  return nullptr;
}

Entity* Entity::FindChild(std::string_view path) const {
  if (path.empty()) return nullptr;
  return FindInList(children_, path);
}

// Names are joined without "[n]", so among same-named siblings the path leads FindChild to the
// first.
std::string Entity::Path() const {
  std::string p = name_;
  for (const Entity* e = parent_; e; e = e->parent_) p = e->name_ + "/" + p;
  return p;
}

void Entity::SetParent(Entity* new_parent, bool keep_world) {
  // A null parent is "no change" only for a root already in a scene; an entity with neither goes
  // on to the ownership check below.
  if (new_parent == parent_ && (new_parent || scene_)) return;
  if (new_parent && new_parent->IsDescendantOf(this)) {
    Log::Error("Cannot make \"" + name_ + "\" a child of its own descendant \"" +
               new_parent->name_ + "\"");
    return;
  }
  // The world pose and the scene are read while the old parent chain still stands, since both are
  // found by walking it.
  const Vec3 pos = transform_.position();
  const Quat rot = transform_.rotation();
  const Vec3 scale = transform_.lossy_scale();
  Scene* old_scene = scene();

  // Take the owning pointer out of the old list.
  std::unique_ptr<Entity> self;
  auto take = [&](std::vector<std::unique_ptr<Entity>>& list) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == this) {
        // Ownership moves to `self` before the erase; otherwise erasing the element would delete
        // this entity in the middle of its own method.
        self = std::move(*it);
        list.erase(it);
        return;
      }
  };
  if (parent_)
    take(parent_->children_);
  else if (scene_)
    take(scene_->roots_);
  if (!self) {
    Log::Error("\"" + name_ + "\" is not owned by a scene and cannot be re-parented");
    return;
  }

  set_parent_pointer(new_parent);
  if (new_parent) {
    scene_ = nullptr;
    new_parent->children_.push_back(std::move(self));
  } else {
    // A detached child becomes a root of the scene its old root was in, and of the active scene if
    // there was none.
    Scene* target = old_scene ? old_scene : &World::Current().active_scene();
    scene_ = target;
    target->roots_.push_back(std::move(self));
  }
  if (keep_world) {
    // The setters convert through the new parent, so they must come after set_parent_pointer. For
    // scale, a world scale of 2 under a parent scale of 4 gives a local 0.5; on an axis where the
    // parent's scale is 0, the old world scale is used as the local one.
    transform_.set_position(pos);
    transform_.set_rotation(rot);
    const Vec3 parent_scale = new_parent ? new_parent->transform_.lossy_scale() : Vec3(1);
    auto safe_div = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_.set_local_scale({safe_div(scale.x, parent_scale.x),
                                safe_div(scale.y, parent_scale.y),
                                safe_div(scale.z, parent_scale.z)});
  } else {
    transform_.MarkChanged();
  }
  // Last, because hooks may run here and should find the entity in its new list with its final
  // pose.
  RefreshActive();
}

// Under an inactive parent this changes only the entity's own flag: the hierarchy flag stays
// false, so no hooks run until the parent comes back.
void Entity::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  RefreshActive();
}

namespace {
// Entities whose active-in-hierarchy flag changed and whose hooks are still to run. One list for
// every (nested) refresh: each works on the part it pushed, so steady play allocates nothing.
std::vector<EntityRef>& PendingHooks() {
  static std::vector<EntityRef> pending;
  return pending;
}
}  // namespace

bool Entity::ComputeActive() const {
  // A root is active only while its scene is live. An entity queued for destruction (state 1)
  // stays active; one being torn down (state 2) does not.
  const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : (scene_ && scene_->live_);
  return active_self_ && parent_active && destroy_state_ != 2;
}

void Entity::MarkActive(std::vector<EntityRef>& changed) {
  const bool now = ComputeActive();
  // Stopping here is enough: a child's flag depends on its parent only through this one, so
  // nothing below can have changed on this account. The parent's flag must be up to date before
  // the call.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  changed.push_back(this);
  for (const auto& c : children_) c->MarkActive(changed);
}

// Brings the hooks of one entity in line with its flag (Component::SyncLifecycle). Each
// component's own state says what has run already, so running this twice, or after a hook changed
// the flag again, calls nothing twice.
void Entity::SyncHooks() {
  World* world = World::TryCurrent();
  // By index and with the size read each time, since a hook may add a component and make the
  // vector reallocate.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->SyncLifecycle(world);
}

void Entity::RefreshActive() {
  Entity* self = this;
  RefreshActiveOf(&self, 1);
}

// Flags first, for the whole of every tree, then the hooks in tree order: a hook that looks at
// other entities (its children, other roots of a loading scene) sees them as they will be.
void Entity::RefreshActiveOf(Entity* const* roots, size_t count) {
  std::vector<EntityRef>& pending = PendingHooks();
  // A refresh started from a hook appends after the entries already there and shrinks the list
  // back to its own start. If the outer one pushed 3 entries from 0, the nested one starts at 3
  // and leaves those 3 in place. Indices outlast a reallocation, and the refs read null for an
  // entity that a hook deleted.
  const size_t start = pending.size();
  for (size_t i = 0; i < count; ++i) roots[i]->MarkActive(pending);
  for (size_t i = start; i < pending.size(); ++i)
    if (Entity* e = pending[i].Get()) e->SyncHooks();
  pending.resize(start);
}

Component* Entity::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->entity_ = this;
  // Stored, with entity_ set, before the hooks run, so Awake can already use its entity and be
  // found by GetComponent.
  components_.push_back(std::move(c));
  transform_.Touched();
  raw->SyncLifecycle(World::TryCurrent());
  return raw;
}

Component* Entity::AddComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::Error("Component type " + type.name + " cannot be created by name");
    return nullptr;
  }
  auto c = type.create();
  // Set before attaching, because Awake may run inside AttachComponent and already call methods by
  // name.
  c->type_ = &type;
  return AttachComponent(std::move(c));
}

int Entity::SendMessage(std::string_view name, const MethodArg& arg) {
  if (!active_in_hierarchy_) return 0;
  int n = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (c->CallMethod(name, arg)) ++n;
    // A called method may have switched the entity off, in which case the remaining components get
    // no message. Disabled components on an active entity do get it.
    if (!active_in_hierarchy_) break;
  }
  return n;
}

}  // namespace wk
