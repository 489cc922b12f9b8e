#pragma once
// The first network's adapter: banner, collapsible banner, interstitial, rewarded video and
// app-open ad, kept per placement as the SDK's ad objects. SDK events are posted to the main
// thread before they act.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ads/BaseAds.h"
#include "platform/ads_sdk.h"

/// The first ad network.
class Admob : public BaseAds {
 public:
  Admob();
  ~Admob() override;

  std::map<AdditionAdsType, std::shared_ptr<platform::ads::BannerView>> bannerView;
  std::map<AdditionAdsType, std::shared_ptr<platform::ads::BannerView>> bannerCollapsibleView;
  std::map<AdditionAdsType, std::shared_ptr<platform::ads::FullScreenAd>> interstitial;
  std::map<AdditionAdsType, std::shared_ptr<platform::ads::FullScreenAd>> rewardedAd;
  std::map<AdditionAdsType, bool> dictBannerLoaded;
  std::map<AdditionAdsType, bool> dictBannerCollapsibleLoaded;
  std::shared_ptr<platform::ads::FullScreenAd> _appOpenAd;
  /// Life of a loaded app-open ad.
  std::chrono::system_clock::duration TIMEOUT = std::chrono::hours(4);
  /// After this moment (local wall clock) the held app-open ad may no longer be shown.
  std::chrono::system_clock::time_point _expireTime{};
  /// Consecutive failed interstitial loads.
  int32_t interstitialRetryAttempt = 0;

  void Init() override;
  void RequestBanner(AdditionAdsType p) override;
  void RequestCollapsibleBanner(AdditionAdsType p) override;
  void RequestInterstitial(AdditionAdsType p) override;
  void RequestRewardvideo(AdditionAdsType p) override;
  void RequestOpenAd(AdditionAdsType p) override;
  void ShowBanner(AdditionAdsType p) override;
  void HideBanner(AdditionAdsType p) override;
  void ShowCollapBanner(AdditionAdsType p) override;
  void HideCollapBanner(AdditionAdsType p) override;
  void ShowInterstitial(AdditionAdsType p, std::function<void()> callbackInterClose) override;
  void ShowRewardvideo(AdditionAdsType p, std::function<void()> callbackrewardDone) override;
  void ShowOpenAd(AdditionAdsType p) override;
  bool IsBannerLoaded(AdditionAdsType p) override;
  bool IsBannerCollapLoaded(AdditionAdsType p) override;
  bool IsInterstitialLoaded(AdditionAdsType p) override;
  bool IsRewardVideoLoaded(AdditionAdsType p) override;
  bool IsOpenAppLoaded(AdditionAdsType p) override;
  float GetHeightBanner() override;

  /// The identifier of (Admob, adsType, additionAdsType); empty when the table has none.
  std::string GetIdAds(AdsType adsType, AdditionAdsType additionAdsType) const;
  /// A new, empty ad request.
  platform::ads::AdRequest CreateAdRequest() const { return {}; }

  /// The wall clock the app-open expiry is measured against (tests move it).
  static inline std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };

 private:
  void ReportPaid(const platform::ads::AdValue& value, AdsType type);
  // Whether the remote settings let the first network's banners run.
  bool BannersAllowed() const;
};
