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
#include "support/game_test.h"

class CoreFixture : public lc_test::GameTest {
 protected:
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
};
