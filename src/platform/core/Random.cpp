/*
 * Draws random numbers from one shared generator state, built from a fixed seed on first use and
 * replaced whole by Seed. The integer, float and vector draws all take their bits from NextU32,
 * which advances that state, so adding or reordering a draw changes what later callers get.
 * FromBits only maps bits it is given and leaves the state alone.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace wk {
namespace {

// xoshiro128** seeded through splitmix64: small, fast, and the same everywhere.
struct State {
  uint32_t s[4];
  uint64_t seed = 0;
  uint64_t draws = 0;
};

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

State MakeState(uint64_t seed) {
  State st;
  st.seed = seed;
  uint64_t x = seed;
  // SplitMix advances x by reference, so the second call gives a different word from the first.
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  st.s[0] = uint32_t(a);
  st.s[1] = uint32_t(a >> 32);
  st.s[2] = uint32_t(b);
  st.s[3] = uint32_t(b >> 32);
  return st;
}

State& S() {
  static State state = MakeState(0x5EED);
  return state;
}

uint32_t Rotl(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}

}  // namespace

void Random::Seed(uint64_t seed) {
  // The fresh state also puts the draw count back to 0.
  S() = MakeState(seed);
}
uint64_t Random::CurrentSeed() {
  return S().seed;
}
uint64_t Random::Draws() {
  return S().draws;
}
uint64_t Random::StateBits() {
  const uint32_t* s = S().s;
  // Only the second half is multiplied, since * binds before ^; with a plain XOR, equal halves
  // would cancel to 0.
  return (uint64_t(s[0]) << 32 | s[1]) ^ (uint64_t(s[2]) << 32 | s[3]) * 0x9E3779B97F4A7C15ull;
}

uint32_t Random::NextU32() {
  ++S().draws;
  uint32_t* s = S().s;
  // The result and t both need s[1] as it was before the mixing below changes it.
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int min, int max) {
  // Returning here draws nothing, so the state and the draw count stay put.
  if (max <= min) return min;
  // Widened first because max - min can overflow an int.
  const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Multiply-shift keeps the bias below 2^-32 for any span a game uses.
  const uint64_t r = (uint64_t(NextU32()) * span) >> 32;
  // For Range(10, 20), the word 0x80000000 gives r = 5 and so 15; the largest word gives 19.
  return int(int64_t(min) + int64_t(r));
}

float Random::FromBits(uint32_t bits, float min, float max) {
  // bits / (2^32 - 1) reaches exactly 1 at the top, so max is included.
  const double u = double(bits) / 4294967295.0;
  return float(double(min) + (double(max) - double(min)) * u);
}

float Random::Range(float min, float max) {
  return FromBits(NextU32(), min, max);
}
float Random::Value() {
  return Range(0.0f, 1.0f);
}

Vec2 Random::InsideUnitCircle() {
  // Area-uniform: radius is the square root of a uniform value.
  const float angle = Range(0.0f, 6.2831853f);
  const float r = std::sqrt(Value());
  return {r * std::cos(angle), r * std::sin(angle)};
}

Vec3 Random::OnUnitSphere() {
  // Equal slices of height cover equal areas of a sphere, so a uniform z spreads points evenly.
  const float z = Range(-1.0f, 1.0f);
  const float angle = Range(0.0f, 6.2831853f);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

Vec3 Random::InsideUnitSphere() {
  // Volume grows with the cube of the radius: a value of 0.125 gives radius 0.5, which holds an
  // eighth of the ball.
  return OnUnitSphere() * std::cbrt(Value());
}

}  // namespace wk
