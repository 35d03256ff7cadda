// The small level-dependent components: DestroyIfLevelDoesntMatch, MissionPoints, LayerFinder.
#include "core/StaticData.h"
#include "missions/DestroyIfLevelDoesntMatch.h"
#include "missions/LayerFinder.h"
#include "missions/MissionPoints.h"
#include "missions/SetObjActiveOnLevel.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

void DestroyIfLevelDoesntMatch::Start() {
  // An entity whose levelNumber was left at its default of 0 survives on level 0 only.
  if (levelNumber != StaticData::MissionLevel) wk::Destroy(&entity());
}

// ---- MissionPoints ------------------------------------------------------------------------------

void MissionPoints::Describe(wk::TypeBuilder<MissionPoints>& t) {
  t.Field("points", &MissionPoints::points).Method("InitPoints", &MissionPoints::InitPoints);
}

// The first instance to wake takes the slot; a later one leaves it alone as long as the slot still
// resolves.
void MissionPoints::Awake() {
  if (!cached.Get()) cached = this;
}

// Falls back to a search of the scene when the slot is empty, for instance before any Awake has
// run, and stores the find so that the next call is cheap. Null without a world or without an
// instance in it.
MissionPoints* MissionPoints::instance() {
  if (MissionPoints* p = cached.Get()) return p;
  wk::World* w = wk::World::TryCurrent();
  if (!w) return nullptr;
  auto all = w->FindObjectsOfType<MissionPoints>(true);
  if (all.empty()) return nullptr;
  cached = all.front();
  return all.front();
}

wk::Entity* MissionPoints::operator[](const std::string& key) {
  if (!Points) InitPoints();
  auto it = Points->find(key);
  return it == Points->end() ? nullptr : it->second.Get();
}

// Unlike operator[], this does not fill Points: before the first fill it answers false for every
// key.
bool MissionPoints::Contains(const std::string& key) const {
  return Points && Points->count(key) > 0;
}

// Rebuilds both containers from the direct children: the list is the described field, the map
// serves the lookups. A clash of keys ends the run there, so children after the second "3" are not
// registered, and as Points then exists, operator[] does not try again.
void MissionPoints::InitPoints() {
  points.clear();
  Points.emplace();
  for (int i = 0; i < entity().child_count(); ++i) {
    wk::Entity* c = entity().child(i);
    // A child without digits gets the empty key, so a second such child counts as a duplicate.
    const std::string key = SetObjActiveOnLevel::FirstNumberText(c->name());
    if (Points->count(key)) {
      wk::Log::Error("InitPoints: two points have the key \"" + key + "\" (\"" + c->name() + "\")");
      return;
    }
    points.push_back(Point{key, c});
    (*Points)[key] = c;
  }
}

// ---- LayerFinder --------------------------------------------------------------------------------

namespace {
// The names of the game's layers; the others read "Layer N".
std::string LayerName(int layer) {
  // NeedLayer is compared with exactly these texts: layer 5 is found as "Layer 5", layer 8 only as
  // "Player".
  switch (layer) {
    case 0:
      return "Default";
    case 2:
      return "Ignore Raycast";
    case 4:
      return "Water";
    case 8:
      return "Player";
    case 9:
      return "Animals";
    case 10:
      return "Allies";
    case 11:
      return "Triggers";
    case 12:
      return "Ground";
    case 16:
      return "SmallDecor";
    case 17:
      return "Landmarks";
    case 20:
      return "Savanna";
    case 21:
      return "Forest";
    case 22:
      return "RockyHills";
    case 23:
      return "Swamp";
    case 24:
      return "Riverbank";
    default:
      return "Layer " + std::to_string(layer);
  }
}
}  // namespace

void LayerFinder::Describe(wk::TypeBuilder<LayerFinder>& t) {
  t.Field("NeedLayer", &LayerFinder::NeedLayer).Method("Find", &LayerFinder::Find);
}

// Groups every entity by layer first and picks out NeedLayer afterwards, so ObjOnLayer holds all
// layers that are in use even when the wanted one is not found.
void LayerFinder::Find() {
  ObjOnLayer.clear();
  wk::World::Current().ForEachEntity([this](wk::Entity& e) {
    std::string path;
    // The walk goes from the entity up to its root, so the path reads leaf first: "Tree" under
    // "Grove" under "Map" gives "Tree/Grove/Map/".
    for (const wk::Entity* p = &e; p; p = p->parent()) path += p->name() + "/";
    ObjOnLayer[LayerName(e.layer())].push_back(std::move(path));
  });
  auto it = ObjOnLayer.find(NeedLayer);
  if (it == ObjOnLayer.end()) {
    wk::Log::Error(" Key \"" + NeedLayer + "\" Not Found in Objects");
    return;
  }
  std::string text;
  for (size_t i = 0; i < it->second.size(); ++i) {
    if (i) text += "\n";
    text += it->second[i];
  }
  wk::Log::Info(text);
}
