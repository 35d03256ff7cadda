#pragma once
// A fresh program run for each test: new world, in-memory store, progression store not loaded.
#include <gtest/gtest.h>

#include <memory>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/core/Time.h"
#include "platform/scene/Component.h"
#include "support/TestWorld.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    tw = std::make_unique<TestWorld>();
  }
  void TearDown() override {
    tw.reset();
    wk::Time::SetScale(1);
  }
  std::unique_ptr<TestWorld> tw;
};
