/*
 * Moves the main scene between home and gameplay. Each load sets the time scale, raises the
 * loading overlay, swaps canvases and screens, and stops the input watchers. It then raises the
 * matching event, and only after that tells the stage to quit or start and changes the music.
 * Managers are reached through the GameMgr back reference at the moment of use, so a missing one
 * ends the switch partway, with the earlier steps already done.
 */
#include "core/SceneMgr.h"

#include <stdexcept>

#include "audio/AudioMgr.h"
#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/TimeMgr.h"
#include "gameplay/GameplayMgr.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/PopupMgr.h"
#include "ui/screens/ScreenCommon.h"

#include "ads/AdsMgr.h"

namespace VantorFramework {

namespace {
// Turns a null manager into a std::runtime_error that names it, and otherwise returns a reference
// so that the call can be chained.
template <class T>
T& Need(T* manager, const char* what) {
  if (!manager) throw std::runtime_error(std::string("SceneMgr: ") + what + " does not exist");
  return *manager;
}

// An id that the current world cannot resolve is skipped without an error.
void Show(platform::ObjectId id) {
  if (auto* go = platform::World::Current().Get(id)) go->SetActive(true);
}
}  // namespace

// Both handles are reset after the stop, so a later switch does not stop the same routine twice.
void SceneMgr::StopWatchers() {
  if (corouCheckInputGameplay) gameMgr->GameStopCoroutine(corouCheckInputGameplay);
  if (corouCheckInputHome) gameMgr->GameStopCoroutine(corouCheckInputHome);
  corouCheckInputGameplay = {};
  corouCheckInputHome = {};
}

void SceneMgr::LoadSceneHome() {
  platform::Time::SetTimeScale(1);
  PopupMgr& popups = Need(gameMgr->popupMgr, "the popup manager");
  Show(popups.loadingOverlay);
  popups.ActiveCanvasHome();
  popups.DeactiveCanvasGameplay();
  // Home may already be up (the settings popup over home has a home button too): a second
  // instance would stack on the first.
  if (!popups.CheckPopupActive(UIName::UIHome)) screens::Show(UIName::UIHome, CanvasType::CanvasHome);
  popups.HidePopUp(UIName::UIGameplay);
  StopWatchers();
  Need(gameMgr->gameEvents, "the event hub").onLeaveGame.Raise();
  Need(gameMgr->gameplayMgr.get(), "the gameplay stage (GameMgr.gameplayMgr)").QuitGame();
  Need(gameMgr->audioMgr, "the audio manager").PlaySound(SoundID::BackgroundMusicHome, true);
  platform::Log::Info("SceneMgr: home");
}

// Mode numbers in names and logs start at 1: a modeSelected of 0 prefetches "Beats/Mode1".
void SceneMgr::LoadGameplay() {
  // The mode's beats decode on a worker from now, so that a drop finds its clip ready.
  platform::PrefetchAudioClips("Beats/Mode" + std::to_string(static_cast<int>(GeneralVariables::modeSelected) + 1));
  platform::Time::SetTimeScale(1);
  PopupMgr& popups = Need(gameMgr->popupMgr, "the popup manager");
  Show(popups.loadingOverlay);
  popups.ActiveCanvasGameplay();
  popups.DeactiveCanvasHome();
  // As on the way home, a screen that is already up is not shown again.
  if (!popups.CheckPopupActive(UIName::UIGameplay)) screens::Show(UIName::UIGameplay, CanvasType::CanvasGameplay);
  popups.HidePopUp(UIName::UIHome);
  // Cleared before onEnterGame and StartGame, so that neither runs with a lock left over from an
  // earlier game.
  Need(gameMgr->generalVariables, "the shared state").isLockGameplay = false;
  StopWatchers();
  Need(gameMgr->gameEvents, "the event hub").onEnterGame.Raise();
  Need(gameMgr->gameplayMgr.get(), "the gameplay stage (GameMgr.gameplayMgr)").StartGame();
  Need(gameMgr->audioMgr, "the audio manager").StopSound(SoundID::BackgroundMusicHome);
  // The ads manager is optional here: without it the banner is skipped and the switch goes on.
  if (gameMgr->adsMgr) gameMgr->adsMgr->RequestCollapAndShowBannerMax();
  TimeMgr::timeEnterGameplay = platform::Time::time();
  platform::Log::Info("SceneMgr: gameplay, mode " + std::to_string(static_cast<int>(GeneralVariables::modeSelected) + 1));
}

platform::Routine SceneMgr::ieCheckInputHome() {
  co_await platform::WaitForSeconds{0.2};
  while (true) {
    if (platform::Input::GetKeyDown(platform::KeyCode::Escape)) platform::Application::Quit();
    co_await platform::NextFrame{};
  }
}

platform::Routine SceneMgr::ieCheckInputGameplay() {
  co_await platform::WaitForSeconds{0.2};
  while (true) {
    (void)platform::Input::GetKeyDown(platform::KeyCode::Escape);
    co_await platform::NextFrame{};
  }
}

}  // namespace VantorFramework
