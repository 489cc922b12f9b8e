#pragma once
// The second network's adapter: banner, interstitials, rewarded videos and the app-open ad,
// reached by ad-unit identifier. SDK events are posted to the main thread before they act.
#include <cstdint>
#include <string>

#include "ads/BaseAds.h"
#include "platform/ads_sdk.h"

/// The second ad network.
class Applovin : public BaseAds {
 public:
  Applovin();

  /// True once Init has run; answers IsBannerLoaded.
  bool isBannerRequested = false;
  /// Consecutive failed interstitial loads.
  int32_t interstitialRetryAttempt = 0;
  /// Consecutive failed rewarded loads.
  int32_t rewardedRetryAttempt = 0;

  void Init() override;
  /// Nothing: the banner is created once, when the SDK is initialised.
  void RequestBanner(AdditionAdsType) override {}
  void RequestInterstitial(AdditionAdsType p) override;
  void RequestRewardvideo(AdditionAdsType p) override;
  void ShowBanner(AdditionAdsType p) override;
  void HideBanner(AdditionAdsType p) override;
  void ShowInterstitial(AdditionAdsType p, std::function<void()> callbackInterClose) override;
  bool IsInterstitialCanShow(AdditionAdsType p) override;
  void ShowRewardvideo(AdditionAdsType p, std::function<void()> callbackrewardDone) override;
  bool IsRewardVideoCanShow(AdditionAdsType p) override;
  bool IsBannerLoaded(AdditionAdsType p) override;
  bool IsInterstitialLoaded(AdditionAdsType p) override;
  bool IsRewardVideoLoaded(AdditionAdsType p) override;
  bool IsOpenAppLoaded(AdditionAdsType p) override;
  void ShowOpenAd(AdditionAdsType p) override;
  float GetHeightBanner() override;

  /// The identifier of (Applovin, adsType, additionAdsType); empty when the table has none.
  std::string GetIdAds(AdsType adsType, AdditionAdsType additionAdsType) const;
  void LoadInterstitial(AdditionAdsType p);
  void LoadRewardedAd(AdditionAdsType p);
  void InitializeBannerAds(AdditionAdsType p);
  void InitializeInterstitialAds(AdditionAdsType p);
  void InitializeRewardedAds(AdditionAdsType p);
  void InitializeOpenapp(AdditionAdsType p);

  /// Seconds before the reload after the n-th consecutive failure: 2^min(6, n).
  static float RetryDelay(int32_t n);

 private:
  void OnSdkInitialized();
  void ReportRevenue(const platform::ads::AdInfo& info);
};
