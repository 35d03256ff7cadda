#pragma once
// What the quest givers, quest zones and places to find take for the player: a collider tagged
// "Player" that is not a trigger. The player's searcher and ground checker are triggers below its
// body; counting them would enter a zone (and complete a quest) more than once.
#include "platform/physics/Collider.h"

inline bool IsQuestPlayerBody(const wk::Collider& other) {
  return !other.is_trigger && other.entity().CompareTag("Player");
}
