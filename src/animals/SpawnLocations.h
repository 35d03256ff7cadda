#pragma once
// The level's spawn areas. Each direct child of this entity is one spawn group, its layer the spawn
// layer; each child of a group carries a box collider whose world bounds is one spawn box (the
// spawn controller's downward rays hit them). Keys says which pool keys live on each layer. Both
// maps are built on first use and never rebuilt, so move no box after play has begun.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animals/SpawnedLayers.h"
#include "platform/physics/Bounds.h"
#include "platform/scene/Component.h"

class SpawnLocations : public wk::Component {
 public:
  std::vector<SpawnedLayers> Keys;
  std::map<uint32_t, std::vector<wk::Bounds>> dictBounds;
  std::map<uint32_t, std::vector<std::string>> dictKeys;

  static void Describe(wk::TypeBuilder<SpawnLocations>& t);

  const std::map<uint32_t, std::vector<wk::Bounds>>& DictBounds();
  const std::map<uint32_t, std::vector<std::string>>& DictKeys();

  // True when some entry of Keys has exactly the single-bit mask of `layer` (0..31).
  bool ContainsLayer(int layer) const;
  // A random point in a random box of `mask`. A mask without boxes is a level-data error: logged
  // once, and the point is this entity's own position.
  wk::Vec3 GetRandomPosition(uint32_t mask);
  static wk::Vec3 GetRandomPositionInBounds(const wk::Bounds& box);
  // A random key of `mask`'s list; empty (logged once) when the layer has no keys.
  const std::string& RandomKey(uint32_t mask);

  static constexpr uint32_t MaskOf(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
  }

 private:
  void LevelDataError(const std::string& what);
  bool bounds_built_ = false;
  bool keys_built_ = false;
  std::vector<std::string> reported_;
};
