/*
 * Registers the player's component types under their string names and installs three report
 * sections: the player's state, the carried animal and the number of linked objects. Each section
 * is a callback that captures nothing and looks the player up again whenever it runs, so it can be
 * installed before a player exists and keeps no pointer to an old one.
 */
#include "player/PlayerTypes.h"

#include "core/MainConroller.h"
#include "core/MonoPull.h"
#include "platform/app/Report.h"
#include "platform/scene/Component.h"
#include "player/EnemiesInterractibleSercher.h"
#include "player/Food.h"
#include "player/HeightSlider.h"
#include "player/InterractableSercher.h"
#include "player/PlayerClouds.h"
#include "player/PlayerController.h"
#include "player/PlayerGroundChecker.h"
#include "player/PlayerStartPosition.h"
#include "player/Sleep.h"
#include "player/water_barrel.h"

namespace {
// The pool key an animal came from, or its name when the pool does not hold it.
std::string PoolKeyOf(const wk::Entity& e) {
  // Compares entity addresses across the whole pool, so the cost grows with the pool's size; the
  // first key holding the entity wins.
  if (MonoPull* pool = MonoPull::Instance())
    for (const auto& [key, nodes] : pool->hash)
      for (const PullNode& n : nodes)
        if (n.obj.Get() == &e) return key;
  return e.name();
}

bool SleepButtonShown() {
  MainConroller* main = MainConroller::Instance();
  wk::Button* b = main ? main->sleepButton.Get() : nullptr;
  return b && b->entity().active_self();
}
}  // namespace

void RegisterPlayerTypes(wk::TypeRegistry& r) {
  r.Add<HeightSlider>("HeightSlider");
  r.Add<InterractableSercher>("InterractableSercher");
  r.Add<EnemiesInterractibleSercher>("EnemiesInterractibleSercher");
  r.Add<Food>("Food");
  r.Add<PlayerController>("PlayerController");
  r.Add<PlayerStartPosition>("PlayerStartPosition");
  r.Add<PlayerClouds>("PlayerClouds");
  r.Add<PlayerGroundChecker>("PlayerGroundChecker");
  r.Add<Sleep>("Sleep");
  r.Add<water_barrel>("water_barrel");
}

void InstallPlayer() {
  wk::Report::Add("player", [] {
    nlohmann::json j;
    PlayerController* p = PlayerController::Instance();
    // Without a player the section is a JSON null, since nothing has been assigned to j yet.
    if (!p) return j;
    const wk::Vec3 pos = p->position();
    j["position"] = {pos.x, pos.y, pos.z};
    j["facing"] = p->transform().euler_angles().y;
    j["linked_ojects"] = p->linked_ojects.size();
    j["sleep_button"] = SleepButtonShown();
    // The animal dropped last and where it is now.
    if (const wk::Component* c = p->last_dropped()) {
      const wk::Vec3 at = c->transform().position();
      j["last_drop"] = {{"key", PoolKeyOf(c->entity())}, {"position", {at.x, at.y, at.z}}};
    }
    if (PlayerStats* s = p->Stats()) {
      // Indexed by the integer value of StatType, so the names must keep the enum's order; a new
      // stat in kAllStats needs its name here too.
      static constexpr const char* kNames[] = {"health", "hunger", "energy",
                                               "damage", "armor",  "regenHp"};
      for (StatType t : kAllStats)
        j[kNames[int(t)]] = {{"current", s->GetCurrentValue(t)}, {"max", s->GetMaxValue(t)}};
    }
    return j;
  });
  // The carried animal by the pool key it came from; null while nothing is carried.
  wk::Report::Add("grabbing", [] {
    PlayerController* p = PlayerController::Instance();
    // Both the grabing flag and a live animal are required, so a flag left without its animal
    // still reports null.
    IAnimal* a = p && p->grabing ? p->GrabbedAnimal() : nullptr;
    if (!a) return nlohmann::json();
    return nlohmann::json(PoolKeyOf(a->AnimalComponent()->entity()));
  });
  wk::Report::Add("linked_ojects", [] {
    PlayerController* p = PlayerController::Instance();
    // With no player this reports 0 rather than null, so readers get a number either way.
    return nlohmann::json(p ? p->linked_ojects.size() : 0);
  });
}
