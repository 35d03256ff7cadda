// The contact bookkeeping between two steps, on plain records: no physics world is built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/ContactDiff.h"

namespace {

using wk::detail::Contact;
using wk::detail::ContactEvent;
using wk::detail::EventType;

// A pair of colliders `a` and `b` as one step saw it.
Contact Pair(uint32_t a, uint32_t b, bool trigger, float distance, float impulse = 0) {
  Contact c;
  // PairKey puts the lower number in the upper 32 bits whichever order it is given, so Pair(2, 1)
  // and Pair(1, 2) share one key. The merging test below depends on that.
  c.key = wk::detail::PairKey(a, b);
  c.trigger = trigger;
  c.min_distance = distance;
  c.impulse = impulse;
  c.points = 1;
  return c;
}

// The last step's record of a pair whose enter both sides heard.
Contact Heard(Contact c) {
  // These flags decide who hears the exit later. A committed record that skips Heard stands for a
  // pair whose enter reached neither side.
  c.told_lo = c.told_hi = true;
  return c;
}

std::string Name(EventType t) {
  switch (t) {
    case EventType::TriggerExit:
      return "exit";
    case EventType::TriggerEnter:
      return "enter";
    case EventType::TriggerStay:
      return "stay";
    case EventType::CollisionEnter:
      return "collision";
  }
  return "?";
}

struct Step {
  std::vector<Contact> next;
  std::vector<ContactEvent> events;
  // Writes the events in the order they were emitted, so one string comparison checks type, pair
  // and order together. A trigger enter for colliders 1 and 2 reads "enter:1-2", and no events
  // give an empty string.
  std::string Events() const {
    std::string s;
    for (const ContactEvent& e : events)
      s += (s.empty() ? "" : " ") + Name(e.type) + ":" + std::to_string(e.key >> 32) + "-" +
           std::to_string(e.key & 0xffffffffu);
    return s;
  }
};

// Takes `gathered` by value because MergeByPair works in place. The merge has to come first: it
// leaves one record per pair, in pair order, whatever order a case lists them in. `committed` goes
// in as written, so the cases list it in pair order themselves.
Step Diff(const std::vector<Contact>& committed, std::vector<Contact> gathered) {
  Step s;
  std::vector<ContactEvent> scratch;
  wk::detail::MergeByPair(gathered);
  wk::detail::DiffContacts(committed, gathered, s.next, s.events, scratch);
  return s;
}

struct DiffCase {
  const char* name;
  std::vector<Contact> committed;
  std::vector<Contact> gathered;
  const char* events;
  size_t kept;  // pairs in contact after the step
};

class ContactDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ContactDiff, TurnsTwoStepsIntoEvents) {
  const DiffCase& c = GetParam();
  const Step s = Diff(c.committed, c.gathered);
  EXPECT_EQ(s.Events(), c.events);
  EXPECT_EQ(s.next.size(), c.kept);
}

// For a new solid pair, 0.0005 apart counts as touching and 0.02 does not, unless an impulse shows
// the solver pushed. Once begun, a collision survives even at 0.03. A trigger has no such slack:
// 0.01 apart already ends it. In the last case the kept pairs are 1-3, 1-4, 1-5 and 4-5, while 1-2
// and 2-3 have left, which makes 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactDiff,
    ::testing::Values(
        DiffCase{"TriggerOverlapEnters", {}, {Pair(1, 2, true, -0.01f)}, "enter:1-2", 1},
        DiffCase{"TriggerMerelyNearIsNothing", {}, {Pair(1, 2, true, 0.02f)}, "", 0},
        DiffCase{"TriggerStillOverlappingStays",
                 {Heard(Pair(1, 2, true, -0.1f))},
                 {Pair(1, 2, true, -0.1f)},
                 "stay:1-2",
                 1},
        DiffCase{"TriggerGoneExits", {Heard(Pair(1, 2, true, -0.1f))}, {}, "exit:1-2", 0},
        DiffCase{"TriggerSeparatedExits",
                 {Heard(Pair(1, 2, true, -0.1f))},
                 {Pair(1, 2, true, 0.01f)},
                 "exit:1-2",
                 0},
        // Nobody heard the enter (a callback ended it first): nobody hears the exit.
        DiffCase{"UnheardTriggerLeavesQuietly", {Pair(1, 2, true, -0.1f)}, {}, "", 0},
        DiffCase{"TouchWithinSlopCollides", {}, {Pair(3, 4, false, 0.0005f)}, "collision:3-4", 1},
        DiffCase{"NearButNotPushedIsNoCollision", {}, {Pair(3, 4, false, 0.02f)}, "", 0},
        DiffCase{"PushedApartCollides", {}, {Pair(3, 4, false, 0.02f, 0.5f)}, "collision:3-4", 1},
        // A collision lasts while points are kept, even a little apart, and says nothing more.
        DiffCase{"CollisionGoesOnQuietly",
                 {Heard(Pair(3, 4, false, 0))},
                 {Pair(3, 4, false, 0.03f)},
                 "",
                 1},
        DiffCase{"TriggerTurnedSolidEndsAndStartsAgain",
                 {Heard(Pair(1, 2, true, -0.1f))},
                 {Pair(1, 2, false, -0.1f)},
                 "exit:1-2 collision:1-2",
                 1},
        // Exits first, then enters, stays and collisions, each in pair order.
        DiffCase{"EventsComeInGroups",
                 {Heard(Pair(1, 2, true, -0.1f)), Heard(Pair(1, 5, true, -0.1f)),
                  Heard(Pair(2, 3, true, -0.1f))},
                 {Pair(4, 5, false, 0), Pair(1, 5, true, -0.1f), Pair(1, 3, true, -0.1f),
                  Pair(1, 4, true, -0.1f)},
                 "exit:1-2 exit:2-3 enter:1-3 enter:1-4 stay:1-5 collision:4-5",
                 4}),
    [](const ::testing::TestParamInfo<DiffCase>& i) { return std::string(i.param.name); });

// A continuing pair mixes two records: the told flags and the start velocity come from the old
// one, the distance from the fresh one. Losing the flags would make the lower side hear its enter
// twice or the higher side never hear it.
TEST(ContactDiffRecords, ContinuingPairsKeepWhoHeardAndTheirStartVelocity) {
  Contact old = Pair(1, 2, true, -0.1f);
  old.told_lo = true;  // the higher side has not heard the enter yet
  old.v_lo = {1, 0, 0};
  Contact fresh = Pair(7, 8, false, 0);
  fresh.told_lo = fresh.told_hi = true;  // whatever Bullet's side says, a new pair is unheard
  const Step s = Diff({old}, {Pair(1, 2, true, -0.2f), fresh});
  ASSERT_EQ(s.next.size(), 2u);
  EXPECT_FALSE(s.next[0].started);
  EXPECT_TRUE(s.next[0].told_lo);
  EXPECT_FALSE(s.next[0].told_hi);
  EXPECT_EQ(s.next[0].v_lo, wk::Vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(s.next[0].min_distance, -0.2f);
  EXPECT_TRUE(s.next[1].started);
  // The flags set on `fresh` above must be dropped. If they were carried over, the sides would
  // count as told of an enter that was never sent.
  EXPECT_FALSE(s.next[1].told_lo || s.next[1].told_hi);
}

TEST(ContactDiffRecords, ExitsCarryTheSidesThatHeardTheEnter) {
  Contact old = Pair(1, 2, true, -0.1f);
  old.told_lo = true;
  // With nothing gathered the pair has ended, and its told flags become the event's tell flags:
  // only the lower side heard the enter, so only it gets the exit.
  const Step s = Diff({old}, {});
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_TRUE(s.events[0].tell_lo);
  EXPECT_FALSE(s.events[0].tell_hi);
}

// Records a and c are the same pair with b between them, so the merge must join records that are
// not neighbours. Impulses add up to 1 + 2 = 3, point sums to 1 + 3 = 4 over 2 points, and the
// distance is the smaller of 0.01 and -0.02.
TEST(ContactDiffRecords, PointsOfOnePairAreSummedIntoOneRecord) {
  Contact a = Pair(2, 1, false, 0.01f, 1);
  a.point_sum = {1, 0, 0};
  Contact b = Pair(3, 4, false, 0, 0);
  Contact c = Pair(1, 2, false, -0.02f, 2);
  c.point_sum = {3, 0, 0};
  std::vector<Contact> all{a, b, c};
  wk::detail::MergeByPair(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].key, wk::detail::PairKey(1, 2));
  EXPECT_EQ(all[0].points, 2);
  EXPECT_FLOAT_EQ(all[0].impulse, 3);
  EXPECT_FLOAT_EQ(all[0].min_distance, -0.02f);
  EXPECT_EQ(all[0].point_sum, wk::Vec3(4, 0, 0));
}

}  // namespace
