#include "support/TestWorld.h"

#include <fstream>
#include <sstream>

#include "game/GameSetup.h"
#include "game/GameTypes.h"
#include "platform/ads/AdSdk.h"
#include "platform/app/AppServices.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"

TestWorld::TestWorld(uint64_t seed) {
  wk::Log::SetStderr(false);
  wk::Random::Seed(seed);
  wk::App::SetHeadless(true);
  wk::App::ClearOpenedUrls();
  wk::App::ClearQuit();
  // The ad network lives as long as the program, like the SDK it stands for: one left by an
  // earlier world is already initialised and may hold a loaded interstitial, so this world's ads
  // manager would never hear the start it waits for, and the start interstitial it shows would
  // keep the game paused for good. A new world starts with a new network, as a program run does.
  wk::AdSdk::Install(nullptr);
  RegisterGameTypes();
  store_ = wk::MakeMemoryStore();
  wk::Prefs::Install(store_.get());
  world_ = std::make_unique<wk::World>();
  InstallGame(*world_, GameOptions{});
}

TestWorld::~TestWorld() {
  world_.reset();
  wk::Prefs::Install(nullptr);
}

wk::Scene& TestWorld::Load(std::string_view json, std::string_view name) {
  const wk::LoadResult r = world_->LoadSceneFromJson(json, name);
  EXPECT_TRUE(r.ok()) << r.error();
  return world_->active_scene();
}

wk::Entity* TestWorld::Find(std::string_view path) const {
  return world_->active_scene().Find(path);
}

std::string ReadContent(const std::string& relative) {
  std::ifstream in(wk::Paths::Content() + "/" + relative);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
