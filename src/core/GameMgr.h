#pragma once
// The root component of the main scene: owner of every manager, host of the frame routines and
// deferred actions of the plain-object managers, and the start-up sequence.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/resources.h"
#include "platform/scene.h"

class AdsMgr;
class GDPRMgr;
class GameplayMgr;

namespace platform {
class Camera;
}

namespace VantorFramework {

class GeneralVariables;
class PopupMgr;
class AudioMgr;
class PrefabsMgr;
class SceneMgr;
class GameEvents;
class TutorialMgr;
class GameDataMgr;
class UIMgr;
class ServerMgr;
class RemoteConfigMgr;
class SpriteMgr;
class MaterialMgr;
class UltilEffect;
class NotificationMgr;

/// The single root of the running application. Managers are built once on its first frame and
/// live until it is destroyed; each holds a back reference to it.
class GameMgr : public platform::Component {
 public:
  GameMgr();
  ~GameMgr() override;

  /// The single running instance; nullptr before the first frame and after it is destroyed.
  inline static GameMgr* instance = nullptr;

  // Managers, filled by the start-up in this order; a slot stays null until its manager exists.
  GeneralVariables* generalVariables = nullptr;  ///< shared run-time state
  PopupMgr* popupMgr = nullptr;                  ///< canvases, screens, popups, toasts, overlays
  AudioMgr* audioMgr = nullptr;                  ///< mixer volumes and sound emitters
  PrefabsMgr* prefabMgr = nullptr;               ///< template registry
  SceneMgr* sceneMgr = nullptr;                  ///< home/gameplay switching
  GameEvents* gameEvents = nullptr;              ///< event hub
  AdsMgr* adsMgr = nullptr;                      ///< ads facade
  TutorialMgr* tutorialMgr = nullptr;            ///< holds only its back reference
  GameDataMgr* gameDataMgr = nullptr;            ///< beat and mode catalogue
  UIMgr* uiMgr = nullptr;                        ///< holds the gameplay screen
  ServerMgr* serverMgr = nullptr;                ///< network transfers
  RemoteConfigMgr* remoteConfigMgr = nullptr;    ///< remote configuration
  SpriteMgr* spriteMgr = nullptr;                ///< sprite registry
  MaterialMgr* materialMgr = nullptr;            ///< material registry
  GDPRMgr* gdprMgr = nullptr;                    ///< consent form flow
  UltilEffect* ultilEffect = nullptr;            ///< counting-number text effect
  /// Declared for the notification scheduler; the start-up never builds it.
  NotificationMgr* notificationMgr = nullptr;

  /// The orthographic camera of the main scene, set in the authored scene.
  platform::ComponentRef<platform::Camera> mainCamera{};
  /// The loop scheduler of the main scene, set in the authored scene.
  platform::ComponentRef<GameplayMgr> gameplayMgr{};

  /// Reads "mainCamera".
  void Deserialize(platform::Fields& fields) override;
  /// The start-up sequence.
  void OnFirstFrame() override;
  /// Pending wall-clock actions are dropped and the instance is cleared.
  void OnDestroyed() override;

  /// Pending start-up loads.
  int ReportLoadAsyncDone() const { return _totalLoadAsync; }
  /// Stores the count; a value of 0 runs the gate-closed steps, every time it is written.
  void SetReportLoadAsyncDone(int value);

  /// Target frame rate 144 and full screen.
  void Setresolution();
  /// Measures the visible world from the main camera into GeneralVariables; throws when the
  /// scene did not set mainCamera.
  void SetGameConfig();
  /// Evaluates the daily-refresh test; nothing acts on the answer.
  void CheckDailyRefresh();
  /// The application lost (true) or regained (false) the foreground.
  void OnAppPause(bool pause);
  /// Asks the consent manager to show its form.
  void ShowConsendAndATT();
  /// The tracking-authorisation request; this build is not on iOS, so it only logs.
  void RequestATTIOS();

  /// Loads the asset of kind T at `path` asynchronously and then calls `callbackLoadDone`
  /// with the finished request (when given).
  template <class T = platform::Prefab>
  platform::RoutineHandle LoadObjectAsync(std::string path, std::function<void(platform::AsyncOperationPtr)> callbackLoadDone) {
    return platform::StartRoutine(*this, ieWaitLoad(platform::Resources::LoadAsync<T>(path), std::move(callbackLoadDone)));
  }
  /// Loads the resource "glass" asynchronously and calls `callbackDone` with the request.
  platform::RoutineHandle LoadAssetAsync(std::function<void(platform::AsyncOperationPtr)> callbackDone);

  // Deferred actions for managers that cannot host routines themselves.

  /// Runs `callback` after `timedelay` seconds of wall clock; zero runs it inside the call.
  /// A failure in the callback is logged and never reaches the caller.
  void DelayAction(float timedelay, std::function<void()> callback);
  /// A request that completes after `timedelay` seconds (whole milliseconds) of wall clock,
  /// once `callback` (when given) has run on the main thread; its `error` holds a failure.
  platform::AsyncOperationPtr taskDelayAction(float timedelay, std::function<void()> callback);
  /// Starts ieDelayAction hosted here.
  platform::RoutineHandle DelayActionUseCoroutine(float timedelay, std::function<void()> callback);
  /// Waits `timedelay` seconds of game clock (zero: one frame), then calls `callback`.
  platform::Routine ieDelayAction(float timedelay, std::function<void()> callback);
  /// Calls `callback` (when given) once the current frame has been drawn.
  platform::RoutineHandle WaitEndOfFrame(std::function<void()> callback);
  /// The routine behind WaitEndOfFrame.
  platform::Routine ieWaitEndFrame(std::function<void()> callback);
  /// Starts ieCountDown hosted here.
  platform::RoutineHandle StartCountDownt(float interval, float deltatime, std::function<void(float)> callbackStep,
                                          std::function<void()> callbackDone);
  /// Steps `deltatime` game seconds at a time from `interval` down, reporting what remains,
  /// then calls `callbackDone`.
  platform::Routine ieCountDown(float interval, float deltatime, std::function<void(float)> callbackStep,
                                std::function<void()> callbackDone);
  /// Stops that one routine.
  void GameStopCoroutine(platform::RoutineHandle handle);
  /// Stops every routine hosted here; the handle selects nothing.
  void GameStopAllCoroutine(platform::RoutineHandle handle = {});

 private:
  template <class T>
  void Build(T*& field, const char* name);
  platform::Routine ieCheckInitIAP_ADS_REMOTE();
  static platform::Routine ieWaitLoad(platform::AsyncOperationPtr request,
                                      std::function<void(platform::AsyncOperationPtr)> callback);
  void OnGateClosed();

  int _totalLoadAsync = 0;
  // Managers in construction order; released in reverse.
  std::vector<std::shared_ptr<void>> managers_;
  // Wall-clock actions still pending when this component goes away must not run.
  std::shared_ptr<bool> alive_;
};

/// A line to the platform log.
class Mylog {
 public:
  static void Log(const std::string& mess);
  /// Names the object the line concerns.
  static void Log(const std::string& mess, const platform::GameObject& context);
};

}  // namespace VantorFramework
