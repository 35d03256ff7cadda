#pragma once
// The world of a test: a fresh headless world with the game's types and services, an in-memory
// store, captured log lines, a fixed frame time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"

// The text of a file of the content folder ("scenes/game.json"); empty when it cannot be read.
std::string ReadContent(const std::string& relative);

class TestWorld {
 public:
  explicit TestWorld(uint64_t seed = 1);
  ~TestWorld();

  wk::World& world() { return *world_; }
  wk::SettingsStore& store() { return *store_; }
  wk::Log::Capture& log() { return log_; }

  // Loads a scene from JSON text; fails the test when it does not load.
  wk::Scene& Load(std::string_view json, std::string_view name = "test");
  // Frames of `dt` for `seconds` of real time.
  void Advance(double seconds, float dt = 1.0f / 60.0f) { world_->Advance(seconds, dt); }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) world_->Frame(dt);
  }
  wk::Entity* Find(std::string_view path) const;
  wk::Entity* Create(std::string name, wk::Entity* parent = nullptr) {
    return world_->CreateEntity(std::move(name), parent);
  }

 private:
  wk::Log::Capture log_;
  std::unique_ptr<wk::SettingsStore> store_;
  std::unique_ptr<wk::World> world_;
};
