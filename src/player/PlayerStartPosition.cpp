/*
 * Puts the entity named "Player" at a marker's position and rotation when the scene starts, if the
 * component's level number equals the current mission level. Without a match, a player or a
 * marker, nothing moves.
 */
#include "player/PlayerStartPosition.h"

#include "core/StaticData.h"
#include "platform/scene/World.h"

void PlayerStartPosition::Describe(wk::TypeBuilder<PlayerStartPosition>& t) {
  t.Field("startPosition", &PlayerStartPosition::startPosition)
      .Field("levelNumber", &PlayerStartPosition::levelNumber)
      .Field("player", &PlayerStartPosition::player);
}

void PlayerStartPosition::Start() {
  if (levelNumber != StaticData::MissionLevel) return;
  wk::Entity* p = wk::Find("Player");
  player = p;
  if (!p || !startPosition) return;
  p->transform().SetPositionAndRotation(startPosition->transform().position(),
                                        startPosition->transform().rotation());
}
