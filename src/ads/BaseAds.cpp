#include "ads/BaseAds.h"

#include "platform/frame.h"
#include "platform/render2d.h"

BaseAds::BaseAds() : alive_(std::make_shared<bool>(true)) {}

BaseAds::~BaseAds() = default;

void BaseAds::ShowInterstitial(AdditionAdsType, std::function<void()> callbackInterClose) {
  callbackInterstitialClose = std::move(callbackInterClose);
}

void BaseAds::ShowRewardvideo(AdditionAdsType, std::function<void()> callbackrewardDone) {
  callbackRewardvideoDone = std::move(callbackrewardDone);
}

float BaseAds::GetHeightBanner() { return static_cast<float>(platform::Screen::height()) * 0.06f; }

void BaseAds::MainPoster::operator()(std::function<void()> work) const {
  platform::PostToMainThread([alive = alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}
