// What a herd costs: one game second of free play among 30 animals with the five allies of the
// roster fighting beside the player, against the same second with the allies standing untamed.
//
// The game scene in free play, the spawn controller filled to 30 animals around the standing
// player. Herd side: "TamedAllies" holds all five, so the roster lines them up behind the player;
// the nearest living animal is made the fight every half second (as the player's blows raise
// OnAttackEnemy), the herd runs to it and strikes. Alone side: no ally tamed, nobody provoked.
// Frames of 1/60 s, physics steps of 0.02 s.
//
//   bench_allies                      the table: median of --runs (7) runs of each side
//   bench_allies --mode herd|alone    one side once (for farm-bench --vs)
//
// It also counts heap allocations in 300 frames of the herd's fight (goal: none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "allies/AllyController.h"
#include "animals/BotController.h"
#include "core/StaticData.h"
#include "platform/core/Time.h"
#include "player/PlayerController.h"
#include "services/VHAdsManager.h"
#include "support/CountAllocations.h"
#include "support/TestWorld.h"

namespace {

using bench::kFrame;
using bench::Median;
using bench::Seconds;
constexpr int kAnimals = 30;
constexpr int kFightFrames = 30;  // a fight event every half second

struct Side {
  TestWorld tw;
  BotController* bot = nullptr;
  PlayerController* player = nullptr;
  AllyController* roster = nullptr;
  bool herd = false;
  int frame = 0;
  int strikes_seen = 0;

  bool Load(bool with_herd) {
    herd = with_herd;
    StaticData::MissionLevel = 0;
    if (herd) tw.store().SetString("TamedAllies", "0,1,2,3,4");
    if (!tw.world().LoadSceneNow("game").ok()) return false;
    bot = BotController::Instance();
    player = PlayerController::Instance();
    roster = AllyController::Instance();
    if (!bot || !player || !roster) return false;
    // No advertisement stops game time in the middle of a measure (the one of a second world in
    // the same process would wait on the first world's clock).
    if (VHAdsManager* ads = VHAdsManager::Instance()) ads->entity().SetActive(false);
    if (!bench::FillSpawner(tw, *bot, kAnimals, 0)) return false;
    Frames(3 * 60);  // the herd reaches its first enemy
    return true;
  }
  NPCBehaviour* Nearest() const {
    NPCBehaviour* best = nullptr;
    float best_d = 1e30f;
    for (const BotController::NPCNode* n : bot->objects_spawned) {
      NPCBehaviour* npc = n->NPC();
      if (!npc || npc->Dead()) continue;
      const float d = glm::length(npc->position() - player->position());
      if (d < best_d) best_d = d, best = npc;
    }
    return best;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i, ++frame) {
      if (herd && frame % kFightFrames == 0)
        if (NPCBehaviour* npc = Nearest()) player->OnAttackEnemy.Raise(npc);
      if (PlayerStats* s = player->Stats(); s && false)
        s->AddValue(StatType::health, s->GetMaxValue(StatType::health));
      tw.Frames(1, kFrame);
    }
  }
  int Fighting() const {
    int n = 0;
    for (const auto& a : roster->allies)
      if (a && a->AttackingEnemy()) ++n;
    return n;
  }
};

// Wall seconds for one game second, set-up excluded; negative when the scene does not fill.
double Measure(bool herd, long* allocations = nullptr, int* fighting = nullptr) {
  Side s;
  if (!s.Load(herd)) return -1;
  const auto t0 = std::chrono::steady_clock::now();
  s.Frames(60);
  const double wall = Seconds(t0, std::chrono::steady_clock::now());
  if (fighting) *fighting = s.Fighting();
  if (allocations) {
    const long before = g_allocations.load();
    s.Frames(300);
    *allocations = g_allocations.load() - before;
  }
  return wall;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options opt;
  if (!opt.Parse(argc, argv, {"--mode", "--runs"})) return 2;
  const std::string mode = opt.Get("--mode");
  const int runs = opt.Int("--runs", 7);
  if (runs < 1) return 2;
  if (!mode.empty()) {
    if (mode != "herd" && mode != "alone") {
      std::fprintf(stderr, "--mode herd|alone\n");
      return 2;
    }
    const double wall = Measure(mode == "herd");
    std::printf("%s: %.2f ms per game second\n", mode.c_str(), wall * 1e3);
    return wall > 0 ? 0 : 1;
  }
  std::vector<double> herd, alone;
  long allocs = -1;
  int fighting = 0;
  for (int r = 0; r < runs; ++r) {
    herd.push_back(Measure(true, r == 0 ? &allocs : nullptr, r == 0 ? &fighting : nullptr));
    alone.push_back(Measure(false));
  }
  const double h = Median(herd), a = Median(alone);
  if (h <= 0 || a <= 0) {
    std::fprintf(stderr, "the game scene does not load or does not fill\n");
    return 1;
  }
  std::printf(
      "herd of 5 fighting ms/game s  alone ms/game s  ratio  allies fighting  allocations in "
      "300 fight frames\n");
  std::printf("%28.2f  %15.2f  %5.2f  %15d  %ld\n", h * 1e3, a * 1e3, h / a, fighting, allocs);
  return 0;
}
