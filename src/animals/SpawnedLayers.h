#pragma once
// One spawn layer and the pool keys of the animals that live on it, as level designers list them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

struct SpawnedLayers {
  int layer = 0;  // a layer mask with the single bit of the spawn layer
  std::vector<std::string> Keys;

  static void Describe(wk::RecordBuilder<SpawnedLayers>& r) {
    r.Field("layer", &SpawnedLayers::layer).Field("Keys", &SpawnedLayers::Keys);
  }
};
