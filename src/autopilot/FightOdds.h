#pragma once
// The sums behind the autopilot's choice between fighting an animal that is after the player and
// running from it: what a fight costs in health, what a flight costs, and which to pick. Plain
// numbers in, an answer out; the autopilot fills them from what a player sees (the bars, the
// animal's health bar, how fast it runs and how hard it bites).

namespace autopilot {

struct PlayerSide {
  float health = 0;      // health now
  float reserve = 0;     // health a fight must leave over
  float regen = 0;       // health healed per second
  float bite = 0;        // damage of one bite
  float bite_every = 1;  // seconds between bites (the attack button's cooldown)
  float energy = 0;      // a bite costs 5
  float speed = 0;       // running speed
  float turn_rate = 90;  // degrees per second it turns on the spot
};

struct FoeSide {
  float hp = 0;         // the animal's health now
  float hit = 0;        // what one of its bites takes, through the player's armor
  float hit_every = 1;  // seconds between its bites
  float speed = 0;      // its running speed after the player
  float reach = 2.5f;   // the distance it bites from
  float distance = 0;   // how far it is now
  float pack_dps = 0;   // what the other animals after the player bite per second meanwhile
  float herd_dps = 0;   // what the player's herd strikes per second beside it
};

// Health lost over a fight to the end: the bites it takes less what heals meanwhile, `caution`
// times the bites. The fight lasts as long as the player's and the herd's strikes need to take
// the animal's health.
float FightSeconds(const PlayerSide& p, const FoeSide& f);
float FightLoss(const PlayerSide& p, const FoeSide& f, float caution = 1);
// Whether a fight leaves the reserve over and the energy lasts for its bites.
bool Winnable(const PlayerSide& p, const FoeSide& f, float caution = 1);
// The bites a flight costs before the player gets clear: turning away (`turn_deg` from facing
// where it runs to) the animal closes in; caught inside its reach it bites. A negative answer:
// the animal is as fast as the player, a flight never gets clear.
float FlightLoss(const PlayerSide& p, const FoeSide& f, float turn_deg);

// A fight not begun yet with an animal barely slower than the player wants this margin when the
// player could get away clean instead: once begun it cannot be left without the bites of a flight
// at the animal's jaws.
constexpr float kCloseSpeedCaution = 1.5f;

enum class Answer { Fight, Flee };
// Fight what can be beaten (with the margin above where a clean flight is the other choice);
// finish a fight already begun that the player survives when the flight would cost about as much
// as the rest of it (an animal nearly dead at the player's heels); fight what cannot be outrun;
// run from the rest.
Answer Choose(const PlayerSide& p, const FoeSide& f, bool begun, float turn_deg);

}  // namespace autopilot
