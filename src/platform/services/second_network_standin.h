#pragma once
// The desktop stand-in of the second ad network. Loads answer after a set latency, fill with a
// set chance (drawn from a seeded generator) or fail with a set error code; full-screen ads show
// the placeholder over the game; the banner is a bottom strip; every paid impression reports
// the set revenue. Every event is delivered from the stand-in's worker thread.
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/service_settings.h"
#include "platform/services/ad_overlay.h"
#include "platform/services/service_worker.h"

namespace platform::services {

/// How one format's loads behave.
struct LoadBehaviour {
  double latency = 0;
  double fill = 1;
  int errorCode = 0;
  double revenue = 0;       ///< currency units (second network)
  int64_t revenueMicros = 0;  ///< micros (first network)
};

/// The second network on the desktop.
class SecondNetworkStandIn final : public ads::SecondAdNetwork {
 public:
  enum class Format { Banner, Interstitial, Rewarded, AppOpen };

  /// Takes its behaviour from `settings` (the "applovin." keys).
  explicit SecondNetworkStandIn(const ServiceSettings& settings);
  ~SecondNetworkStandIn() override;

  void SetInitializedHandler(std::function<void()> handler) override;
  void Initialize() override;
  void SetBannerEvents(BannerEvents events) override;
  void SetInterstitialEvents(FullScreenEvents events) override;
  void SetRewardedEvents(FullScreenEvents events) override;
  void SetAppOpenEvents(FullScreenEvents events) override;
  void CreateBanner(const std::string& adUnitId, ads::BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, Color color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  float GetAdaptiveBannerHeight(float widthDp) const override;
  void LoadInterstitial(const std::string& adUnitId) override { Load(Format::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override { return IsReady(Format::Interstitial, adUnitId); }
  void ShowInterstitial(const std::string& adUnitId) override { Show(Format::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) override { Load(Format::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override { return IsReady(Format::Rewarded, adUnitId); }
  void ShowRewardedAd(const std::string& adUnitId) override { Show(Format::Rewarded, adUnitId); }
  void LoadAppOpenAd(const std::string& adUnitId) override { Load(Format::AppOpen, adUnitId); }
  bool IsAppOpenAdReady(const std::string& adUnitId) const override { return IsReady(Format::AppOpen, adUnitId); }
  void ShowAppOpenAd(const std::string& adUnitId) override { Show(Format::AppOpen, adUnitId); }

  // For tests and the session: change behaviour, observe and settle.

  /// Replaces a format's load behaviour for later loads.
  void SetBehaviour(Format format, LoadBehaviour behaviour);
  /// Loads asked for, by ad unit, in order.
  std::vector<std::string> LoadRequests(Format format) const;
  /// Whether the banner of `adUnitId` is on screen (shown and loaded).
  bool IsBannerVisible(const std::string& adUnitId) const;
  /// Blocks until no event is due on the worker.
  void WaitIdle() { worker_.WaitIdle(); }
  ServiceWorker& worker() { return worker_; }

 private:
  struct Slot {
    bool loading = false;
    bool ready = false;
    bool showing = false;
  };
  void Load(Format format, const std::string& adUnitId);
  bool IsReady(Format format, const std::string& adUnitId) const;
  void Show(Format format, const std::string& adUnitId);
  FullScreenEvents EventsOf(Format format) const;
  ads::AdInfo Info(Format format, const std::string& adUnitId) const;
  bool KnownUnit(Format format, const std::string& adUnitId) const;

  mutable std::mutex mutex_;
  std::map<Format, LoadBehaviour> behaviour_;
  std::map<Format, std::string> knownUnits_;
  std::map<std::pair<Format, std::string>, Slot> slots_;
  std::map<Format, std::vector<std::string>> loadRequests_;
  std::function<void()> initialized_;
  BannerEvents bannerEvents_;
  std::map<Format, FullScreenEvents> events_;
  std::map<std::string, std::shared_ptr<BannerState>> banners_;
  std::mt19937_64 rng_;
  double initLatency_ = 0;
  double adSeconds_ = 5;
  ServiceWorker worker_{"second ad network"};
};

}  // namespace platform::services
