/*
 * Holds the defaults shared by the network adapters: keeping callbacks, delaying an action, and
 * moving work to the main thread.
 */
#include "ads/BaseAds.h"

#include "core/GameMgr.h"
#include "platform/frame.h"
#include "platform/render2d.h"
#include "platform/tween.h"

// The adapter holds the only lasting shared reference, so its destruction expires the weak tokens
// in its posters.
BaseAds::BaseAds() : alive_(std::make_shared<bool>(true)) {}

BaseAds::~BaseAds() = default;

void BaseAds::ShowInterstitial(AdditionAdsType, std::function<void()> callbackInterClose) {
  callbackInterstitialClose = std::move(callbackInterClose);
}

void BaseAds::ShowRewardvideo(AdditionAdsType, std::function<void()> callbackrewardDone) {
  callbackRewardvideoDone = std::move(callbackrewardDone);
}

void BaseAds::After(float seconds, std::function<void()> action) {
  // A routine of GameMgr's, so GameStopAllCoroutine cancels it with the others.
  if (VantorFramework::GameMgr::instance)
    VantorFramework::GameMgr::instance->DelayActionUseCoroutine(seconds, std::move(action));
  else
    platform::Tweens::DelayedCall(seconds, std::move(action));
}

float BaseAds::GetHeightBanner() { return static_cast<float>(platform::Screen::height()) * 0.06f; }

// The token is tested when the work runs, not when it is posted, so work still queued for a
// destroyed adapter is dropped.
void BaseAds::MainPoster::operator()(std::function<void()> work) const {
  platform::PostToMainThread([alive = alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}
