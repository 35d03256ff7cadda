#pragma once
// The bookkeeping of contacts between physics steps, free of Bullet: a step's contact points are
// merged into one record per pair of colliders, compared with the pairs of the last step, and
// turned into trigger exit / enter / stay and collision enter events. The physics world reads
// the points from Bullet and delivers the events; everything in between lives here, so it can be
// tested with plain records.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Handle.h"

namespace wk::detail {

struct ColliderLink;

// A collision starts once the shapes are this close (or the solver pushes them apart), so a body
// that Bullet reports a couple of centimetres early does not get its enter before its impact.
constexpr float kTouchSlop = 0.001f;

// Who receives a contact's callbacks on one side: the collider's entity and its body's entity.
struct Party {
  Ref<Collider> collider;
  EntityRef entity;
  EntityRef body_entity;  // unset when static or the same entity
  uint32_t id = 0;
};

struct Contact {
  uint64_t key = 0;  // lower id << 32 | higher id
  ColliderLink* lo = nullptr;
  ColliderLink* hi = nullptr;
  bool trigger = false;
  // Which sides have heard its enter: an exit goes to those only (a callback may end the pair
  // between telling one side and the other).
  bool told_lo = false, told_hi = false;
  bool started = false;  // new this step: its parties and velocities are still to be filled in
  float min_distance = 0;
  float impulse = 0;  // sum of the solver's impulses
  Vec3 point_sum{0};
  Vec3 normal_sum{0};  // from hi towards lo
  int points = 0;
  Vec3 v_lo{0}, v_hi{0};  // velocities at the contact before the step
  Party p_lo, p_hi;
};

enum class EventType { TriggerExit, TriggerEnter, TriggerStay, CollisionEnter };

struct ContactEvent {
  EventType type;
  uint64_t key = 0;
  Party lo, hi;  // exits carry their parties: the pair is no longer listed
  bool tell_lo = false, tell_hi = false;
  bool done = false;
};

struct PendingExit {
  Party lo, hi;
  bool tell_lo = false, tell_hi = false;
};

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a;
}

// Sorts the records by pair and sums those of one pair (points, normals, impulses; the smallest
// distance) into the first of them.
void MergeByPair(std::vector<Contact>& gathered);

// Whether a pair counts as in contact: a trigger when the shapes overlap; a collision when they
// are within kTouchSlop or pushed apart, and for as long as Bullet keeps points once it started.
bool Touching(const Contact& k, bool was_touching);

// Compares this step's pairs (`gathered`, merged) with the last step's (`committed`, sorted by
// key). `next` receives the pairs in contact now, in key order: continuing ones keep what their
// sides have heard and their velocities, new ones have `started` set. `events` receives trigger
// exits, then enters, stays and collision enters, each group in pair order; an exit goes only to
// the sides that heard the enter, and a pair that turns from trigger to solid or back ends and
// starts again. `scratch` is a buffer kept by the caller, so a step allocates nothing.
void DiffContacts(const std::vector<Contact>& committed, const std::vector<Contact>& gathered,
                  std::vector<Contact>& next, std::vector<ContactEvent>& events,
                  std::vector<ContactEvent>& scratch);

}  // namespace wk::detail
