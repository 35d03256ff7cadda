/*
 * Moves the entities of `allys` onto `StartPos` after a delay. The references are resolved only
 * once the wait is over, so an entity gone by then is skipped.
 */
#include "allies/AllayManager.h"

void AllayManager::Describe(wk::TypeBuilder<AllayManager>& t) {
  t.Field("allys", &AllayManager::allys)
      .Field("StartPos", &AllayManager::StartPos)
      .Method("Gather", &AllayManager::Gather);
}

void AllayManager::Gather() {
  StartRoutine("death", death());
}

wk::Routine AllayManager::death() {
  co_await wk::WaitSeconds(kGatherDelay);
  wk::Entity* start = StartPos.Get();
  if (!start) co_return;
  for (const wk::EntityRef& e : allys)
    if (wk::Entity* a = e.Get()) a->transform().set_position(start->transform().position());
}
