#include "core/GameMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/GameConfig.h"
#include "core/GameEvents.h"
#include "core/GeneralVariables.h"
#include "core/TutorialMgr.h"
#include "core/UIMgr.h"
#include "data/PrefsMgr.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "CoreFixture.h"

using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;
using VantorFramework::PrefKeyDeclare;
using VantorFramework::PrefsMgr;

class GameMgrTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // A small catalogue of our own, so the start-up does not depend on the shipped content.
    UseAssetRoot("mini", "id,prefabPath,iconOnPath,timeDelayPlay,isLockByAds,modeType\nbeat_01,,,0.0,false,Mode1\n",
                 "mode,timeLoop\nMode1,2.0\n");
  }
  void UseAssetRoot(const std::string& name, const std::string& beats, const std::string& modes) {
    const auto root = dataDir / name;
    std::filesystem::create_directories(root);
    std::ofstream(root / "dataBeats.csv") << beats;
    std::ofstream(root / "dataMode.csv") << modes;
    platform::Resources::SetRoot(root);
    platform::Resources::ClearCache();
  }
  /// A root object with GameMgr whose mainCamera is a camera of `orthographicSize`, after its
  /// first frame.
  GameMgr& Launch(float orthographicSize = 5) {
    auto& camera = World().CreateObject("Main Camera").AddComponent<platform::Camera>();
    camera.orthographicSize = orthographicSize;
    auto& mgr = World().CreateObject("GameMgr").AddComponent<GameMgr>();
    mgr.mainCamera = &camera;
    Step();
    return mgr;
  }
  /// Manager names in the order the start-up reported building them.
  std::vector<std::string> BuiltOrder() const {
    std::vector<std::string> out;
    const std::string prefix = "GameMgr: built ";
    for (const auto& l : tw->LogLines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
    return out;
  }
};

TEST_F(GameMgrTest, BuildsTheManagersThatExistInTheFixedOrder) {
  GameMgr& mgr = Launch();
  EXPECT_EQ(GameMgr::instance, &mgr);
  EXPECT_TRUE(mgr.gameObject().dontDestroyOnLoad());
  const std::vector<std::pair<std::string, const void*>> fixedOrder = {
      {"GeneralVariables", mgr.generalVariables}, {"PopupMgr", mgr.popupMgr},
      {"AudioMgr", mgr.audioMgr},                 {"PrefabsMgr", mgr.prefabMgr},
      {"SceneMgr", mgr.sceneMgr},                 {"GameEvents", mgr.gameEvents},
      {"AdsMgr", mgr.adsMgr},                     {"TutorialMgr", mgr.tutorialMgr},
      {"GameDataMgr", mgr.gameDataMgr},           {"UIMgr", mgr.uiMgr},
      {"ServerMgr", mgr.serverMgr},               {"RemoteConfigMgr", mgr.remoteConfigMgr},
      {"SpriteMgr", mgr.spriteMgr},               {"MaterialMgr", mgr.materialMgr},
      {"GDPRMgr", mgr.gdprMgr},                   {"UltilEffect", mgr.ultilEffect},
  };
  std::vector<std::string> expected;
  for (const auto& [name, ptr] : fixedOrder)
    if (ptr) expected.push_back(name);
  EXPECT_EQ(BuiltOrder(), expected);
  for (const char* always : {"GeneralVariables", "GameEvents", "TutorialMgr", "UIMgr"})
    EXPECT_NE(std::find(expected.begin(), expected.end(), always), expected.end()) << always;
  EXPECT_EQ(mgr.generalVariables->gameMgr, &mgr);
  EXPECT_EQ(mgr.gameEvents->gameMgr, &mgr);
  EXPECT_EQ(mgr.tutorialMgr->gameMgr, &mgr);
  EXPECT_EQ(mgr.uiMgr->gameMgr, &mgr);
  EXPECT_EQ(mgr.notificationMgr, nullptr);
}

TEST_F(GameMgrTest, TheGateClosesAfterHalfASecondOfGameClockAndClearsFirstPlay) {
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  GameMgr& mgr = Launch();
  EXPECT_EQ(mgr.ReportLoadAsyncDone(), 1);
  Step(0.1, 3);
  EXPECT_EQ(mgr.ReportLoadAsyncDone(), 1);
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  platform::Time::SetTimeScale(0);  // the gate waits on the game clock
  Step(0.1, 10);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);
  platform::Time::SetTimeScale(1);
  Step(0.1, 3);
  EXPECT_EQ(mgr.ReportLoadAsyncDone(), 0);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  Step(0.1, 10);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
}

TEST_F(GameMgrTest, WritingTheCountRunsTheGateStepsOnlyForZero) {
  GameMgr& mgr = Launch();
  struct Write {
    int value;
    int gateRunsAfter;
  };
  const Write writes[] = {{5, 0}, {0, 1}, {3, 1}, {0, 2}, {0, 3}, {-1, 3}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.value);
    mgr.SetReportLoadAsyncDone(w.value);
    EXPECT_EQ(mgr.ReportLoadAsyncDone(), w.value);
    EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), w.gateRunsAfter);
  }
}

TEST_F(GameMgrTest, ALaterLaunchKeepsFirstPlayFalse) {
  PrefsMgr::SetValue<bool>(PrefKeyDeclare::FirstPlay, false);
  Launch();
  Step(0.1, 8);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
}

TEST_F(GameMgrTest, TheStartUpRoutineWaitsForTheNetworkWithoutHoldingTheGate) {
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::NotReachable);
  Launch();
  Step(0.1, 20);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 0);
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  Step(0.1);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 1);
  Step(0.1, 5);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 1);
}

TEST_F(GameMgrTest, StoppingAllRoutinesEndsTheNetworkWait) {
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::NotReachable);
  GameMgr& mgr = Launch();
  mgr.GameStopAllCoroutine();
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  Step(0.1, 10);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 0);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);  // the gate routine was stopped too
}

TEST_F(GameMgrTest, TheResumeHookResetsTheLeaveCause) {
  GameMgr& mgr = Launch();
  struct Case {
    CauseLeaveGame before;
    bool pause;
    CauseLeaveGame after;
  };
  const Case cases[] = {
      {CauseLeaveGame::ShowAds, false, CauseLeaveGame::None},
      {CauseLeaveGame::None, false, CauseLeaveGame::None},
      {CauseLeaveGame::RateGame, false, CauseLeaveGame::None},
      {CauseLeaveGame::ShowAds, true, CauseLeaveGame::ShowAds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before) * 10 + c.pause);
    GeneralVariables::causeLeaveGame = c.before;
    mgr.OnAppPause(c.pause);
    EXPECT_EQ(GeneralVariables::causeLeaveGame, c.after);
  }
}

TEST_F(GameMgrTest, ADuplicateInstanceIsRemovedAndTheFirstKept) {
  GameMgr& first = Launch();
  const auto copy = World().CreateObject("GameMgr copy").AddComponent<GameMgr>().gameObject().id();
  Step();
  EXPECT_EQ(GameMgr::instance, &first);
  EXPECT_EQ(World().Get(copy), nullptr);
  EXPECT_EQ(CountLines("GameMgr: built GeneralVariables"), 1);
  EXPECT_EQ(CountLines("destroying the duplicate on 'GameMgr copy'"), 1);
}

TEST_F(GameMgrTest, DestroyingTheRootClearsTheInstance) {
  GameMgr& mgr = Launch();
  World().Destroy(mgr.gameObject());
  Step();
  EXPECT_EQ(GameMgr::instance, nullptr);
}

TEST_F(GameMgrTest, AFailingManagerConstructorStopsTheStartUpAtThatStep) {
  UseAssetRoot("broken", "id,prefabPath,iconOnPath,timeDelayPlay,isLockByAds,modeType\nbeat_01,,,0.0,maybe,Mode1\n",
               "mode,timeLoop\nMode1,2.0\n");
  GameMgr& mgr = Launch();
  EXPECT_NE(mgr.tutorialMgr, nullptr);
  EXPECT_EQ(mgr.gameDataMgr, nullptr);
  EXPECT_EQ(mgr.uiMgr, nullptr);
  EXPECT_EQ(mgr.serverMgr, nullptr);
  EXPECT_EQ(mgr.ReportLoadAsyncDone(), 0);
  EXPECT_GE(CountLines("dataBeats"), 1);  // the engine logged the table error
  Step(0.1, 8);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
}

TEST_F(GameMgrTest, TheGateMeasuresTheVisibleWorld) {
  platform::Screen::SetSize(540, 1260);
  GameMgr& mgr = Launch(5);
  Step(0.1, 6);
  EXPECT_FLOAT_EQ(mgr.generalVariables->screenHeight, 10.f);
  EXPECT_FLOAT_EQ(mgr.generalVariables->screenWidth, 10.f * 540.f / 1260.f);
}

TEST_F(GameMgrTest, WithoutAMainCameraTheGateStepsFail) {
  auto& mgr = World().CreateObject("GameMgr").AddComponent<GameMgr>();
  Step();
  EXPECT_THROW(mgr.SetReportLoadAsyncDone(0), std::runtime_error);
  Step(0.1, 6);  // the gate routine's own attempt is logged by the engine
  EXPECT_GE(CountLines("mainCamera is not set"), 1);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
}

TEST_F(GameMgrTest, TheHomeSceneHoldsGameMgrAndItsCamera) {
  platform::Resources::SetRoot(LC_ASSET_ROOT);
  platform::SceneManager::LoadScene("Home");
  Step();
  ASSERT_NE(GameMgr::instance, nullptr);
  GameMgr& mgr = *GameMgr::instance;
  EXPECT_EQ(mgr.gameObject().name(), "GameMgr");
  EXPECT_TRUE(mgr.gameObject().dontDestroyOnLoad());
  ASSERT_NE(mgr.mainCamera.get(), nullptr);
  EXPECT_EQ(mgr.mainCamera->gameObject().name(), "Main Camera");
  EXPECT_EQ(platform::Camera::main(), mgr.mainCamera.get());
  EXPECT_EQ(CountLines("GameMgr: built GeneralVariables"), 1);
}

TEST_F(GameMgrTest, LoadObjectAsyncHandsTheFinishedRequestToTheCallback) {
  GameMgr& mgr = Launch();
  struct Case {
    const char* path;
    bool found;
  };
  for (const Case c : {Case{"dataMode", true}, Case{"noSuchTable", false}}) {
    SCOPED_TRACE(c.path);
    platform::AsyncOperationPtr got;
    mgr.LoadObjectAsync<platform::TextAsset>(c.path, [&](platform::AsyncOperationPtr op) { got = op; });
    EXPECT_EQ(got, nullptr);  // never inside the call
    for (int i = 0; i < 5 && !got; ++i) Step();
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->isDone());
    EXPECT_EQ(got->asset != nullptr, c.found);
  }
}

TEST_F(GameMgrTest, OpenRateGameOpensTheStorePageOfThisApplication) {
  std::string opened;
  platform::Application::SetOpenURLHandler([&](const std::string& url) { opened = url; });
  VantorFramework::GameConfig::OpenRateGame();
  platform::Application::SetOpenURLHandler(nullptr);
  EXPECT_EQ(opened, VantorFramework::GameConfig::storeAppDetailsUrl + platform::Application::identifier());
  EXPECT_EQ(opened.rfind("https://", 0), 0u);
}
