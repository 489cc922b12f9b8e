#pragma once
// The base of the ad-network adapters. A network without a format keeps the base behaviour:
// nothing happens, or the answer is false.
#include <functional>
#include <memory>

#include "ads/AdsEnums.h"

/// One ad network behind the facade.
class BaseAds {
 public:
  BaseAds();
  virtual ~BaseAds();
  BaseAds(const BaseAds&) = delete;
  BaseAds& operator=(const BaseAds&) = delete;

  /// Runs when the player has earned a reward.
  std::function<void()> callbackRewardvideoDone;
  /// Runs when an interstitial closes.
  std::function<void()> callbackInterstitialClose;
  /// This adapter's network.
  AdsNetwork adsNetwork = AdsNetwork::Admob;

  /// Starts the network's SDK.
  virtual void Init() {}
  virtual void RequestBanner(AdditionAdsType) {}
  virtual void RequestCollapsibleBanner(AdditionAdsType) {}
  virtual void RequestInterstitial(AdditionAdsType) {}
  virtual void RequestRewardvideo(AdditionAdsType) {}
  virtual void RequestOpenAd(AdditionAdsType) {}
  virtual void ShowBanner(AdditionAdsType) {}
  virtual void HideBanner(AdditionAdsType) {}
  virtual void ShowCollapBanner(AdditionAdsType) {}
  virtual void HideCollapBanner(AdditionAdsType) {}
  /// Keeps the action for the close of the interstitial.
  virtual void ShowInterstitial(AdditionAdsType, std::function<void()> callbackInterClose);
  /// Keeps the action for the reward.
  virtual void ShowRewardvideo(AdditionAdsType, std::function<void()> callbackrewardDone);
  virtual void ShowOpenAd(AdditionAdsType) {}
  virtual bool IsBannerLoaded(AdditionAdsType) { return false; }
  virtual bool IsBannerCollapLoaded(AdditionAdsType) { return false; }
  virtual bool IsInterstitialLoaded(AdditionAdsType) { return false; }
  virtual bool IsRewardVideoLoaded(AdditionAdsType) { return false; }
  virtual bool IsOpenAppLoaded(AdditionAdsType) { return false; }
  /// Pixels: screen height x 0.06.
  virtual float GetHeightBanner();
  virtual bool IsInterstitialCanShow(AdditionAdsType) { return false; }
  virtual bool IsRewardVideoCanShow(AdditionAdsType) { return false; }

 protected:
  /// Callable from any thread: runs work on the main thread during the next frame, unless
  /// the adapter that made it is gone by then. Every SDK callback goes through one before it
  /// touches any state.
  struct MainPoster {
    std::weak_ptr<bool> alive;
    void operator()(std::function<void()> work) const;
  };
  /// Made on the main thread, then captured by the SDK callbacks.
  MainPoster Poster() const { return MainPoster{alive_}; }
  /// Runs action after `seconds` of game time, as a routine of GameMgr's (GameStopAllCoroutine
  /// cancels it; a game-clock delayed call before GameMgr exists): the loaders' retry timer.
  static void After(float seconds, std::function<void()> action);

 private:
  std::shared_ptr<bool> alive_;
};
