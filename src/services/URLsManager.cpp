/*
 * Keeps one instance alive across scene loads and opens its two addresses on request, logging
 * which one was asked for first.
 */
#include "services/URLsManager.h"

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

void URLsManager::Describe(wk::TypeBuilder<URLsManager>& t) {
  t.Field("gameURL", &URLsManager::gameURL)
      .Field("freeGamesURL", &URLsManager::freeGamesURL)
      .Method("OpenGameURL", &URLsManager::OpenGameURL)
      .Method("OpenFreeGamesURL", &URLsManager::OpenFreeGamesURL);
}

void URLsManager::Awake() {
  if (URLsManager* live = cInstance.Get(); !live) {
    wk::World::Current().DontDestroyOnLoad(&entity());
    cInstance = this;
  } else if (live != this) {
    // Takes the whole entity away, with anything else attached to it. The live instance meeting
    // itself matches neither branch and is left alone.
    wk::World::Current().Destroy(&entity());
  }
}

void URLsManager::OpenGameURL() {
  wk::Log::Info("GameURL");
  wk::App::OpenURL(gameURL);
}

void URLsManager::OpenFreeGamesURL() {
  wk::Log::Info("FreeGamesURL");
  wk::App::OpenURL(freeGamesURL);
}
