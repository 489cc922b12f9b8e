/*
 * Takes the application from its first frame to the home screen and hosts routines for managers
 * that cannot. The first frame builds the managers, applies the saved sound settings and starts
 * two independent routines: one waits for a network connection before fetching remote
 * configuration and initialising ads, the other closes the start-up gate after a fixed delay.
 * Closing the gate measures the visible world, shows the consent form and loads home. Game-clock
 * delays are routines hosted here; wall-clock delays use a platform timer that checks a shared
 * liveness flag before running anything.
 */
#include "core/GameMgr.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "ads/AdsMgr.h"
#include "audio/AudioMgr.h"
#include "core/GameConfig.h"
#include "core/GameEvents.h"
#include "core/GeneralVariables.h"
#include "core/SceneMgr.h"
#include "core/TimeMgr.h"
#include "core/TutorialMgr.h"
#include "core/UIMgr.h"
#include "data/GameDataMgr.h"
#include "data/PrefsMgr.h"
#include "device/ServerMgr.h"
#include "gameplay/GameplayMgr.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "resources/MaterialMgr.h"
#include "resources/PrefabsMgr.h"
#include "resources/SpriteMgr.h"
#include "resources/UltilEffect.h"
#include "services/AnalyticsLogMgr.h"
#include "services/GDPRMgr.h"
#include "services/RemoteConfigMgr.h"
#include "ui/PopupMgr.h"

namespace VantorFramework {

GameMgr::GameMgr() : alive_(std::make_shared<bool>(true)) {}

// The flag is cleared first so that no pending wall-clock action can start during teardown.
// Popping from the back fixes the release order, which the vector's own destructor does not
// promise.
GameMgr::~GameMgr() {
  *alive_ = false;
  if (instance == this) instance = nullptr;
  while (!managers_.empty()) managers_.pop_back();
}

void GameMgr::Deserialize(platform::Fields& fields) {
  fields.Read("mainCamera", mainCamera);
  fields.Read("gameplayMgr", gameplayMgr);
}

// The list owns the manager and the field is only a plain pointer to it. shared_ptr<void>
// remembers how to delete a T, so one list holds managers of unrelated types. The field is
// assigned after construction, so a constructor that reads its own slot through GameMgr finds
// null.
template <class T>
void GameMgr::Build(T*& field, const char* name) {
  auto manager = std::make_shared<T>(this);
  managers_.push_back(manager);
  field = manager.get();
  platform::Log::Info(std::string("GameMgr: built ") + name);
}

void GameMgr::OnFirstFrame() {
  // The first instance to get here wins. A duplicate returns before building anything, so its
  // manager fields stay null.
  if (instance && instance != this) {
    platform::Log::Error("GameMgr: an instance is already running; destroying the duplicate on '" + gameObject().name() + "'");
    gameObject().world().Destroy(gameObject());
    return;
  }
  instance = this;
  gameObject().SetDontDestroyOnLoad(true);

  // The fixed build order: each constructor sees the managers before it, never itself.
  Build(generalVariables, "GeneralVariables");
  Build(popupMgr, "PopupMgr");
  Build(audioMgr, "AudioMgr");
  Build(prefabMgr, "PrefabsMgr");
  Build(sceneMgr, "SceneMgr");
  Build(gameEvents, "GameEvents");
  Build(adsMgr, "AdsMgr");
  Build(tutorialMgr, "TutorialMgr");
  Build(gameDataMgr, "GameDataMgr");
  Build(uiMgr, "UIMgr");
  Build(serverMgr, "ServerMgr");
  Build(remoteConfigMgr, "RemoteConfigMgr");
  Build(spriteMgr, "SpriteMgr");
  Build(materialMgr, "MaterialMgr");
  Build(gdprMgr, "GDPRMgr");
  Build(ultilEffect, "UltilEffect");
  // The mixer starts at its authored levels; a player who switched music or sound off must
  // not hear it again on the next launch.
  audioMgr->MusicOn(PrefsMgr::IsMusicOn());
  audioMgr->SoundOn(PrefsMgr::IsSoundOn());

  // Done before the network routine starts, since that routine may wait indefinitely and the gate
  // does not wait for it.
  remoteConfigMgr->LoadDefaultConfig();
  TimeMgr::markTimeEnterGame = platform::Time::time();
  Setresolution();
  platform::StartRoutine(*this, ieCheckInitIAP_ADS_REMOTE());
  // Marks one load as pending. The delayed action below writes 0 through the setter, and that
  // write runs the gate-closed steps.
  _totalLoadAsync = 1;
  platform::StartRoutine(*this, ieDelayAction(GameConfig::DelayEnterGame, [this] { SetReportLoadAsyncDone(0); }));
  CheckDailyRefresh();
  AnalyticsLogMgr::FireBaseLogEvent("Enter Gamne");
  platform::Log::Info("GameMgr: start-up gate open for " + std::to_string(GameConfig::DelayEnterGame) + " s");
}

void GameMgr::OnDestroyed() {
  *alive_ = false;
  // A duplicate never became the instance, so its removal must leave the running one registered.
  if (instance == this) instance = nullptr;
}

void GameMgr::SetReportLoadAsyncDone(int value) {
  _totalLoadAsync = value;
  if (_totalLoadAsync == 0) OnGateClosed();
}

void GameMgr::OnGateClosed() {
  // Comes first and throws when there is no main camera; the consent form and the home scene are
  // then not reached.
  SetGameConfig();
  if (PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay)) PrefsMgr::SetValue<bool>(PrefKeyDeclare::FirstPlay, false);
  gdprMgr->ShowConsendForm();
  sceneMgr->LoadSceneHome();
  if (auto* loading = gameObject().world().Get(popupMgr->ObjectLoading)) loading->SetActive(false);
  platform::Log::Info("GameMgr: start-up gate closed");
}

void GameMgr::Setresolution() {
  platform::Application::SetTargetFrameRate(144);
  platform::Application::SetFullScreen(true);
}

void GameMgr::SetGameConfig() {
  const platform::Camera* camera = mainCamera.get();
  if (!camera) throw std::runtime_error("GameMgr.SetGameConfig: mainCamera is not set in the main scene (or is gone)");
  // orthographicSize is half the visible height, and the width follows from the screen's aspect
  // ratio. With size 5 on a 1080 x 2520 screen the height is 10 and the width 10 * 1080 / 2520,
  // about 4.29 world units.
  generalVariables->screenHeight = 2 * camera->orthographicSize;
  generalVariables->screenWidth = generalVariables->screenHeight * static_cast<float>(platform::Screen::width()) /
                                  static_cast<float>(platform::Screen::height());
}

void GameMgr::CheckDailyRefresh() { (void)TimeMgr::IsDailyRefresh(); }

// Every return resets the cause, so one recorded reason excuses one return only. adsMgr is still
// null if the application comes back before the managers are built.
void GameMgr::OnAppPause(bool pause) {
  if (pause) return;
  // The cause is cleared before an app-open ad is shown, so that ad's own return (which
  // comes back here) finds the cause it set and does not show another.
  const bool leftOnItsOwn = GeneralVariables::causeLeaveGame == CauseLeaveGame::None;
  GeneralVariables::causeLeaveGame = CauseLeaveGame::None;
  if (leftOnItsOwn && adsMgr) adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::OpenAd, AdditionAdsType::General, {});
}

void GameMgr::ShowConsendAndATT() { gdprMgr->ShowConsendForm(); }

void GameMgr::RequestATTIOS() {
  platform::Log::Info("GameMgr: tracking authorisation status not looked up: the platform is not iOS");
}

// Checks the connection once per frame with no time limit, so an offline launch stays in this loop
// while the rest of the game runs. The fetch is started but not awaited; ads are initialised after
// the short pause whether or not it has finished.
platform::Routine GameMgr::ieCheckInitIAP_ADS_REMOTE() {
  while (platform::Application::internetReachability() == platform::NetworkReachability::NotReachable)
    co_await platform::NextFrame{};
  platform::Log::Info("GameMgr: network reachable; fetching remote configuration");
  (void)remoteConfigMgr->FetchDataFirebaseAsync();
  co_await platform::WaitForSeconds{0.1};
  if (adsMgr) {
    adsMgr->InitAds(AdsNetwork::Applovin);
    adsMgr->InitAds(AdsNetwork::Admob);
    adsMgr->RequestCollapAndShowBannerMax();
  }
}

// Parameters are taken by value so that the routine's frame keeps the request and callback alive
// across suspensions. The request's error is not examined here; that is left to the callback.
platform::Routine GameMgr::ieWaitLoad(platform::AsyncOperationPtr request,
                                      std::function<void(platform::AsyncOperationPtr)> callback) {
  while (!request->isDone()) co_await platform::NextFrame{};
  if (callback) callback(request);
}

platform::RoutineHandle GameMgr::LoadAssetAsync(std::function<void(platform::AsyncOperationPtr)> callbackDone) {
  return LoadObjectAsync<platform::Prefab>("glass", std::move(callbackDone));
}

namespace {
void RequireDelay(const char* operation, float seconds) {
  // The finite test is needed as well as the sign test: NaN < 0 is false, so NaN would otherwise
  // pass.
  if (!std::isfinite(seconds) || seconds < 0)
    throw std::invalid_argument(std::string(operation) + ": delay must be a finite number of seconds >= 0, got " +
                                std::to_string(seconds));
}

// A countdown with a step that is not positive would never end.
void RequireCountDown(float interval, float deltatime) {
  if (!std::isfinite(interval)) throw std::invalid_argument("StartCountDownt: interval must be finite");
  // The step matters only when the loop will run; an interval of zero or less finishes at once,
  // whatever the step.
  if (interval > 0 && !(std::isfinite(deltatime) && deltatime > 0))
    throw std::invalid_argument("StartCountDownt: step must be a finite number of seconds > 0, got " +
                                std::to_string(deltatime));
}
}  // namespace

void GameMgr::DelayAction(float timedelay, std::function<void()> callback) {
  (void)taskDelayAction(timedelay, std::move(callback));
}

platform::AsyncOperationPtr GameMgr::taskDelayAction(float timedelay, std::function<void()> callback) {
  RequireDelay("taskDelayAction", timedelay);
  auto task = std::make_shared<platform::AsyncOperation>();
  // The fraction of a millisecond is cut off, not rounded: 1.2345 s waits 1234 ms, and 0.0004 s
  // becomes 0 and takes the immediate path below.
  const auto milliseconds = static_cast<long long>(static_cast<double>(timedelay) * 1000.0);
  // Holds its own reference to the request, so the request outlives a caller that drops it. Both
  // catch branches fall through to Complete, so a failed callback still finishes the request, with
  // error already set when waiters see it.
  auto finish = [task, callback = std::move(callback)] {
    if (callback) {
      try {
        callback();
      } catch (const std::exception& e) {
        task->error = e.what();
        platform::Log::Error(std::string("GameMgr: delayed action failed: ") + e.what());
      } catch (...) {
        task->error = "unknown exception";
        platform::Log::Error("GameMgr: delayed action failed with an unknown exception");
      }
    }
    task->Complete();
  };
  if (milliseconds == 0) {
    finish();
    return task;
  }
  platform::RunAfterRealtime(static_cast<double>(milliseconds) / 1000.0,
                             [alive = std::weak_ptr<bool>(alive_), finish = std::move(finish)] {
                               // The lock fails once the component is destructed, and the flag
                               // reads false from OnDestroyed onwards. In both cases the callback
                               // is dropped and the request is never completed.
                               auto token = alive.lock();
                               if (token && *token) finish();
                             });
  return task;
}

platform::RoutineHandle GameMgr::DelayActionUseCoroutine(float timedelay, std::function<void()> callback) {
  // Arguments are checked before the routine is started, so a bad one throws straight to the
  // caller.
  RequireDelay("DelayActionUseCoroutine", timedelay);
  if (!callback) throw std::invalid_argument("DelayActionUseCoroutine: the callback is required");
  return platform::StartRoutine(*this, ieDelayAction(timedelay, std::move(callback)));
}

platform::Routine GameMgr::ieDelayAction(float timedelay, std::function<void()> callback) {
  if (!callback) throw std::invalid_argument("ieDelayAction: the callback is required");
  // Zero still waits a frame, so the callback never runs inside the starting call, unlike
  // taskDelayAction with zero.
  if (timedelay > 0)
    co_await platform::WaitForSeconds{timedelay};
  else
    co_await platform::NextFrame{};
  callback();
}

platform::RoutineHandle GameMgr::WaitEndOfFrame(std::function<void()> callback) {
  return platform::StartRoutine(*this, ieWaitEndFrame(std::move(callback)));
}

platform::Routine GameMgr::ieWaitEndFrame(std::function<void()> callback) {
  co_await platform::WaitForEndOfFrame{};
  if (callback) callback();
}

platform::RoutineHandle GameMgr::StartCountDownt(float interval, float deltatime, std::function<void(float)> callbackStep,
                                                 std::function<void()> callbackDone) {
  RequireCountDown(interval, deltatime);
  return platform::StartRoutine(*this, ieCountDown(interval, deltatime, std::move(callbackStep), std::move(callbackDone)));
}

platform::Routine GameMgr::ieCountDown(float interval, float deltatime, std::function<void(float)> callbackStep,
                                       std::function<void()> callbackDone) {
  // Repeated because this routine is public and can be started without going through
  // StartCountDownt.
  RequireCountDown(interval, deltatime);
  float remaining = interval;
  while (remaining > 0) {
    // Subtracted before the wait, so each report gives what remains once that step has passed. The
    // last report can fall below zero: 1.0 in steps of 0.4 reports about 0.6, 0.2 and -0.2, then
    // calls callbackDone.
    remaining -= deltatime;
    co_await platform::WaitForSeconds{deltatime};
    if (callbackStep) callbackStep(remaining);
  }
  if (callbackDone) callbackDone();
}

void GameMgr::GameStopCoroutine(platform::RoutineHandle handle) { platform::StopRoutine(handle); }

// Also ends the start-up routines if they are still running: before the gate closes, that would
// keep home from loading.
void GameMgr::GameStopAllCoroutine(platform::RoutineHandle) { platform::StopAllRoutines(*this); }

void Mylog::Log(const std::string& mess) { platform::Log::Info(mess); }

void Mylog::Log(const std::string& mess, const platform::GameObject& context) {
  platform::Log::Info(mess + " (" + context.name() + ")");
}

}  // namespace VantorFramework
