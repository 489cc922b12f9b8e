/*
 * Follows GameMgr from scene load to destruction: the order in which start-up builds the managers,
 * the gate that ends loading, and the routine that waits for the network. Outcomes are read from
 * manager fields, stored preferences and the log lines GameMgr writes at its milestones. The gate
 * hangs on a count of pending loads: writing zero to it measures the visible world, clears
 * FirstPlay and logs one line. BareGameMgr supplies the contrasting case in which start-up breaks
 * off, and the closing GameConfig test stands apart and needs no scene.
 */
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
  GameMgr& Launch() { return LaunchHome(); }
  /// Manager names in the order the start-up reported building them.
  std::vector<std::string> BuiltOrder() const {
    std::vector<std::string> out;
    const std::string prefix = "GameMgr: built ";
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test; what follows the prefix is the manager's name.
    for (const auto& l : tw->LogLines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text.substr(prefix.size()));
    return out;
  }
  /// (name, field) in the fixed build order.
  static std::vector<std::pair<std::string, const void*>> FixedOrder(const GameMgr& mgr) {
    // The pointers are copied at the time of the call, so a list taken before start-up would show
    // nulls. A manager added to the start-up has to be entered here at the position where it is
    // built.
    return {
        {"GeneralVariables", mgr.generalVariables}, {"PopupMgr", mgr.popupMgr},
        {"AudioMgr", mgr.audioMgr},                 {"PrefabsMgr", mgr.prefabMgr},
        {"SceneMgr", mgr.sceneMgr},                 {"GameEvents", mgr.gameEvents},
        {"AdsMgr", mgr.adsMgr},                     {"TutorialMgr", mgr.tutorialMgr},
        {"GameDataMgr", mgr.gameDataMgr},           {"UIMgr", mgr.uiMgr},
        {"ServerMgr", mgr.serverMgr},               {"RemoteConfigMgr", mgr.remoteConfigMgr},
        {"SpriteMgr", mgr.spriteMgr},               {"MaterialMgr", mgr.materialMgr},
        {"GDPRMgr", mgr.gdprMgr},                   {"UltilEffect", mgr.ultilEffect},
    };
  }
};

TEST_F(GameMgrTest, BuildsEveryManagerInTheFixedOrder) {
  GameMgr& mgr = Launch();
  // The streamed front() is evaluated only when the check fails, that is, when there is an error
  // to show.
  EXPECT_TRUE(tw->Errors().empty()) << tw->Errors().front();
  EXPECT_EQ(GameMgr::instance, &mgr);
  EXPECT_TRUE(mgr.gameObject().dontDestroyOnLoad());
  std::vector<std::string> expected;
  for (const auto& [name, ptr] : FixedOrder(mgr)) {
    EXPECT_NE(ptr, nullptr) << name;
    expected.push_back(name);
  }
  // Comparing whole lists catches a wrong order as well as a manager built twice or left out.
  EXPECT_EQ(BuiltOrder(), expected);
  EXPECT_EQ(mgr.generalVariables->gameMgr, &mgr);
  EXPECT_EQ(mgr.gameEvents->gameMgr, &mgr);
  EXPECT_EQ(mgr.tutorialMgr->gameMgr, &mgr);
  EXPECT_EQ(mgr.uiMgr->gameMgr, &mgr);
  // This one is not in the build order and stays null after a complete start-up, so code that uses
  // it has to check.
  EXPECT_EQ(mgr.notificationMgr, nullptr);
}

TEST_F(GameMgrTest, AFailingManagerConstructorStopsTheStartUpAtThatStep) {
  GameMgr& mgr = BareGameMgr();
  const auto order = FixedOrder(mgr);
  // Counts the leading non-null fields, which makes it the index of the first manager that could
  // not be built; everything from there on must be null.
  size_t built = 0;
  while (built < order.size() && order[built].second) ++built;
  ASSERT_LT(built, order.size()) << "every manager was built outside the main scene";
  for (size_t i = built; i < order.size(); ++i) EXPECT_EQ(order[i].second, nullptr) << order[i].first;
  EXPECT_EQ(BuiltOrder().size(), built);
  EXPECT_EQ(tw->Errors().size(), 1u);
  // With start-up broken off, no load is pending and no gate routine is running. The 0.8 s of
  // frames below exceed the half second the gate normally takes, yet nothing closes and FirstPlay
  // stays true.
  EXPECT_EQ(mgr.ReportLoadAsyncDone(), 0);
  Step(0.1, 8);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
}

TEST_F(GameMgrTest, TheGateClosesAfterHalfASecondOfGameClockAndClearsFirstPlay) {
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  GameMgr& mgr = Launch();
  // Launch leaves one load pending, which is released after 0.5 s of game clock. Three 0.1 s
  // frames are not enough, ten frames at scale 0 add nothing, and three more at scale 1 pass the
  // mark.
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
  // Another second of frames shows that the routine closes the gate once and does not repeat.
  Step(0.1, 10);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
}

TEST_F(GameMgrTest, WritingTheCountRunsTheGateStepsOnlyForZero) {
  GameMgr& mgr = Launch();
  struct Write {
    int value;
    int gateRunsAfter;
  };
  // Each write of zero runs the steps again, even when the count is zero already: the second 0 in
  // a row takes the total from 2 to 3. A negative count is stored as given and closes nothing.
  const Write writes[] = {{5, 0}, {0, 1}, {3, 1}, {0, 2}, {0, 3}, {-1, 3}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.value);
    // No frame is stepped between the writes, so the routine started by Launch cannot add a line
    // of its own; the gate steps run inside the setter.
    mgr.SetReportLoadAsyncDone(w.value);
    EXPECT_EQ(mgr.ReportLoadAsyncDone(), w.value);
    EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), w.gateRunsAfter);
  }
}

TEST_F(GameMgrTest, ALaterLaunchKeepsFirstPlayFalse) {
  // Stands for a player who has been through the gate before; closing it again must not turn the
  // flag back to true.
  PrefsMgr::SetValue<bool>(PrefKeyDeclare::FirstPlay, false);
  Launch();
  Step(0.1, 8);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
}

TEST_F(GameMgrTest, TheStartUpRoutineWaitsForTheNetworkWithoutHoldingTheGate) {
  // Set before Launch, because the routine that waits for the network starts there.
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::NotReachable);
  Launch();
  // Two seconds without a network still let the gate close, so the two waits do not depend on each
  // other.
  Step(0.1, 20);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 1);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 0);
  // Mobile data counts as reachable too. One frame is enough for the routine to notice the change,
  // and the later frames show that it reports it once.
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  Step(0.1);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 1);
  Step(0.1, 5);
  EXPECT_EQ(CountLines("GameMgr: network reachable"), 1);
}

TEST_F(GameMgrTest, StoppingAllRoutinesEndsTheNetworkWait) {
  platform::Application::SetReachabilityOverride(platform::NetworkReachability::NotReachable);
  GameMgr& mgr = Launch();
  // Both start-up routines are still waiting at this point; the restored network and one second of
  // frames would otherwise let them finish.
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
  // Coming back, with pause false, resets the cause to None. Going away keeps it, so it can still
  // be read while the application is in the background.
  const Case cases[] = {
      {CauseLeaveGame::ShowAds, false, CauseLeaveGame::None},
      {CauseLeaveGame::None, false, CauseLeaveGame::None},
      {CauseLeaveGame::RateGame, false, CauseLeaveGame::None},
      {CauseLeaveGame::ShowAds, true, CauseLeaveGame::ShowAds},
  };
  for (const auto& c : cases) {
    // Folds both inputs into one number for the trace: cause 2 with pause true shows as 21.
    SCOPED_TRACE(static_cast<int>(c.before) * 10 + c.pause);
    GeneralVariables::causeLeaveGame = c.before;
    mgr.OnAppPause(c.pause);
    EXPECT_EQ(GeneralVariables::causeLeaveGame, c.after);
  }
}

TEST_F(GameMgrTest, ADuplicateInstanceIsRemovedAndTheFirstKept) {
  GameMgr& first = Launch();
  // Keeps the id and not a reference, because the copy is about to be destroyed and an id can
  // still be looked up afterwards.
  const auto copy = World().CreateObject("GameMgr copy").AddComponent<GameMgr>().gameObject().id();
  Step();
  EXPECT_EQ(GameMgr::instance, &first);
  EXPECT_EQ(World().Get(copy), nullptr);
  // A single line means the duplicate was removed before it built managers of its own.
  EXPECT_EQ(CountLines("GameMgr: built GeneralVariables"), 1);
  EXPECT_EQ(CountLines("destroying the duplicate on 'GameMgr copy'"), 1);
}

TEST_F(GameMgrTest, DestroyingTheRootClearsTheInstance) {
  GameMgr& mgr = Launch();
  World().Destroy(mgr.gameObject());
  Step();
  // A pointer left behind here would make the next GameMgr look like a duplicate.
  EXPECT_EQ(GameMgr::instance, nullptr);
}

TEST_F(GameMgrTest, TheGateMeasuresTheVisibleWorld) {
  platform::Screen::SetSize(540, 1260);
  GameMgr& mgr = Launch();
  ASSERT_NE(mgr.mainCamera.get(), nullptr);
  // The orthographic size is half the visible height, so 5 gives 10 units. The width is the height
  // times the aspect ratio, 10 * 540 / 1260, or about 4.29. It has to be set before the frames
  // below, in which the gate takes its measurement.
  mgr.mainCamera->orthographicSize = 5;
  Step(0.1, 6);
  EXPECT_FLOAT_EQ(mgr.generalVariables->screenHeight, 10.f);
  EXPECT_FLOAT_EQ(mgr.generalVariables->screenWidth, 10.f * 540.f / 1260.f);
}

TEST_F(GameMgrTest, WithoutAMainCameraTheGateStepsFail) {
  GameMgr& mgr = Launch();
  // Cleared after launch but before the half second is up, so the gate steps find no camera to
  // measure with.
  mgr.mainCamera = {};
  Step(0.1, 6);  // the gate routine's own attempt is logged by the engine
  EXPECT_GE(CountLines("mainCamera is not set"), 1);
  EXPECT_EQ(CountLines("GameMgr: start-up gate closed"), 0);
  // The steps fail before they reach FirstPlay, so an unfinished start still counts as the first
  // play. Writing the count directly hands the same failure to the caller as an exception.
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_THROW(mgr.SetReportLoadAsyncDone(0), std::runtime_error);
}

TEST_F(GameMgrTest, TheHomeSceneWiresTheCamera) {
  GameMgr& mgr = Launch();
  EXPECT_EQ(mgr.gameObject().name(), "GameMgr");
  ASSERT_NE(mgr.mainCamera.get(), nullptr);
  EXPECT_EQ(mgr.mainCamera->gameObject().name(), "Main Camera");
  EXPECT_EQ(platform::Camera::main(), mgr.mainCamera.get());
}

TEST_F(GameMgrTest, LoadObjectAsyncHandsTheFinishedRequestToTheCallback) {
  GameMgr& mgr = BareGameMgr();
  struct Case {
    const char* path;
    bool found;
  };
  for (const Case c : {Case{"dataMode", true}, Case{"noSuchTable", false}}) {
    SCOPED_TRACE(c.path);
    platform::AsyncOperationPtr got;
    mgr.LoadObjectAsync<platform::TextAsset>(c.path, [&](platform::AsyncOperationPtr op) { got = op; });
    EXPECT_EQ(got, nullptr);  // never inside the call
    // Five frames bound the wait. A missing asset still completes the request, with a null asset,
    // so a callback must check the asset and not wait for an error.
    for (int i = 0; i < 5 && !got; ++i) Step();
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->isDone());
    EXPECT_EQ(got->asset != nullptr, c.found);
  }
}

TEST(GameConfig, OpenRateGameOpensTheStorePageOfThisApplication) {
  struct Case {
    const char* appId;  // LOOPCREW_APP_ID, or unset
    const char* url;
  };
  // With the variable unset, the page falls back to a built-in application id.
  const Case cases[] = {
      {nullptr, "https://play.google.com/store/apps/details?id=com.loopcrew.app"},
      {"org.example.toy", "https://play.google.com/store/apps/details?id=org.example.toy"},
  };
  // The environment belongs to the whole process, so its earlier state is saved here and restored
  // at the end. The text is copied at once because a later setenv or unsetenv may invalidate the
  // pointer.
  const char* before = std::getenv("LOOPCREW_APP_ID");
  const std::string saved = before ? before : "";
  for (const auto& c : cases) {
    if (c.appId) {
      ::setenv("LOOPCREW_APP_ID", c.appId, 1);
    } else {
      ::unsetenv("LOOPCREW_APP_ID");
    }
    std::string opened;
    platform::Application::SetOpenURLHandler([&](const std::string& url) { opened = url; });
    VantorFramework::GameConfig::OpenRateGame();
    // The handler captures a local of this pass by reference, so it is taken out before that local
    // goes away.
    platform::Application::SetOpenURLHandler(nullptr);
    EXPECT_EQ(opened, c.url);
  }
  if (before) {
    ::setenv("LOOPCREW_APP_ID", saved.c_str(), 1);
  } else {
    ::unsetenv("LOOPCREW_APP_ID");
  }
}
