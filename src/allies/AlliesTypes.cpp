/*
 * Puts the allies' component types into the type registry and adds two report fields. The report
 * callbacks capture nothing and look up the controller, the world and the player on each call, so
 * without a scene they give zeros and empty arrays. The roster decides where an ally shows up: a
 * tamed one in it goes to `allies`, one outside it to `offspring`, and an untamed roster member to
 * neither.
 */
#include "allies/AlliesTypes.h"

#include <algorithm>
#include <cmath>

#include "allies/AllayManager.h"
#include "allies/Ally.h"
#include "allies/AllyController.h"
#include "allies/FollwingAnimals.h"
#include "allies/allyScript.h"
#include "allies/neutralToAlly.h"
#include "platform/app/Report.h"
#include "player/PlayerController.h"

void RegisterAlliesTypes(wk::TypeRegistry& r) {
  r.Add<Ally>("Ally");
  r.Add<AllyController>("AllyController");
  r.Add<AllayManager>("AllayManager");
  r.Add<FollwingAnimals>("FollwingAnimals");
  r.Add<allyScript>("allyScript");
  r.Add<neutralToAlly>("neutralToAlly");
}

namespace {

// Metres from the player, to a centimetre; null without a player.
nlohmann::json DistanceToPlayer(const wk::Transform& t) {
  PlayerController* p = PlayerController::Instance();
  if (!p) return nullptr;
  // 3.14159 becomes 314.159, rounds to 314 and is reported as 3.14.
  return std::round(glm::length(t.position() - p->position()) * 100.0f) / 100.0f;
}

nlohmann::json Entry(const Ally& a) {
  return {{"name", a.entity().name()}, {"distance", DistanceToPlayer(a.transform())}};
}

// False without a controller, so every ally then counts as bred.
bool InRoster(const AllyController* c, const Ally* a) {
  return c && std::any_of(c->allies.begin(), c->allies.end(),
                          [a](const wk::Ref<Ally>& r) { return r.Get() == a; });
}

}  // namespace

void InstallAllies() {
  wk::Report::Add("allies", [] {
    nlohmann::json j;
    AllyController* c = AllyController::Instance();
    nlohmann::json herd = nlohmann::json::array();
    if (c)
      for (size_t i = 0; i < c->allies.size(); ++i)
        if (const Ally* a = c->allies[i].Get(); a && a->ally) {
          nlohmann::json e = Entry(*a);
          // The place in the roster, not in this list: with allies 0 and 2 tamed, the second entry
          // has id 2.
          e["id"] = i;
          herd.push_back(std::move(e));
        }
    // Read before `herd` is moved from below; afterwards its size would no longer be the count.
    j["tamed"] = herd.size();
    j["roster"] = c ? c->allies.size() : 0;
    j["herd"] = std::move(herd);

    return j;
  });
  wk::Report::Add("offspring", [] {
    nlohmann::json j;
    AllyController* c = AllyController::Instance();
    nlohmann::json bred = nlohmann::json::array();
    if (wk::World* w = wk::World::TryCurrent())
      for (const Ally* a : w->FindObjectsOfType<Ally>())
        if (!InRoster(c, a)) bred.push_back(Entry(*a));
    j["bred"] = std::move(bred);
    nlohmann::json young = nlohmann::json::array();
    if (wk::World* w = wk::World::TryCurrent())
      for (FollwingAnimals* f : w->FindObjectsOfType<FollwingAnimals>()) {
        nlohmann::json y = {{"name", f->entity().name()},
                            {"distance", DistanceToPlayer(f->MyTransform())},
                            {"found_mother", f->TofindMother}};
        young.push_back(std::move(y));
      }
    j["young"] = std::move(young);
    return j;
  });
}
