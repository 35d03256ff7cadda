#pragma once
// Food or water, used up by eating (Single) or not (Endless). Stored by number in scene data.
#include "platform/core/EnumRange.h"

enum class FoodType { WaterSingle = 0, WaterEndless = 1, FoodSingle = 2, FoodEndless = 3 };
constexpr wk::EnumRange EnumRangeOf(FoodType) {
  return {0, 3};
}

inline bool IsFoodKind(FoodType t) {
  return t == FoodType::FoodSingle || t == FoodType::FoodEndless;
}
inline bool IsWaterKind(FoodType t) {
  return t == FoodType::WaterSingle || t == FoodType::WaterEndless;
}
