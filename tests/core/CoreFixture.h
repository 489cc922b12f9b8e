#pragma once
// A headless test world per test, with a private settings store, the network pinned reachable,
// the pools emptied and the game's component types registered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ComponentTypes.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"
#include "../support/test_world.h"

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dataDir = std::filesystem::temp_directory_path() / ("lc-game-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    platform::PrefsStore::SetDefault(std::make_unique<platform::PrefsStore>(dataDir / "prefs.sqlite"));
    platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    platform::RegisterEngineComponents();
    platform::RegisterRenderComponents();
    RegisterGameComponents();
    VantorFramework::SimplePool::Reset();
    VantorFramework::GeneralVariables::causeLeaveGame = CauseLeaveGame::None;
    tw = std::make_unique<lc_test::TestWorld>();
    platform::Time::SetTimeScale(1);
  }

  void TearDown() override {
    tw.reset();
    VantorFramework::SimplePool::Reset();
    platform::PrefsStore::SetDefault(nullptr);
    platform::Application::ClearReachabilityOverride();
    std::filesystem::remove_all(dataDir);
  }

  platform::World& World() { return tw->world(); }
  /// Loads the shipped main scene and runs its first frame: the way the game starts.
  VantorFramework::GameMgr& LaunchHome() {
    platform::SceneManager::LoadScene("Home");
    Step();
    if (!VantorFramework::GameMgr::instance) throw std::runtime_error("the Home scene started no GameMgr");
    return *VantorFramework::GameMgr::instance;
  }
  /// A GameMgr outside the main scene: its start-up stops at the first manager that needs the
  /// scene, which leaves a plain host for deferred actions without loading the content.
  VantorFramework::GameMgr& BareGameMgr() {
    auto& mgr = World().CreateObject("GameMgr").AddComponent<VantorFramework::GameMgr>();
    Step();
    return mgr;
  }
  /// Runs `frames` frames of `dt` seconds.
  void Step(double dt = lc_test::TestWorld::kFrame, int frames = 1) { tw->Step(dt, frames); }
  /// Log lines containing `text`.
  int CountLines(std::string_view text) const { return tw->CountLines(text); }

  std::filesystem::path dataDir;
  std::unique_ptr<lc_test::TestWorld> tw;
};
