#pragma once
// Procedural posing of figures built from Shapes. A figure is the entity with an animator and the
// Shapes on it and below it; each Shape names its `part`. From the animator's current state we
// derive a handful of pose values (leg swing, lunge, fall, lying down...) and turn them into
// matrices: one for the whole figure, one per part around that part's joint. Pure functions of
// what the animator reports, so a disabled animator (whose times stand still) freezes the pose.
//
// Figure space: +Z is the figure's forward, +Y up, the origin on the ground between the feet.
#include <string_view>

#include "platform/core/Math.h"

namespace wk {

enum class FigureAction { Idle, Walk, Run, Attack, Hit, Eat, Jump, Sleep, Death };

// The action a state name stands for: "Death"/"Dead"/"Die", "Sleep", "Attack", "Hit"/"Damage",
// "Eat"/"Drink", "Jump", "Run", "Walk" (first match in that order); anything else is Idle.
FigureAction FigureActionOf(std::string_view state);

enum class PartKind {
  Other,
  Body,
  Head,
  Neck,
  LegFrontLeft,
  LegFrontRight,
  LegBackLeft,
  LegBackRight,
  Tail,
  // Parts that ride on the head.
  Horn,
  Tusk,
  Ear,
  Eye,
  Nose,
  Beak,
  Mane,
  Wing
};
// "body", "head", "neck", "leg_fl", "leg_fr", "leg_bl", "leg_br", "tail", "horn", "tusk", "ear",
// "eye", "nose", "beak", "mane", "wing"; a trailing "_l"/"_r"/digit is allowed on the ones that
// come in pairs ("ear_l", "horn2", "wing_r"). Unknown names are Other and are not posed.
PartKind PartKindOf(std::string_view part);
bool RidesOnHead(PartKind k);
bool IsLeg(PartKind k);

// What the figure is doing.
struct FigureMotion {
  bool has_animator = false;
  bool animator_enabled = true;
  std::string_view state;     // current state of the animator's first layer
  float normalized_time = 0;  // as AnimatorPose::normalized_time
  float clip_time = 0;        // seconds inside the clip
  bool loop = false;          // a looping state repeats its motion; a one-shot holds its end
  // A crossfade in progress: the state being blended in and how far (0..1).
  std::string_view next_state;
  float next_normalized_time = 0;
  bool next_loop = false;
  float blend = 0;
  float ground_speed = 0;  // units per second over the ground, measured from movement
  // Ground distance travelled so far: drives the gait of figures that move without a walking
  // state.
  float distance = 0;
};

struct FigurePose {
  FigureAction action = FigureAction::Idle;
  float gait_phase = 0;  // radians; front-left and back-right legs swing with it
  float leg_swing = 0;   // degrees of swing amplitude
  float leg_fold = 0;    // 0..1: legs tucked (front forward, back backward)
  float bob = 0;         // vertical offset, in body heights
  float lunge = 0;       // 0..1 forward thrust
  float flinch = 0;      // 0..1 recoil
  float fall = 0;        // 0..1 toward lying on the side
  float lie = 0;         // 0..1 toward lying on the belly
  float head_pitch = 0;  // degrees, positive nods down
  float head_drop = 0;   // 0..1 of the head's height moved down (grazing)
  float tail_swing = 0;  // degrees about the vertical axis
  float wing_flap = 0;   // degrees

  bool operator==(const FigurePose&) const = default;
};

FigurePose ComputeFigurePose(const FigureMotion& motion);
// Between two poses; the discrete parts (action, gait phase) come from the nearer one.
FigurePose BlendFigurePoses(const FigurePose& a, const FigurePose& b, float t);

// Sizes of a figure taken from its "body" part (defaults when it has none).
struct FigureMetrics {
  float body_height = 0.6f;        // height of the body's centre over the figure origin
  float half_width = 0.25f;        // half the body's width
  float length = 1.0f;             // body length along Z
  float leg_length = 0.4f;         // from the body's underside to the ground
  Vec3 head_pivot{0, 0.8f, 0.5f};  // joint of the head, in its entity's space
};

// Applied to the whole figure in its own space (before its entity's world matrix).
glm::mat4 FigureRootMatrix(const FigurePose& pose, const FigureMetrics& metrics);
// Applied to one part in the space of the entity it sits on, around the part's joint. `offset`,
// `rotation` and `size` are the Shape's. Identity for parts that are not posed.
glm::mat4 FigurePartMatrix(const FigurePose& pose, const FigureMetrics& metrics, PartKind kind,
                           const Vec3& offset, const Quat& rotation, const Vec3& size);

}  // namespace wk
