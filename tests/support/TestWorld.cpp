#include "support/TestWorld.h"

#include <fstream>
#include <sstream>

#include "game/GameSetup.h"
#include "game/GameTypes.h"
#include "platform/app/AppServices.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"

TestWorld::TestWorld(uint64_t seed) {
  wk::Log::SetStderr(false);
  wk::Random::Seed(seed);
  wk::App::SetHeadless(true);
  wk::App::ClearOpenedUrls();
  wk::App::ClearQuit();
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
