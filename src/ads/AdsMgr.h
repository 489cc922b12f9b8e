#pragma once
// The single entry point for advertisements: it applies the remote ads-off gate and the
// collapsible-banner spacing, and passes each call to the named network's adapter. It never
// picks a network by itself.
#include <functional>
#include <map>
#include <memory>

#include "ads/AdsEnums.h"
#include "ads/BaseAds.h"

namespace VantorFramework {
class GameMgr;
}

/// The ads facade.
class AdsMgr {
 public:
  /// Keeps the back reference and creates both adapters (not initialised).
  explicit AdsMgr(VantorFramework::GameMgr* _gamemgr);

  VantorFramework::GameMgr* gameMgr;
  /// One adapter per network; never changes after construction.
  std::map<AdsNetwork, std::unique_ptr<BaseAds>> dictAdsNetwork;

  /// Runs that adapter's Init.
  void InitAds(AdsNetwork adsNetwork);
  /// Loads a banner, interstitial, rewarded video or collapsible banner; other types do nothing.
  void RequestAds(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType);
  /// Shows an ad behind the remote gate of its type.
  void ShowAds(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType,
               std::function<void()> callbackReward);
  /// Hides the collapsible banner when `isCollapsible`, else the banner.
  void HideBanner(AdsNetwork adsNetwork, AdditionAdsType additionAdsType, bool isCollapsible);
  /// Whether an ad of that type is loaded; false while ads are off remotely.
  bool CheckAdsLoaded(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType);
  /// Whether an ad of that type may show now; no remote gate.
  bool IsAdsCanShow(AdsNetwork adsNetwork, AdsType adsType, AdditionAdsType additionAdsType);
  /// That adapter's banner height in pixels.
  float GetHeightBanner(AdsNetwork adsNetwork);
  /// Does nothing.
  void ReloadBanner(AdsNetwork adsNetwork, AdditionAdsType additionAdsType);
  /// The first network's collapsible banner plus the second network's banner, spaced by
  /// CollapsibleDelay.
  void RequestCollapAndShowBannerMax();

  /// The adapter of a network.
  BaseAds& Network(AdsNetwork adsNetwork) { return *dictAdsNetwork.at(adsNetwork); }

 private:
  bool IsOffAfsByRemote() const;
};
