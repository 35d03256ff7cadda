/*
 * Turns an animator's state and clip progress, or the distance covered when it idles, into a pose,
 * and the pose into matrices. ComputeFigurePose reads the current state and blends in the next one
 * during a transition. FigureRootMatrix then places the whole figure and FigurePartMatrix moves
 * single parts within it, using the kinds PartKindOf finds from part names. Nothing is remembered
 * between calls, so equal input gives equal poses.
 */
#include "platform/graphics/FigurePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace wk {
namespace {

constexpr float kTau = 6.28318530717959f;
constexpr float kPi = 3.14159265358979f;

bool Has(std::string_view s, std::string_view word) {
  return s.find(word) != std::string_view::npos;
}

// Eases from 0 to 1 with no jerk at either edge: Smooth(0, 0.35, 0.175) is 0.5. The edges must
// differ, or the division is by zero.
float Smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Rises over the first part of a one-shot clip, holds, and settles back at its end.
float Envelope(float t, float in, float out) {
  // With in and out both 0.2 this reaches 1 at t = 0.2, holds until 0.8 and is back at 0 at t = 1.
  return Smooth(0, in, t) * (1 - Smooth(1 - out, 1, t));
}

// Reads right to left: move the pivot to the origin, apply m, move back. A rotation therefore
// leaves the pivot where it was.
glm::mat4 AroundPivot(const Vec3& pivot, const glm::mat4& m) {
  return glm::translate(glm::mat4(1), pivot) * m * glm::translate(glm::mat4(1), -pivot);
}

glm::mat4 RotX(float degrees) {
  return glm::rotate(glm::mat4(1), degrees * kDeg2Rad, {1, 0, 0});
}
glm::mat4 RotY(float degrees) {
  return glm::rotate(glm::mat4(1), degrees * kDeg2Rad, {0, 1, 0});
}
glm::mat4 RotZ(float degrees) {
  return glm::rotate(glm::mat4(1), degrees * kDeg2Rad, {0, 0, 1});
}

}  // namespace

// Matches case-sensitive substrings and the first hit wins, so the order matters: "RunAttack" is
// an Attack because that test comes before Run. A name that matches nothing, even an empty one, is
// Idle.
FigureAction FigureActionOf(std::string_view s) {
  if (Has(s, "Death") || Has(s, "Dead") || Has(s, "Die")) return FigureAction::Death;
  if (Has(s, "Sleep")) return FigureAction::Sleep;
  if (Has(s, "Attack")) return FigureAction::Attack;
  if (Has(s, "Hit") || Has(s, "Damage")) return FigureAction::Hit;
  if (Has(s, "Eat") || Has(s, "Drink")) return FigureAction::Eat;
  if (Has(s, "Jump")) return FigureAction::Jump;
  if (Has(s, "Run")) return FigureAction::Run;
  if (Has(s, "Walk")) return FigureAction::Walk;
  return FigureAction::Idle;
}

PartKind PartKindOf(std::string_view part) {
  std::string_view p = part;
  // Pairs and numbered copies: "ear_l", "horn_r", "horn2".
  while (!p.empty() && std::isdigit(static_cast<unsigned char>(p.back()))) p.remove_suffix(1);
  // Runs after the digits are gone, so "ear_l2" becomes "ear_l" and then "ear".
  if (p.size() > 2 && p[p.size() - 2] == '_' && (p.back() == 'l' || p.back() == 'r'))
    p.remove_suffix(2);
  if (p == "body") return PartKind::Body;
  if (p == "head") return PartKind::Head;
  if (p == "neck") return PartKind::Neck;
  // Legs compare the untrimmed name, so "leg_fl2" ends up as Other.
  if (part == "leg_fl") return PartKind::LegFrontLeft;
  if (part == "leg_fr") return PartKind::LegFrontRight;
  if (part == "leg_bl") return PartKind::LegBackLeft;
  if (part == "leg_br") return PartKind::LegBackRight;
  if (p == "tail") return PartKind::Tail;
  if (p == "horn") return PartKind::Horn;
  if (p == "tusk") return PartKind::Tusk;
  if (p == "ear") return PartKind::Ear;
  if (p == "eye") return PartKind::Eye;
  if (p == "nose" || p == "snout") return PartKind::Nose;
  if (p == "beak") return PartKind::Beak;
  if (p == "mane") return PartKind::Mane;
  if (p == "wing") return PartKind::Wing;
  return PartKind::Other;
}

// These are the kinds that share the head's matrix in FigurePartMatrix; keep the two lists in
// step.
bool RidesOnHead(PartKind k) {
  return k == PartKind::Horn || k == PartKind::Tusk || k == PartKind::Ear || k == PartKind::Eye ||
         k == PartKind::Nose || k == PartKind::Beak;
}

bool IsLeg(PartKind k) {
  return k == PartKind::LegFrontLeft || k == PartKind::LegFrontRight ||
         k == PartKind::LegBackLeft || k == PartKind::LegBackRight;
}

namespace {

FigurePose StatePose(const FigureMotion& m, std::string_view state, float normalized_time,
                     bool loop) {
  FigurePose p;
  p.action = m.has_animator ? FigureActionOf(state) : FigureAction::Idle;
  // One-shot states are read by their progress; looping ones by their cycle.
  const float nt = std::isfinite(normalized_time) ? std::max(normalized_time, 0.0f) : 0.0f;
  const float frac = nt - std::floor(nt);
  // At a normalized time of 2.25 a looping state reads 0.25 and a one-shot reads 1. Using frac for
  // both would throw a finished one-shot back to its start.
  const float once = loop ? frac : std::min(nt, 1.0f);
  const float cycle = kTau * frac;
  switch (p.action) {
    case FigureAction::Walk:
      p.gait_phase = cycle;
      p.leg_swing = 26;
      // Two dips per cycle, one for each diagonal pair's step. The value is a fraction of body
      // height, which FigureRootMatrix multiplies in.
      p.bob = -0.025f * std::cos(2 * cycle);
      p.tail_swing = 10 * std::sin(cycle);
      p.head_pitch = 3 * std::sin(2 * cycle);
      break;
    case FigureAction::Run:
      p.gait_phase = cycle;
      p.leg_swing = 42;
      p.bob = 0.06f * std::abs(std::sin(cycle));
      p.tail_swing = 6 * std::sin(cycle);
      p.head_pitch = 6 * std::sin(2 * cycle) - 4;
      break;
    case FigureAction::Attack: {
      // A short wind-up, then the thrust peaking a little before the middle of the clip.
      const float windup = Envelope(std::clamp(once / 0.2f, 0.0f, 1.0f), 0.5f, 0.5f);
      // Runs from 0.15 to 0.7 of the clip and peaks at 0.425.
      const float thrust = std::sin(kPi * std::clamp((once - 0.15f) / 0.55f, 0.0f, 1.0f));
      // The wind-up peaks at 0.1 of the clip and is gone by 0.2, overlapping the start of the
      // thrust so the figure does not stop between them.
      p.flinch = 0.35f * windup * (once < 0.2f ? 1.0f : 0.0f);
      p.lunge = thrust;
      p.head_pitch = 18 * thrust;
      p.leg_swing = 18 * thrust;
      // At a quarter cycle the sine in FigurePartMatrix is 1, so leg_swing becomes a fixed spread:
      // one diagonal pair at plus the angle, the other at minus.
      p.gait_phase = kPi * 0.5f;
      break;
    }
    case FigureAction::Hit:
      p.flinch = std::sin(kPi * once);
      p.head_pitch = -12 * p.flinch;
      break;
    case FigureAction::Eat: {
      const float down = Envelope(once, 0.2f, 0.2f);
      // Four small nods per clip on top of the lowered head; scaling them by down fades them out
      // at both ends.
      p.head_pitch = 40 * down + 6 * down * std::sin(kTau * 4 * once);
      p.head_drop = 0.6f * down;
      break;
    }
    case FigureAction::Jump:
      p.leg_fold = 0.5f * std::sin(kPi * once);
      p.tail_swing = 0;
      break;
    case FigureAction::Sleep:
      // Takes nt rather than the wrapped fraction so a looping sleep stays down. At 1.1 the
      // fraction would be 0.1 and the figure would be mostly up again. Death's fall does the same.
      p.lie = Smooth(0, 0.3f, nt);
      p.leg_fold = p.lie;
      p.head_pitch = 15 * p.lie;
      p.head_drop = 0.5f * p.lie;
      p.bob = 0.012f * std::sin(cycle);
      break;
    case FigureAction::Death:
      p.fall = Smooth(0, 0.35f, nt);
      p.leg_swing = 14 * p.fall;
      p.gait_phase = kPi * 0.5f;
      p.head_pitch = -10 * p.fall;
      break;
    case FigureAction::Idle:
      p.bob = 0.01f * std::sin(cycle);
      p.tail_swing = 12 * std::sin(2 * cycle);
      p.head_pitch = 4 * std::sin(cycle + 1.0f);
      p.wing_flap = 0;
      break;
  }
  // Idle (or no animator at all) while the figure moves over the ground: walk by its speed. A
  // disabled animator means "hold still", so it gets no gait either.
  const bool frozen = m.has_animator && !m.animator_enabled;
  // Unknown state names arrive here as Idle too, so they also get a walk. Only the gait fields are
  // replaced; the idle head motion stays.
  if (p.action == FigureAction::Idle && !frozen && m.ground_speed > 0.3f &&
      std::isfinite(m.distance)) {
    constexpr float kStride = 1.4f;  // ground covered per full gait cycle
    const float speed = std::min(m.ground_speed, 12.0f);
    // Tied to distance rather than time so the feet keep pace with the ground: 3.5 covered is 2.5
    // strides, which leaves half a cycle.
    p.gait_phase = kTau * (m.distance / kStride - std::floor(m.distance / kStride));
    // Grows from 18 degrees at speed 0.3 to 42 at 5.3, the same swing as Run, and stays there
    // above that.
    p.leg_swing = 18 + 24 * std::clamp((speed - 0.3f) / 5.0f, 0.0f, 1.0f);
    p.bob = -0.025f * std::cos(2 * p.gait_phase);
    p.tail_swing = 8 * std::sin(p.gait_phase);
  }
  if (p.action == FigureAction::Idle || p.action == FigureAction::Walk ||
      p.action == FigureAction::Run)
    p.wing_flap = 25 * std::sin(2 * cycle);
  return p;
}

}  // namespace

FigurePose BlendFigurePoses(const FigurePose& a, const FigurePose& b, float t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  if (t <= 0) return a;
  if (t >= 1) return b;
  // Fields not mixed below, such as action and gait_phase, come from the nearer pose. A phase is
  // an angle that wraps: averaging 0.1 and 6.2 would land half a cycle away from both.
  FigurePose p = t < 0.5f ? a : b;
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  p.leg_swing = mix(a.leg_swing, b.leg_swing);
  p.leg_fold = mix(a.leg_fold, b.leg_fold);
  p.bob = mix(a.bob, b.bob);
  p.lunge = mix(a.lunge, b.lunge);
  p.flinch = mix(a.flinch, b.flinch);
  p.fall = mix(a.fall, b.fall);
  p.lie = mix(a.lie, b.lie);
  p.head_pitch = mix(a.head_pitch, b.head_pitch);
  p.head_drop = mix(a.head_drop, b.head_drop);
  p.tail_swing = mix(a.tail_swing, b.tail_swing);
  p.wing_flap = mix(a.wing_flap, b.wing_flap);
  return p;
}

FigurePose ComputeFigurePose(const FigureMotion& m) {
  const FigurePose now = StatePose(m, m.state, m.normalized_time, m.loop);
  // Written as a negated comparison so that a NaN blend also keeps the current pose.
  if (!m.has_animator || m.next_state.empty() || !(m.blend > 0)) return now;
  return BlendFigurePoses(now, StatePose(m, m.next_state, m.next_normalized_time, m.next_loop),
                          m.blend);
}

// Each step multiplies on the right, so the last one acts on the figure first: it lunges about its
// body centre, then bobs and sinks, and the fall tips over the result.
glm::mat4 FigureRootMatrix(const FigurePose& p, const FigureMetrics& f) {
  glm::mat4 m(1);
  const Vec3 body_centre{0, f.body_height, 0};
  if (p.fall > 0) {
    // Over onto the left side, about the ground line, lifted so the flank rests on the ground.
    m = glm::translate(m, {0, f.half_width * p.fall, 0}) * RotZ(90 * p.fall);
  }
  if (p.lie > 0) m = glm::translate(m, {0, -0.85f * f.leg_length * p.lie, 0});
  if (p.bob != 0) m = glm::translate(m, {0, p.bob * f.body_height, 0});
  if (p.lunge != 0 || p.flinch != 0) {
    // A full lunge moves 22 percent of the length forward with the nose 8 degrees down; the
    // attack's wind-up flinch of 0.35 moves about 4 percent back.
    const float along = (0.22f * p.lunge - 0.12f * p.flinch) * f.length;
    m = glm::translate(m, {0, 0, along}) *
        AroundPivot(body_centre, RotX(8 * p.lunge - 6 * p.flinch));
  }
  return m;
}

// The pivots are in the same space as offset, so the matrix belongs to the left of the part's own
// placement. Parts with nothing to do get the identity.
glm::mat4 FigurePartMatrix(const FigurePose& p, const FigureMetrics& f, PartKind kind,
                           const Vec3& offset, const Quat& rotation, const Vec3& size) {
  const Vec3 axis_y = rotation * Vec3(0, 1, 0);
  const Vec3 axis_z = rotation * Vec3(0, 0, 1);
  auto head = [&]() {
    // Every head part turns about the one head_pivot, not its own centre, which keeps eyes and
    // horns attached while the head nods.
    glm::mat4 m = glm::translate(
        glm::mat4(1), {0, -p.head_drop * 0.5f * f.body_height, 0.25f * p.lunge * f.length * 0.5f});
    return m * AroundPivot(f.head_pivot, RotX(p.head_pitch));
  };
  switch (kind) {
    case PartKind::LegFrontLeft:
    case PartKind::LegFrontRight:
    case PartKind::LegBackLeft:
    case PartKind::LegBackRight: {
      const bool front = kind == PartKind::LegFrontLeft || kind == PartKind::LegFrontRight;
      // Diagonal pairs move together, as in a trot.
      const bool in_phase = kind == PartKind::LegFrontLeft || kind == PartKind::LegBackRight;
      const float phase = p.gait_phase + (in_phase ? 0.0f : kPi);
      float angle = p.leg_swing * std::sin(phase);
      // Folding: front feet forward (negative about X), hind feet back.
      angle += (front ? -80.0f : 80.0f) * p.leg_fold;
      if (angle == 0) return glm::mat4(1);
      // The top end of the leg along its own axis: an upright leg centred at height 0.3 and 0.6
      // tall swings from 0.6.
      const Vec3 hip = offset + axis_y * (0.5f * size.y);
      return AroundPivot(hip, RotX(angle));
    }
    case PartKind::Head:
    case PartKind::Horn:
    case PartKind::Tusk:
    case PartKind::Ear:
    case PartKind::Eye:
    case PartKind::Nose:
    case PartKind::Beak:
      return head();
    case PartKind::Neck:
      // Turns about the neck's lower end by half the head's pitch, which spreads the bend between
      // body and head.
      return AroundPivot(offset - axis_y * (0.5f * size.y), RotX(0.5f * p.head_pitch));
    case PartKind::Tail: {
      if (p.tail_swing == 0) return glm::mat4(1);
      // The tail's front end, where it meets the body, stays still while the tip sweeps sideways.
      const Vec3 root = offset + axis_z * (0.5f * size.z);
      return AroundPivot(root, RotY(p.tail_swing));
    }
    case PartKind::Wing: {
      if (p.wing_flap == 0) return glm::mat4(1);
      // The sign mirrors both pivot and angle, so the two wings rise together. A wing 0.4 wide
      // centred at x = -0.5 hinges at its inner edge, -0.3.
      const float side = offset.x >= 0 ? 1.0f : -1.0f;
      const Vec3 shoulder{offset.x - side * 0.5f * size.x, offset.y, offset.z};
      return AroundPivot(shoulder, RotZ(side * p.wing_flap));
    }
    // These follow the root matrix alone, so a mane stays with the body when the head nods.
    case PartKind::Body:
    case PartKind::Mane:
    case PartKind::Other:
      break;
  }
  return glm::mat4(1);
}

}  // namespace wk
