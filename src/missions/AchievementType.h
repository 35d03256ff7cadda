#pragma once
// The kinds of deed an achievement counts. Stored by number in scene data: keep the values.
#include "platform/core/EnumRange.h"

enum class AchievementType {
  Kill = 0,
  Eat = 1,
  PassQuest = 2,
  Dead = 3,
  UpLevel = 4,
  Find = 5,
  Grap = 6,
  TimeGrap = 7,
};
constexpr wk::EnumRange EnumRangeOf(AchievementType) {
  return {0, 7};
}
