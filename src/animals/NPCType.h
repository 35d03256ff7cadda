#pragma once
// The species of the world. Only a vocabulary: behaviour never depends on it, a spawned animal's
// kind is its pool key.
#include "platform/core/EnumRange.h"

enum class NPCType {
  Zebra = 0,
  Elephant = 1,
  Lion = 2,
  Crocodile = 3,
  Wolf = 4,
  Snake = 5,
  Mouse = 6,
  Boar = 7,
  Rhinoceros = 8,
  Hippo = 9,
  Human = 10
};
constexpr wk::EnumRange EnumRangeOf(NPCType) {
  return {0, 10};
}
