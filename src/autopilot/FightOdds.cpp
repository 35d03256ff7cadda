#include "autopilot/FightOdds.h"

#include <algorithm>
#include <cmath>

namespace autopilot {

namespace {

// A bite costs this much energy; with less the attack button does nothing.
constexpr float kBiteEnergy = 5;
// The stick turns the animal on the spot while the way is this far off its heading (and crawls
// below it until it is nearly on course).
constexpr float kTurnsOnTheSpotPast = 35;
// An animal after the player looks whether it is within its reach this often.
constexpr float kFoeLooksEvery = 0.6f;

float HitsPerSecond(const FoeSide& f) {
  return f.hit / std::max(0.5f, f.hit_every) + f.pack_dps;
}

}  // namespace

float FightSeconds(const PlayerSide& p, const FoeSide& f) {
  const float per_second = p.bite / std::max(0.1f, p.bite_every) + f.herd_dps;
  if (per_second <= 0) return 1e9f;
  return std::max(1.0f, f.hp) / per_second;
}

float FightLoss(const PlayerSide& p, const FoeSide& f, float caution) {
  const float seconds = FightSeconds(p, f);
  return caution * HitsPerSecond(f) * seconds - p.regen * seconds;
}

bool Winnable(const PlayerSide& p, const FoeSide& f, float caution) {
  const float seconds = FightSeconds(p, f);
  const float bites = std::max(1.0f, std::ceil(seconds / std::max(0.1f, p.bite_every)));
  return FightLoss(p, f, caution) < p.health - p.reserve && bites * kBiteEnergy <= p.energy;
}

float FlightLoss(const PlayerSide& p, const FoeSide& f, float turn_deg) {
  if (f.speed >= p.speed) return -1;
  // While it turns the animal runs in; it bites once it is within reach when it looks (a few
  // times a second), so getting clear wants a little more than its reach.
  const float turning =
      std::max(0.0f, std::fabs(turn_deg) - kTurnsOnTheSpotPast) / std::max(1.0f, p.turn_rate);
  const float clear = f.reach + f.speed * kFoeLooksEvery * 0.5f;
  const float run_in = std::max(0.0f, f.distance - clear) / std::max(0.1f, f.speed);
  if (run_in >= turning) return 0;
  const float inside = turning - run_in;
  const float bites = 1 + std::floor(inside / std::max(0.5f, f.hit_every));
  return bites * f.hit + f.pack_dps * (inside + 1);
}

Answer Choose(const PlayerSide& p, const FoeSide& f, bool begun, float turn_deg) {
  const float flight = FlightLoss(p, f, turn_deg);
  if (flight < 0) return Answer::Fight;
  const bool close_speed = f.speed >= p.speed - 1;
  const float caution = close_speed && !begun && flight == 0 ? kCloseSpeedCaution : 1.0f;
  if (Winnable(p, f, caution)) return Answer::Fight;
  if (begun) {
    // The rest of the fight in whole bites, each a cooldown apart, the first one waited for.
    const float bites = std::max(1.0f, std::ceil(f.hp / std::max(1.0f, p.bite)));
    const float seconds = std::min(FightSeconds(p, f) + p.bite_every, bites * p.bite_every);
    const float rest = HitsPerSecond(f) * seconds - p.regen * seconds;
    if (rest < p.health && rest <= flight + f.hit && bites * kBiteEnergy <= p.energy)
      return Answer::Fight;
  }
  return Answer::Flee;
}

}  // namespace autopilot
