#pragma once
// The game's sound effects, made from numbers: oscillators, fixed-seed noise, envelopes, pitch
// sweeps and simple filters, rendered as 16-bit mono 22050 Hz WAV. The same build writes the same
// bytes every run, so content/sound only changes when a recipe does. Standard library only: the
// tool must build before anything else of the game exists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wk::synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Signal = std::vector<double>;

inline size_t Samples(double seconds) {
  return size_t(std::lround(seconds * kRate));
}
inline Signal Silence(double seconds) {
  return Signal(Samples(seconds), 0.0);
}

// Numerical Recipes' constants; the seed per recipe keeps every clip's noise its own and fixed.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  // [0, 1) from the top 24 bits (the low bits of an LCG are poor).
  double Uniform() { return double(Next() >> 8) / double(1u << 24); }
  double Bipolar() { return Uniform() * 2.0 - 1.0; }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }

 private:
  uint32_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw };

// Everything but the sine is summed from harmonics below Nyquist, so sweeps do not alias into
// whistles.
inline double WaveAt(Wave wave, double phase, double freq) {
  const double p = phase - std::floor(phase);
  if (wave == Wave::Sine) return std::sin(kTwoPi * p);
  const int top = std::clamp(int(0.45 * kRate / std::max(freq, 1.0)), 1, 24);
  double sum = 0.0;
  for (int k = 1; k <= top; ++k) {
    const double h = std::sin(kTwoPi * p * k);
    switch (wave) {
      case Wave::Triangle:
        if (k % 2 == 1) sum += ((k / 2) % 2 == 0 ? h : -h) / (double(k) * k) * (8.0 / (kPi * kPi));
        break;
      case Wave::Square:
        if (k % 2 == 1) sum += h / k * (4.0 / kPi) * 0.8;
        break;
      default:
        sum += h / k * (2.0 / kPi) * 0.8;
        break;
    }
  }
  return sum;
}

// Linear attack, then exponential decay with time constant `tau`.
inline double Pluck(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// Rises and falls like half a sine, squared: a soft hump of length `length`.
inline double Hump(double t, double length) {
  if (t < 0.0 || t > length) return 0.0;
  const double s = std::sin(kPi * t / length);
  return s * s;
}

// Attack, hold, then a cosine fade to silence.
inline double Swell(double t, double attack, double hold, double release) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  if (t < attack + hold) return 1.0;
  const double r = (t - attack - hold) / release;
  return r >= 1.0 ? 0.0 : 0.5 + 0.5 * std::cos(kPi * r);
}

// Exponential glide from f0 to f1 over `length` seconds, then holding f1.
inline double Glide(double t, double f0, double f1, double length) {
  const double x = std::clamp(t / length, 0.0, 1.0);
  return f0 * std::pow(f1 / f0, x);
}

// Adds an oscillator from `start` for `length` seconds; freq(t) and amp(t) see time since start.
// The phase is accumulated so that sweeping frequencies stay continuous.
template <class FreqFn, class AmpFn>
void AddTone(Signal& out, double start, double length, Wave wave, FreqFn freq, AmpFn amp) {
  const size_t first = Samples(start);
  const size_t count = Samples(length);
  double phase = 0.0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double f = freq(t);
    out[first + i] += WaveAt(wave, phase, f) * amp(t);
    phase += f / kRate;
  }
}

// Adds white noise shaped by amp(t).
template <class AmpFn>
void AddNoise(Signal& out, double start, double length, Lcg& rng, AmpFn amp) {
  const size_t first = Samples(start);
  const size_t count = Samples(length);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    out[first + i] += rng.Bipolar() * amp(double(i) / kRate);
  }
}

inline void LowPass(Signal& s, double cutoff) {
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  double y = 0.0;
  for (double& x : s) {
    y += a * (x - y);
    x = y;
  }
}

inline void HighPass(Signal& s, double cutoff) {
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  double low = 0.0;
  for (double& x : s) {
    low += a * (x - low);
    x -= low;
  }
}

// Chamberlin state-variable band-pass with a cutoff that may move: cutoff(t) over the whole
// signal. Low `damping` rings more; the cutoff is capped where this filter stays stable.
template <class CutoffFn>
void BandPass(Signal& s, CutoffFn cutoff, double damping) {
  double low = 0.0;
  double band = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double fc = std::min(cutoff(double(i) / kRate), kRate / 6.0);
    const double f = 2.0 * std::sin(kPi * fc / kRate);
    const double high = s[i] - low - damping * band;
    band += f * high;
    low += f * band;
    s[i] = band;
  }
}

// Mixes `src` into `dst` at `start` seconds.
inline void Mix(Signal& dst, const Signal& src, double start, double gain) {
  const size_t first = Samples(start);
  for (size_t i = 0; i < src.size() && first + i < dst.size(); ++i) dst[first + i] += src[i] * gain;
}

// Scales to the peak, fades the very ends (a cut mid-wave clicks) and rounds to 16 bits.
inline std::vector<int16_t> Finish(Signal s, double peak) {
  double top = 0.0;
  for (double x : s) top = std::max(top, std::abs(x));
  const double gain = top > 0.0 ? peak / top : 0.0;
  // Short at the front to keep the attack's snap, longer at the back to hide a tail cut short.
  const size_t fade_in = std::min(Samples(0.001), s.size() / 2);
  const size_t fade_out = std::min(Samples(0.025), s.size() / 2);
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    double x = s[i] * gain;
    if (i < fade_in) x *= double(i) / double(fade_in);
    const size_t left = s.size() - 1 - i;
    if (left < fade_out) x *= double(left) / double(fade_out);
    out[i] = int16_t(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
  }
  return out;
}

// A struck bell-like note: a few partials, the higher ones dying sooner.
inline void AddBell(Signal& out, double start, double freq, double tau, double gain) {
  struct Partial {
    double ratio, level;
  };
  constexpr Partial kPartials[] = {{1.0, 1.0}, {2.0, 0.35}, {3.01, 0.12}, {4.2, 0.05}};
  for (const Partial& p : kPartials) {
    const double k_tau = tau / (1.0 + 0.8 * (p.ratio - 1.0));
    AddTone(
        out, start, double(out.size()) / kRate - start, Wave::Sine,
        [&](double) { return freq * p.ratio; },
        [&](double t) { return gain * p.level * Pluck(t, 0.002, k_tau); });
  }
}

// Two rising chime notes: rewards, achievements, events.
inline Signal Event() {
  Signal s = Silence(0.8);
  AddBell(s, 0.0, 1046.50, 0.22, 0.8);   // C6
  AddBell(s, 0.11, 1567.98, 0.30, 1.0);  // G6
  return s;
}

// A soft click for buttons: a short pluck with a breath of noise on its front.
inline Signal BtnDown() {
  Signal s = Silence(0.07);
  Lcg rng(11);
  AddTone(
      s, 0.0, 0.07, Wave::Sine, [](double t) { return Glide(t, 1500.0, 1100.0, 0.03); },
      [](double t) { return Pluck(t, 0.001, 0.012); });
  Signal tick = Silence(0.07);
  AddNoise(tick, 0.0, 0.006, rng, [](double t) { return Pluck(t, 0.0005, 0.0015); });
  LowPass(tick, 4000.0);
  Mix(s, tick, 0.0, 1.5);
  return s;
}

// A claw swipe: a band of noise sweeping up and back down, over a short growl.
inline Signal Attack() {
  const double length = 0.45;
  Lcg rng(23);
  Signal whoosh = Silence(length);
  AddNoise(whoosh, 0.0, 0.36, rng, [](double t) { return Hump(t, 0.36); });
  BandPass(
      whoosh,
      [](double t) {
        return t < 0.14 ? Glide(t, 500.0, 3000.0, 0.14) : Glide(t - 0.14, 3000.0, 700.0, 0.22);
      },
      0.6);
  Signal growl = Silence(length);
  Lcg jitter(29);
  double wobble = 0.0;
  AddTone(
      growl, 0.02, 0.42, Wave::Saw,
      [&](double t) {
        // A slowly wandering pitch is what makes a buzz sound like a throat.
        wobble += 0.002 * (jitter.Bipolar() - wobble);
        return Glide(t, 115.0, 78.0, 0.4) * (1.0 + 4.0 * wobble);
      },
      [](double t) { return Pluck(t, 0.025, 0.14) * (0.6 + 0.4 * std::sin(kTwoPi * 27.0 * t)); });
  LowPass(growl, 900.0);
  LowPass(growl, 1400.0);
  Signal s = Silence(length);
  Mix(s, whoosh, 0.0, 1.0);
  Mix(s, growl, 0.0, 1.4);
  return s;
}

// A body blow: a sinking low thump with a muffled crack on top, bright enough for small speakers.
inline Signal Hit() {
  Signal s = Silence(0.28);
  Lcg rng(37);
  AddTone(
      s, 0.0, 0.28, Wave::Sine, [](double t) { return Glide(t, 170.0, 50.0, 0.18); },
      [](double t) { return Pluck(t, 0.001, 0.07); });
  AddTone(
      s, 0.0, 0.28, Wave::Triangle, [](double t) { return Glide(t, 340.0, 120.0, 0.1); },
      [](double t) { return 0.35 * Pluck(t, 0.001, 0.035); });
  Signal crack = Silence(0.28);
  AddNoise(crack, 0.0, 0.1, rng, [](double t) { return Pluck(t, 0.0005, 0.015); });
  LowPass(crack, 1500.0);
  LowPass(crack, 2200.0);
  Mix(s, crack, 0.0, 2.0);
  return s;
}

// A long falling groan: a buzzy voice sliding down, darkening, with a breath under it.
inline Signal Death() {
  const double length = 1.25;
  Signal voice = Silence(length);
  AddTone(
      voice, 0.0, length, Wave::Saw,
      [](double t) {
        const double vibrato = 1.0 + (0.01 + 0.03 * t) * std::sin(kTwoPi * 5.5 * t);
        return Glide(t, 210.0, 55.0, 1.1) * vibrato;
      },
      [](double t) { return Swell(t, 0.07, 0.45, 0.7); });
  AddTone(
      voice, 0.0, length, Wave::Square, [](double t) { return Glide(t, 105.0, 27.5, 1.1); },
      [](double t) { return 0.35 * Swell(t, 0.07, 0.45, 0.7); });
  LowPass(voice, 700.0);
  LowPass(voice, 1100.0);
  Lcg rng(41);
  Signal breath = Silence(length);
  AddNoise(breath, 0.0, length, rng, [](double t) { return Swell(t, 0.1, 0.3, 0.8); });
  LowPass(breath, 900.0);
  Signal s = Silence(length);
  Mix(s, voice, 0.0, 1.0);
  Mix(s, breath, 0.0, 0.3);
  return s;
}

// A springy leap: a short rising tone with a puff of air.
inline Signal Jump() {
  Signal s = Silence(0.3);
  AddTone(
      s, 0.0, 0.3, Wave::Triangle, [](double t) { return Glide(t, 280.0, 820.0, 0.17); },
      [](double t) { return Pluck(t, 0.005, 0.08); });
  Lcg rng(53);
  Signal air = Silence(0.3);
  AddNoise(air, 0.0, 0.22, rng, [](double t) { return Hump(t, 0.22); });
  BandPass(
      air, [](double t) { return Glide(t, 700.0, 2600.0, 0.2); }, 0.8);
  Mix(s, air, 0.0, 0.6);
  return s;
}

// Chewing: four crunchy bites, each a band of noise sprinkled with crackles over a soft munch.
inline Signal Eat() {
  const double length = 0.62;
  Signal s = Silence(length);
  Lcg rng(67);
  for (int bite = 0; bite < 4; ++bite) {
    const double at = 0.01 + 0.145 * bite + rng.Range(-0.012, 0.012);
    Signal crunch = Silence(0.12);
    AddNoise(crunch, 0.0, 0.12, rng, [](double t) { return Pluck(t, 0.004, 0.025); });
    const double centre = rng.Range(1700.0, 2600.0);
    BandPass(
        crunch, [&](double) { return centre; }, 0.9);
    for (int crackle = 0; crackle < 10; ++crackle) {
      const double c_at = rng.Range(0.0, 0.07);
      const double level = rng.Range(0.4, 1.0);
      AddNoise(crunch, c_at, 0.004, rng, [&](double t) { return level * Pluck(t, 0.0002, 0.001); });
    }
    Mix(s, crunch, at, 1.0);
    AddTone(
        s, at, 0.1, Wave::Sine, [](double t) { return Glide(t, 170.0, 120.0, 0.05); },
        [](double t) { return 0.35 * Pluck(t, 0.003, 0.03); });
  }
  HighPass(s, 60.0);
  return s;
}

// Lapping water: bubbly blips that rise quickly, at uneven intervals, over a wet slosh.
inline Signal Drink() {
  const double length = 0.55;
  Signal s = Silence(length);
  Lcg rng(71);
  double at = 0.0;
  for (int blip = 0; blip < 5; ++blip) {
    const double base = rng.Range(330.0, 480.0);
    const double top = base * rng.Range(2.0, 2.6);
    AddTone(
        s, at, 0.08, Wave::Sine, [&](double t) { return Glide(t, base, top, 0.035); },
        [](double t) { return Pluck(t, 0.003, 0.022); });
    Signal slosh = Silence(0.06);
    AddNoise(slosh, 0.0, 0.06, rng, [](double t) { return 0.3 * Pluck(t, 0.004, 0.015); });
    LowPass(slosh, 700.0);
    Mix(s, slosh, at, 1.0);
    at += rng.Range(0.08, 0.12);
  }
  return s;
}

// A paw on soft ground: muffled noise and a low knock. The two variants alternate while walking.
inline Signal Footstep(uint32_t seed, double noise_cutoff, double knock) {
  const double length = 0.16;
  Signal s = Silence(length);
  Lcg rng(seed);
  AddNoise(s, 0.0, length, rng, [](double t) { return Pluck(t, 0.003, 0.035); });
  LowPass(s, noise_cutoff);
  LowPass(s, noise_cutoff * 1.5);
  AddTone(
      s, 0.0, length, Wave::Sine, [&](double t) { return Glide(t, knock, knock * 0.7, 0.06); },
      [](double t) { return 0.12 * Pluck(t, 0.002, 0.04); });
  return s;
}

// One tick of gold counting up: tiny and bright, made to repeat quickly.
inline Signal Coin() {
  Signal s = Silence(0.06);
  AddTone(
      s, 0.0, 0.06, Wave::Sine, [](double) { return 2349.3; },  // D7
      [](double t) { return Pluck(t, 0.001, 0.016); });
  AddTone(
      s, 0.0, 0.06, Wave::Sine, [](double) { return 2349.3 * 2.76; },
      [](double t) { return 0.25 * Pluck(t, 0.001, 0.008); });
  return s;
}

// A short fanfare: a rising major arpeggio landing on a held chord.
inline Signal Win() {
  const double length = 1.45;
  Signal s = Silence(length);
  constexpr double kNotes[] = {523.25, 659.25, 783.99, 1046.50};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) {
    const double at = 0.11 * i;
    const bool last = i == 3;
    const double hold = last ? 0.55 : 0.06;
    const double release = last ? 0.5 : 0.08;
    auto env = [=](double t) { return Swell(t, 0.008, hold, release) * std::exp(-t / 1.2); };
    AddTone(
        s, at, length - at, Wave::Square, [=](double) { return kNotes[i]; },
        [=](double t) { return 0.35 * env(t); });
    AddTone(
        s, at, length - at, Wave::Sine, [=](double) { return kNotes[i]; },
        [=](double t) { return 0.6 * env(t); });
  }
  // The landing chord's third and fifth, quieter, so the last note blooms.
  for (double f : {1318.51, 1567.98}) {
    AddTone(
        s, 0.33, length - 0.33, Wave::Sine, [=](double) { return f; },
        [](double t) { return 0.25 * Swell(t, 0.02, 0.5, 0.5); });
  }
  LowPass(s, 5000.0);
  return s;
}

// Losing: four notes stepping down, the last one sagging and wavering away.
inline Signal Lose() {
  const double length = 1.35;
  Signal s = Silence(length);
  constexpr double kNotes[] = {392.00, 369.99, 349.23, 329.63};  // G4 F#4 F4 E4
  for (int i = 0; i < 4; ++i) {
    const double at = 0.24 * i;
    const bool last = i == 3;
    AddTone(
        s, at, length - at, Wave::Triangle,
        [=](double t) {
          if (!last) return kNotes[i];
          return Glide(t, kNotes[i], 280.0, 0.55) * (1.0 + 0.012 * std::sin(kTwoPi * 6.0 * t));
        },
        [=](double t) { return last ? Swell(t, 0.01, 0.15, 0.45) : Swell(t, 0.01, 0.14, 0.06); });
  }
  LowPass(s, 3000.0);
  return s;
}

// An animal's call: a voiced tone gliding from f0 to f1 under a swell, with a wobble of pitch
// (throat), a band of breath noise, and a low pass that decides how dark it sounds.
struct Call {
  uint32_t seed;
  double length, f0, f1;
  Wave wave;
  double vibrato_hz, vibrato_depth;  // depth as a fraction of the pitch
  double breath;                     // noise level against the tone
  double breath_centre;              // Hz of the noise band
  double tone_cut;                   // Hz
  double attack;                     // seconds to full level
};

inline Signal AnimalCall(const Call& c) {
  Signal s = Silence(c.length);
  Lcg rng(c.seed);
  const double release = std::max(c.length - c.attack - 0.05, 0.05);
  AddTone(
      s, 0.0, c.length, c.wave,
      [&](double t) {
        return Glide(t, c.f0, c.f1, c.length) *
               (1.0 + c.vibrato_depth * std::sin(kTwoPi * c.vibrato_hz * t));
      },
      [&](double t) { return Swell(t, c.attack, 0.05, release); });
  LowPass(s, c.tone_cut);
  if (c.breath > 0.0) {
    Signal air = Silence(c.length);
    AddNoise(air, 0.0, c.length, rng,
             [&](double t) { return Swell(t, c.attack * 0.5, 0.02, release); });
    BandPass(
        air, [&](double) { return c.breath_centre; }, 0.8);
    Mix(s, air, 0.0, c.breath);
  }
  return s;
}

struct Recipe {
  const char* name;
  Signal (*render)();
  double peak;  // loudness by role: UI and footsteps sit under the action
};

inline const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = {
      {"event", Event, 0.8},
      {"BtnDown", BtnDown, 0.5},
      {"attack", Attack, 0.85},
      {"hit", Hit, 0.9},
      {"death", Death, 0.8},
      {"jump", Jump, 0.7},
      {"eat", Eat, 0.7},
      {"drink", Drink, 0.65},
      {"footstep", [] { return Footstep(83, 350.0, 90.0); }, 0.55},
      {"footstep2", [] { return Footstep(89, 450.0, 105.0); }, 0.55},
      {"coin", Coin, 0.5},
      {"win", Win, 0.8},
      {"lose", Lose, 0.75},
      // The animals' calls, one per species.
      {"squeak",
       [] {
         return AnimalCall(
             {101, 0.22, 2400, 3100, Wave::Triangle, 18, 0.04, 0.2, 5000, 7000, 0.01});
       },
       0.55},
      {"hiss",
       [] {
         return AnimalCall({103, 0.7, 300, 280, Wave::Sine, 0, 0, 6.0, 5200, 600, 0.08});
       },
       0.6},
      {"bray",
       [] {
         return AnimalCall({107, 0.8, 520, 300, Wave::Saw, 7, 0.18, 0.3, 1500, 2200, 0.04});
       },
       0.75},
      {"trumpet",
       [] {
         return AnimalCall({109, 1.1, 420, 760, Wave::Saw, 5, 0.05, 0.5, 2400, 3000, 0.08});
       },
       0.85},
      {"roar",
       [] {
         return AnimalCall({113, 1.0, 150, 85, Wave::Saw, 23, 0.12, 0.9, 700, 900, 0.06});
       },
       0.9},
      {"snap",
       [] {
         return AnimalCall({127, 0.25, 180, 60, Wave::Square, 0, 0, 1.4, 1800, 1600, 0.003});
       },
       0.85},
      {"howl",
       [] {
         return AnimalCall({131, 1.3, 380, 560, Wave::Triangle, 5, 0.03, 0.15, 900, 1800, 0.25});
       },
       0.75},
      {"grunt",
       [] {
         return AnimalCall({137, 0.35, 120, 95, Wave::Saw, 31, 0.2, 0.6, 500, 700, 0.02});
       },
       0.8},
      {"snort",
       [] {
         return AnimalCall({139, 0.45, 90, 70, Wave::Saw, 19, 0.1, 2.2, 900, 600, 0.015});
       },
       0.8},
      {"bellow",
       [] {
         return AnimalCall({149, 1.0, 95, 70, Wave::Saw, 11, 0.15, 0.7, 400, 500, 0.05});
       },
       0.9},
      {"shout",
       [] {
         return AnimalCall({151, 0.5, 240, 330, Wave::Saw, 6, 0.04, 0.25, 1800, 2500, 0.03});
       },
       0.75},
  };
  return recipes;
}

inline const Recipe* FindRecipe(std::string_view name) {
  for (const Recipe& r : Recipes()) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// A canonical 44-byte-header WAV: RIFF, fmt (PCM, mono, 16-bit), data.
inline std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate) {
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  PutTag(out, "RIFF");
  PutU32(out, 36 + data_bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, uint32_t(rate));
  PutU32(out, uint32_t(rate) * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, data_bytes);
  for (int16_t s : samples) PutU16(out, uint16_t(s));
  return out;
}

// The finished WAV file of one clip; empty for a name without a recipe.
inline std::vector<uint8_t> ClipWav(std::string_view name) {
  const Recipe* recipe = FindRecipe(name);
  if (!recipe) return {};
  return EncodeWav(Finish(recipe->render(), recipe->peak), kRate);
}

}  // namespace wk::synth
