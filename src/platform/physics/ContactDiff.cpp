/*
 * Reduces a step's raw contact points to one record per pair, then finds what began, went on or
 * ended by walking two key-sorted lists side by side. MergeByPair has to run on the gathered
 * records before DiffContacts, which relies on both lists being sorted with each key present once.
 * Touching is the shared test for whether a pair may start or go on.
 */
#include "platform/physics/ContactDiff.h"

#include <algorithm>

namespace wk::detail {

void MergeByPair(std::vector<Contact>& gathered) {
  std::sort(gathered.begin(), gathered.end(),
            [](const Contact& a, const Contact& b) { return a.key < b.key; });
  // w never passes r, so the merge can write into the list it reads. Keys 5, 5, 9 become slot 0
  // (both fives summed) and slot 1, and the list shrinks to 2.
  size_t w = 0;
  for (size_t r = 0; r < gathered.size(); ++r) {
    if (w > 0 && gathered[w - 1].key == gathered[r].key) {
      Contact& into = gathered[w - 1];
      const Contact& from = gathered[r];
      into.normal_sum += from.normal_sum;
      into.point_sum += from.point_sum;
      into.impulse += from.impulse;
      into.min_distance = std::min(into.min_distance, from.min_distance);
      into.points += from.points;
    } else {
      gathered[w++] = gathered[r];
    }
  }
  gathered.resize(w);
}

bool Touching(const Contact& k, bool was_touching) {
  if (k.trigger) return k.min_distance < 0;
  return was_touching || k.min_distance <= kTouchSlop || k.impulse > 0;
}

void DiffContacts(const std::vector<Contact>& committed, const std::vector<Contact>& gathered,
                  std::vector<Contact>& next, std::vector<ContactEvent>& events,
                  std::vector<ContactEvent>& scratch) {
  auto event = [&](EventType type, uint64_t key) {
    ContactEvent e;
    e.type = type;
    e.key = key;
    events.push_back(e);
  };
  auto start = [&](const Contact& k) {
    if (!Touching(k, false)) return;
    Contact c = k;
    c.told_lo = c.told_hi = false;
    c.started = true;
    next.push_back(c);
    event(c.trigger ? EventType::TriggerEnter : EventType::CollisionEnter, c.key);
  };
  auto end = [&](const Contact& o) {
    // Solid pairs end without an event, and so does a trigger whose enter neither side heard.
    if (!o.trigger || !(o.told_lo || o.told_hi)) return;
    ContactEvent e;
    e.type = EventType::TriggerExit;
    e.key = o.key;
    e.lo = o.p_lo;
    e.hi = o.p_hi;
    e.tell_lo = o.told_lo;
    e.tell_hi = o.told_hi;
    events.push_back(e);
  };

  next.clear();
  events.clear();
  size_t i = 0, j = 0;
  while (i < committed.size() || j < gathered.size()) {
    // The smaller key goes first. With committed 3, 7 and gathered 7, 9, pair 3 ends, 7 is
    // compared and 9 starts.
    if (j >= gathered.size() || (i < committed.size() && committed[i].key < gathered[j].key)) {
      end(committed[i++]);
      continue;
    }
    if (i >= committed.size() || gathered[j].key < committed[i].key) {
      start(gathered[j++]);
      continue;
    }
    const Contact& o = committed[i++];
    const Contact& k = gathered[j++];
    // With was_touching set a solid pair passes Touching whatever its distance, so only separated
    // triggers and pairs that changed kind get in here.
    if (o.trigger != k.trigger || !Touching(k, true)) {
      end(o);
      if (o.trigger != k.trigger) start(k);
      continue;
    }
    Contact c = k;
    c.started = false;
    c.told_lo = o.told_lo;
    c.told_hi = o.told_hi;
    c.v_lo = o.v_lo;
    c.v_hi = o.v_hi;
    next.push_back(c);
    if (c.trigger) event(EventType::TriggerStay, c.key);
  }
  // Exits, then enters, stays and collisions, each in pair order. By hand: std::stable_sort
  // takes a heap buffer every step.
  scratch.clear();
  for (EventType type : {EventType::TriggerExit, EventType::TriggerEnter, EventType::TriggerStay,
                         EventType::CollisionEnter})
    for (const ContactEvent& e : events)
      if (e.type == type) scratch.push_back(e);
  // Swapping keeps the capacity of both buffers for the next step.
  events.swap(scratch);
}

}  // namespace wk::detail
