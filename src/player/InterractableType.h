#pragma once
// What an interactable is to the player right now. Stored by number in scene data.
#include "platform/core/EnumRange.h"

enum class InterractableType { Food = 0, Enemy = 1, Ally = 2 };
constexpr wk::EnumRange EnumRangeOf(InterractableType) {
  return {0, 2};
}
