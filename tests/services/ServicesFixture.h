#pragma once
// A fresh program run with the scripted ad SDK installed: nothing happens on the "network" unless
// the test raises it. Release builds by default (development builds show the fake panel).
#include <gtest/gtest.h>

#include <memory>

#include "core/StaticData.h"
#include "core/StaticDataTesting.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/ScriptedAdSdk.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "services/VHAdsManager.h"
#include "support/TestWorld.h"

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wildkin_testing::ResetStaticData();
    tw = std::make_unique<TestWorld>();
    auto sdk_owned = std::make_unique<wk::ScriptedAdSdk>();
    sdk = sdk_owned.get();
    wk::AdSdk::Install(std::move(sdk_owned));
    tw->store().SetInt("app.development_build", 0);
    VHAdsManager::ResetCounts();
  }
  void TearDown() override {
    tw.reset();
    wk::AdSdk::Install(nullptr);
    wk::Time::SetScale(1);
    wk::AudioListener::set_volume(1);
  }
  std::unique_ptr<TestWorld> tw;
  wk::ScriptedAdSdk* sdk = nullptr;
};
