/*
 * Switches scenes behind a backdrop, working with or without an overlay instance.
 */
#include "core/Loading.h"

#include "platform/core/Log.h"

void Loading::Describe(wk::TypeBuilder<Loading>& t) {
  t.Field("Back", &Loading::Back)
      .Field("Progress", &Loading::Progress)
      .Method("LoadLevel", &Loading::LoadLevelHere);
}

void Loading::LoadLevel(std::string LevelName) {
  if (Loading* l = Instance())
    if (wk::Entity* back = l->Back.Get()) back->SetActive(true);
  // With no current world the request is only logged, though the backdrop may already be up.
  wk::World* w = wk::World::TryCurrent();
  if (!w) return wk::Log::Error("Loading: no world to load \"" + LevelName + "\" into");
  w->LoadScene(LevelName);
}
