#include "core/GameEvents.h"

#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "platform/frame.h"

#if __has_include("ads/AdsMgr.h")
#include "ads/AdsMgr.h"
#define LC_HAVE_ADS 1
#endif

namespace VantorFramework {

GameEvents::GameEvents(GameMgr* gameMgr) : gameMgr(gameMgr) { AddDefaulEvent(); }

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
#ifdef LC_HAVE_ADS
  if (gameMgr && gameMgr->adsMgr) gameMgr->adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Banner, AdditionAdsType::General, {});
#endif
}

}  // namespace VantorFramework
