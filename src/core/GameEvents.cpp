/*
 * Installs the hub's own pause, resume and restart handlers during construction, so they precede
 * handlers added later. Each sets the pause flag and the time scale together. Managers are looked
 * up when an event is raised, because AdsMgr is built after this hub.
 */
#include "core/GameEvents.h"

#include "ads/AdsMgr.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "platform/frame.h"

namespace VantorFramework {

GameEvents::GameEvents(GameMgr* gameMgr) : gameMgr(gameMgr) { AddDefaulEvent(); }

// Registrations accumulate: a second call would make each default handler run twice per raise.
void GameEvents::AddDefaulEvent() {
  onPauseGame.Add(this, &GameEvents::OnPauseGameDefault);
  onResumeGame.Add(this, &GameEvents::OnResumeGameDefault);
  onRestart.Add(this, &GameEvents::OnRestartDefault);
}

void GameEvents::OnPauseGameDefault() {
  if (gameMgr && gameMgr->generalVariables) gameMgr->generalVariables->isPauseGame = true;
  platform::Time::SetTimeScale(0);
}

void GameEvents::OnResumeGameDefault() {
  if (gameMgr && gameMgr->generalVariables) gameMgr->generalVariables->isPauseGame = false;
  platform::Time::SetTimeScale(1);
}

void GameEvents::OnRestartDefault() {
  if (gameMgr && gameMgr->generalVariables) gameMgr->generalVariables->isPauseGame = false;
  platform::Time::SetTimeScale(1);
  if (gameMgr && gameMgr->adsMgr) gameMgr->adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Banner, AdditionAdsType::General, {});
}

}  // namespace VantorFramework
