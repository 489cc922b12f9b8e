#pragma once
// The desktop stand-in of the first ad network: banner views drawn as bottom strips (a
// collapsible request shows expanded until collapsed), full-screen ads shown as the
// placeholder over the game. Loads answer after a set latency, fill with a set chance or fail
// with a set error code; paid impressions report the set revenue in micros. Every event is
// delivered from the stand-in's worker thread.
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/service_settings.h"
#include "platform/services/ad_overlay.h"
#include "platform/services/second_network_standin.h"
#include "platform/services/service_worker.h"

namespace platform::services {

/// The first network on the desktop.
class FirstNetworkStandIn final : public ads::FirstAdNetwork {
 public:
  enum class Format { Banner, Collapsible, Interstitial, Rewarded, AppOpen };

  /// Takes its behaviour from `settings` (the "admob." keys).
  explicit FirstNetworkStandIn(const ServiceSettings& settings);
  ~FirstNetworkStandIn() override;

  void SetIOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  void Initialize(std::function<void()> onComplete) override;
  std::shared_ptr<ads::BannerView> CreateBannerView(const std::string& adUnitId, ads::BannerPosition position) override;
  void LoadInterstitial(const std::string& adUnitId, const ads::AdRequest& request, ads::FullScreenLoadCallback done) override;
  void LoadRewarded(const std::string& adUnitId, const ads::AdRequest& request, ads::FullScreenLoadCallback done) override;
  void LoadAppOpen(const std::string& adUnitId, const ads::AdRequest& request, ads::FullScreenLoadCallback done) override;

  // For tests and the session.

  void SetBehaviour(Format format, LoadBehaviour behaviour);
  /// Requests of banner-view loads, in order.
  std::vector<ads::AdRequest> BannerRequests() const;
  /// Full-screen loads asked for of a format.
  int LoadCount(Format format) const;
  bool pauseOnBackground() const { return pauseOnBackground_; }
  void WaitIdle() { worker_->WaitIdle(); }

  /// What one banner view and one ad know of their network.
  struct Shared {
    std::mutex mutex;
    std::map<Format, LoadBehaviour> behaviour;
    std::map<Format, std::string> units;
    std::mt19937_64 rng;
    double adSeconds = 5;
    std::vector<ads::AdRequest> bannerRequests;
    std::map<Format, int> loads;
    std::shared_ptr<ServiceWorker> worker;
    /// Draws whether a load of `format` for `adUnitId` fills; the error when it does not.
    std::optional<ads::AdError> Draw(Format format, const std::string& adUnitId, double& latency);
  };

 private:
  void LoadFullScreen(Format format, const std::string& adUnitId, ads::FullScreenLoadCallback done);

  std::shared_ptr<ServiceWorker> worker_;
  std::shared_ptr<Shared> shared_;
  double initLatency_ = 0;
  bool pauseOnBackground_ = false;
};

}  // namespace platform::services
