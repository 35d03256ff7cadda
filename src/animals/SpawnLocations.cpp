/*
 * Answers random spawn points and pool keys for a layer mask. Two maps share that mask as their
 * key: one gathers box bounds from the child groups, the other copies the lists in Keys, and in
 * both the first entry for a mask wins. A lookup that finds nothing reports the level-data error
 * and returns a fallback, so callers get a value either way.
 */
#include "animals/SpawnLocations.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"

void SpawnLocations::Describe(wk::TypeBuilder<SpawnLocations>& t) {
  t.Field("Keys", &SpawnLocations::Keys);
}

void SpawnLocations::LevelDataError(const std::string& what) {
  // The whole text is compared, so the same fault on another mask is still reported.
  if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
  reported_.push_back(what);
  wk::Log::Error("SpawnLocations \"" + entity().Path() + "\": " + what);
}

const std::map<uint32_t, std::vector<wk::Bounds>>& SpawnLocations::DictBounds() {
  if (bounds_built_) return dictBounds;
  // A flag, since an empty map can't tell "not built yet" from "no groups".
  bounds_built_ = true;
  for (const auto& group : entity().children()) {
    const uint32_t mask = MaskOf(group->layer());
    if (dictBounds.count(mask)) {
      LevelDataError("two spawn groups on layer " + std::to_string(group->layer()) + "; \"" +
                     group->name() + "\" is ignored");
      continue;
    }
    // This creates the entry even if no child has a box, so GetRandomPosition checks for an empty
    // list too.
    std::vector<wk::Bounds>& boxes = dictBounds[mask];
    for (const auto& child : group->children())
      if (auto* box = child->GetComponent<wk::BoxCollider>()) boxes.push_back(box->bounds());
  }
  return dictBounds;
}

const std::map<uint32_t, std::vector<std::string>>& SpawnLocations::DictKeys() {
  if (keys_built_) return dictKeys;
  keys_built_ = true;
  for (const SpawnedLayers& s : Keys) {
    // The mask is one key, not a set of layers: an entry with mask 5 isn't found under 1 or 4.
    const uint32_t mask = uint32_t(s.layer);
    if (dictKeys.count(mask)) {
      LevelDataError("the layer mask " + std::to_string(mask) + " is listed twice in Keys");
      continue;
    }
    dictKeys[mask] = s.Keys;
  }
  return dictKeys;
}

bool SpawnLocations::ContainsLayer(int layer) const {
  const uint32_t mask = MaskOf(layer);
  // Without this, a layer outside 0..31 would match an entry whose mask is 0.
  if (!mask) return false;
  for (const SpawnedLayers& s : Keys)
    if (uint32_t(s.layer) == mask) return true;
  return false;
}

wk::Vec3 SpawnLocations::GetRandomPositionInBounds(const wk::Bounds& box) {
  const wk::Vec3 lo = box.min(), hi = box.max();
  const float x = wk::Random::Range(lo.x, hi.x);
  const float y = wk::Random::Range(lo.y, hi.y);
  const float z = wk::Random::Range(lo.z, hi.z);
  return {x, y, z};
}

wk::Vec3 SpawnLocations::GetRandomPosition(uint32_t mask) {
  const auto& all = DictBounds();
  auto it = all.find(mask);
  if (it == all.end() || it->second.empty()) {
    LevelDataError("no spawn boxes for the layer mask " + std::to_string(mask));
    return transform().position();
  }
  const int i = wk::Random::Range(0, int(it->second.size()));
  return GetRandomPositionInBounds(it->second[size_t(i)]);
}

const std::string& SpawnLocations::RandomKey(uint32_t mask) {
  // Static, because the caller receives a reference that must outlive this call.
  static const std::string kNone;
  const auto& all = DictKeys();
  auto it = all.find(mask);
  if (it == all.end() || it->second.empty()) {
    LevelDataError("no pool keys for the layer mask " + std::to_string(mask));
    return kNone;
  }
  return it->second[size_t(wk::Random::Range(0, int(it->second.size())))];
}
