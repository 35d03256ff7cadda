#pragma once
// What one stat gains when an item is consumed; level designers fill lists of these.
#include "core/StatType.h"
#include "platform/scene/Reflect.h"

struct StatValuePair {
  StatType type = StatType::health;
  int value = 0;

  static void Describe(wk::RecordBuilder<StatValuePair>& r) {
    r.Field("type", &StatValuePair::type).Field("value", &StatValuePair::value);
  }
};
