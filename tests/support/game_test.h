#pragma once
// GameTest: the base of tests that run game code. Each test gets its own data folder and
// settings store, the network pinned reachable, every component type registered, empty pools,
// the shared run-time state at its zero values and a fresh headless TestWorld; TearDown undoes
// it all in reverse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/ComponentTypes.h"
#include "core/GeneralVariables.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"
#include "support/test_dir.h"
#include "support/test_world.h"

namespace lc_test {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir = lc_test::FreshTestDir("lc-test");
    platform::Application::SetPersistentDataPath(dataDir);
    platform::PrefsStore::SetDefault(std::make_unique<platform::PrefsStore>(dataDir / "prefs.sqlite"));
    platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    platform::RegisterEngineComponents();
    platform::RegisterRenderComponents();
    RegisterGameComponents();
    VantorFramework::SimplePool::Reset();
    using GV = VantorFramework::GeneralVariables;
    GV::causeLeaveGame = CauseLeaveGame::None;
    GV::timeBeatPlaying = 0;
    GV::currentIndexClipBeat = 0;
    GV::isDraggingBeat = false;
    tw = std::make_unique<TestWorld>();
    platform::Time::SetTimeScale(1);
  }

  void TearDown() override {
    tw.reset();
    platform::Time::SetTimeScale(1);
    VantorFramework::SimplePool::Reset();
    platform::PrefsStore::SetDefault(nullptr);
    platform::Application::ClearReachabilityOverride();
    std::filesystem::remove_all(dataDir);
  }

  platform::World& World() { return tw->world(); }
  /// Runs `frames` frames of `dt` seconds.
  void Step(double dt = TestWorld::kFrame, int frames = 1) { tw->Step(dt, frames); }
  /// Log lines containing `text`.
  int CountLines(std::string_view text) const { return tw->CountLines(text); }

  std::filesystem::path dataDir;
  std::unique_ptr<TestWorld> tw;
};

}  // namespace lc_test
