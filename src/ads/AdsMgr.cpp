/*
 * Routes ad calls from the game to one of two network adapters, which it creates and owns. The
 * caller names the network, and a switch on the ad type picks the adapter method; types without a
 * case do nothing or answer false. Two remote settings shape the result: the ads-off switch, asked
 * through the back reference to GameMgr, and the delay that spaces the collapsible banner,
 * measured against a time kept in TimeMgr.
 */
#include "ads/AdsMgr.h"

#include "ads/Admob.h"
#include "ads/Applovin.h"
#include "core/GameMgr.h"
#include "core/TimeMgr.h"
#include "platform/frame.h"
#include "services/RemoteConfigMgr.h"

using VantorFramework::FirebaseRemoteKey;
using VantorFramework::TimeMgr;

AdsMgr::AdsMgr(VantorFramework::GameMgr* _gamemgr) : gameMgr(_gamemgr) {
  // Network() looks adapters up with at(), which throws std::out_of_range for a missing key, so a
  // new AdsNetwork member needs its adapter added here.
  dictAdsNetwork[AdsNetwork::Admob] = std::make_unique<Admob>();
  dictAdsNetwork[AdsNetwork::Applovin] = std::make_unique<Applovin>();
}

// Without a GameMgr or a remote config manager the answer is false, so ads stay on until a remote
// setting says otherwise.
bool AdsMgr::IsOffAfsByRemote() const {
  return gameMgr && gameMgr->remoteConfigMgr && gameMgr->remoteConfigMgr->IsOffAfsByRemote();
}

void AdsMgr::InitAds(AdsNetwork adsNetwork) { Network(adsNetwork).Init(); }

void AdsMgr::RequestAds(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType) {
  auto& ads = Network(adsNetwork);
  switch (adsType) {
    case AdsType::Banner: ads.RequestBanner(additionAdsType); break;
    case AdsType::Interstitial: ads.RequestInterstitial(additionAdsType); break;
    case AdsType::RewardVideo: ads.RequestRewardvideo(additionAdsType); break;
    case AdsType::CollapBanner: ads.RequestCollapsibleBanner(additionAdsType); break;
    // App-open ads end here: the adapter loads them itself, and ShowAds is their only way through
    // this class.
    default: break;
  }
}

void AdsMgr::ShowAds(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType,
                     std::function<void()> callbackReward) {
  auto& ads = Network(adsNetwork);
  switch (adsType) {
    case AdsType::Banner:
      if (!IsOffAfsByRemote()) ads.ShowBanner(additionAdsType);
      break;
    case AdsType::Interstitial:
      if (!IsOffAfsByRemote()) ads.ShowInterstitial(additionAdsType, std::move(callbackReward));
      break;
    // Rewarded videos pass without the remote gate, so players can still earn rewards while other
    // ads are off.
    case AdsType::RewardVideo: ads.ShowRewardvideo(additionAdsType, std::move(callbackReward)); break;
    case AdsType::OpenAd:
      if (!IsOffAfsByRemote()) ads.ShowOpenAd(additionAdsType);
      break;
    case AdsType::CollapBanner: ads.ShowCollapBanner(additionAdsType); break;
    default: break;
  }
}

void AdsMgr::HideBanner(AdsNetwork adsNetwork, AdditionAdsType additionAdsType, bool isCollapsible) {
  if (isCollapsible)
    Network(adsNetwork).HideCollapBanner(additionAdsType);
  else
    Network(adsNetwork).HideBanner(additionAdsType);
}

bool AdsMgr::CheckAdsLoaded(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType) {
  if (IsOffAfsByRemote()) return false;
  auto& ads = Network(adsNetwork);
  switch (adsType) {
    case AdsType::Banner: return ads.IsBannerLoaded(additionAdsType);
    case AdsType::Interstitial: return ads.IsInterstitialLoaded(additionAdsType);
    case AdsType::RewardVideo: return ads.IsRewardVideoLoaded(additionAdsType);
    case AdsType::CollapBanner: return ads.IsBannerCollapLoaded(additionAdsType);
    default: return false;
  }
}

bool AdsMgr::IsAdsCanShow(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType) {
  auto& ads = Network(adsNetwork);
  switch (adsType) {
    // Banners have no spacing rule, so being loaded is enough; the two full-screen types ask the
    // adapter, which may also check the time since the last ad.
    case AdsType::Banner: return ads.IsBannerLoaded(additionAdsType);
    case AdsType::Interstitial: return ads.IsInterstitialCanShow(additionAdsType);
    case AdsType::RewardVideo: return ads.IsRewardVideoCanShow(additionAdsType);
    default: return false;
  }
}

float AdsMgr::GetHeightBanner(AdsNetwork adsNetwork) { return Network(adsNetwork).GetHeightBanner(); }

void AdsMgr::ReloadBanner(AdsNetwork, AdditionAdsType) {}

void AdsMgr::RequestCollapAndShowBannerMax() {
  const float collapsibleDelay =
      gameMgr && gameMgr->remoteConfigMgr ? gameMgr->remoteConfigMgr->GetValueRemoteConfig<float>(FirebaseRemoteKey::CollapsibleDelay) : 0.0f;
  // The comparison is strict: with a delay of 30 and a last show at 100, a call at 130 returns and
  // one at 130.5 goes on.
  if (!(collapsibleDelay < platform::Time::time() - TimeMgr::lastTimeShowCollapsible)) return;
  const bool turnOffBannerAdmob = gameMgr && gameMgr->remoteConfigMgr &&
                                  gameMgr->remoteConfigMgr->GetValueRemoteConfig<bool>(FirebaseRemoteKey::TurnOffBannerAdmob);
  if (!turnOffBannerAdmob) RequestAds(AdsNetwork::Admob, AdsType::CollapBanner, AdditionAdsType::General);
  ShowAds(AdsNetwork::Applovin, AdsType::Banner, AdditionAdsType::General, {});
  TimeMgr::lastTimeShowCollapsible = platform::Time::time();
}
