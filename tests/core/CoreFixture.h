#pragma once
// A fresh program run for each test: new world, in-memory store, progression store not loaded,
// the core's default seams.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameSystems.h"
#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

// The UI types this folder's scenes use, in case the engine list does not carry them yet.
inline void RegisterUiTypesForTests() {
  wk::TypeRegistry& r = wk::TypeRegistry::Get();
  r.Add<wk::RectTransform>("RectTransform");
  r.Add<wk::Canvas>("Canvas");
  r.Add<wk::Graphic>("Graphic");
  r.Add<wk::Text>("Text");
  r.Add<wk::Image>("Image");
  r.Add<wk::Button>("Button");
  r.Add<wk::Slider>("Slider");
  r.Add<wk::GridLayoutGroup>("GridLayoutGroup");
  r.Add<wk::TextMesh>("TextMesh");
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    RegisterUiTypesForTests();
    tw = std::make_unique<TestWorld>();
    GameSystems::Reset();
  }
  void TearDown() override {
    tw.reset();
    GameSystems::Reset();
    wk::Time::SetScale(1);
  }
  std::unique_ptr<TestWorld> tw;
};
