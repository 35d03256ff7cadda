#pragma once
// The game's one source of chance. Seeded once per run (the headless runner's --seed), so the same
// seed and the same input give the same game. The mapping from raw bits to ranges is our own, not
// the standard library's distributions, whose results differ between library versions.
#include <cstdint>

#include "platform/core/Math.h"

namespace wk {

class Random {
 public:
  static void Seed(uint64_t seed);
  static uint64_t CurrentSeed();
  // How many numbers were drawn since the last Seed, and 64 bits of where the generator stands:
  // together they tell two runs apart as soon as chance went differently in them.
  static uint64_t Draws();
  static uint64_t StateBits();
  // Integer in [min, max); max <= min gives min.
  static int Range(int min, int max);
  // Float in [min, max], both ends included.
  static float Range(float min, float max);
  static float Value();  // [0, 1]
  static Vec2 InsideUnitCircle();
  static Vec3 OnUnitSphere();
  static Vec3 InsideUnitSphere();
  static uint32_t NextU32();
  // Probes tests use to check the ends of the ranges.
  static float FromBits(uint32_t bits, float min, float max);
};

}  // namespace wk
