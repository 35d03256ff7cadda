#pragma once
// Game time and real time of the frame loop. Game time runs at the time scale: 0 stops it (and the
// physics steps and game-time waits with it); real ("unscaled") time always runs.
// Inside a physics step, Delta() is the fixed step and Now() the physics clock, so code reads the
// same two calls wherever it runs.
#include <cstdint>

namespace wk {

class Time {
 public:
  static constexpr float kFixedStep = 0.02f;
  // A frame longer than this counts as this long: after a stall the game slows down for a moment
  // instead of running dozens of physics steps to catch up.
  static constexpr float kMaxFrame = 1.0f / 3.0f;

  static float Delta();
  static float UnscaledDelta();
  static float FixedDelta() { return kFixedStep; }
  static double Now();          // game seconds since the run started
  static double UnscaledNow();  // real seconds since the run started
  static float Scale();
  static void SetScale(float scale);
  static int64_t FrameCount();
  static bool InFixedStep();

  // Called by the frame loop only.
  static void BeginFrame(float real_delta);
  static void BeginFixedStep();
  static void EndFixedStep();
  // Game time the physics steps will never cover (after the step cap): the physics clock moves on
  // past it, so Now() reads the same inside and outside a step.
  static void SkipFixedTime(double seconds);
  static void Reset();
};

}  // namespace wk
