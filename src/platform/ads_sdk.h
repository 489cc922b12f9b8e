#pragma once
// The two ad networks' SDKs, as far as the game uses them.
//
// The first network hands out ad objects (banner views, full-screen ads) that carry their own
// events. The second network is reached by ad-unit identifier: it loads, shows and hides by
// identifier and names the identifier in every event.
//
// Threads: operations are called on the main thread. Every event and completion may arrive on
// another thread; whoever touches game state from one posts it to the main thread first
// (PostToMainThread). Event handlers are set before the operation that can raise them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace platform::ads {

// ---------------------------------------------------------------------------------------------
// First network

/// Why a first-network load or show failed.
struct AdError {
  int code = 0;
  std::string message;
  /// "code N: message".
  std::string ToString() const;
};

/// The value of one paid impression.
struct AdValue {
  int64_t valueMicros = 0;  ///< millionths of the currency
  std::string currencyCode;
  int precision = 0;        ///< how exact the value is (the network's own scale)
};

/// Options of one ad request; `extras` are network-specific key/value pairs.
struct AdRequest {
  std::map<std::string, std::string> extras;
};

/// Where a banner sits.
enum class BannerPosition { Bottom, BottomCenter, Top };

/// A first-network banner: created hidden-until-loaded, visible once loaded unless hidden.
class BannerView {
 public:
  struct Events {
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onLoadFailed;
    std::function<void(const AdValue&)> onPaid;
    std::function<void()> onClicked;
    std::function<void()> onFullScreenOpened;
    std::function<void()> onFullScreenClosed;
  };
  virtual ~BannerView() = default;
  /// Replaces the handlers.
  virtual void SetEvents(Events events) = 0;
  /// Starts a load; a loaded view replaces its ad.
  virtual void Load(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  /// Removes the view from the screen for good; later calls do nothing.
  virtual void Destroy() = 0;
};

/// A loaded first-network interstitial, rewarded or app-open ad; it can be shown once.
class FullScreenAd {
 public:
  struct Events {
    std::function<void(const AdValue&)> onPaid;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onFullScreenOpened;
    std::function<void()> onFullScreenClosed;
    std::function<void(const AdError&)> onFullScreenFailed;
  };
  virtual ~FullScreenAd() = default;
  virtual void SetEvents(Events events) = 0;
  /// True while the ad may be shown (loaded, not yet shown, not destroyed).
  virtual bool CanShowAd() const = 0;
  /// The network's description of the answer that filled the ad.
  virtual std::string ResponseInfo() const = 0;
  /// Shows the ad; for a rewarded ad `onReward` runs when the player has earned the reward.
  virtual void Show(std::function<void()> onReward = {}) = 0;
  virtual void Destroy() = 0;
};

/// Completion of a full-screen load: an ad, or an error (in principle both may be missing).
using FullScreenLoadCallback = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

/// The first network's SDK.
class FirstAdNetwork {
 public:
  virtual ~FirstAdNetwork() = default;
  /// iOS only: pause the app's audio and clocks while a full-screen ad shows.
  virtual void SetIOSAppPauseOnBackground(bool pause) = 0;
  virtual void Initialize(std::function<void()> onComplete) = 0;
  /// An adaptive anchored banner at full screen width, placed at `position`.
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request, FullScreenLoadCallback done) = 0;
  virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request, FullScreenLoadCallback done) = 0;
  virtual void LoadAppOpen(const std::string& adUnitId, const AdRequest& request, FullScreenLoadCallback done) = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static FirstAdNetwork& Default();
  /// Replaces it (tests, the command line); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<FirstAdNetwork> sdk);
};

// ---------------------------------------------------------------------------------------------
// Second network

/// The second network's error codes.
enum class ErrorCode : int {
  Unspecified = -1,
  NoFill = 204,
  AdLoadFailed = -5001,
  AdReloadAdsNotAllowed = -5002,
  NetworkError = -1000,
  NetworkTimeout = -1001,
  NoNetwork = -1009,
  FullscreenAdAlreadyShowing = -23,
  FullscreenAdNotReady = -24,
  InvalidAdUnitId = -5603,
};
/// The code's name as the network spells it ("NoFill", ...).
std::string_view ErrorCodeName(ErrorCode code);
/// The code with that name, if any.
std::optional<ErrorCode> ErrorCodeFromName(std::string_view name);

/// What the network tells about a failure.
struct ErrorInfo {
  ErrorCode code = ErrorCode::Unspecified;
  std::string message;
};

/// What the network tells about an ad (revenue in US dollars).
struct AdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;  ///< "BANNER", "INTER", "REWARDED", "APPOPEN"
  std::string networkName;
  std::string placement;
  double revenue = 0;
};

/// The second network's SDK. Events name the ad unit they concern.
class SecondAdNetwork {
 public:
  using AdEvent = std::function<void(const std::string& adUnitId, const AdInfo& info)>;
  using FailEvent = std::function<void(const std::string& adUnitId, const ErrorInfo& error)>;

  struct BannerEvents {
    AdEvent onLoaded;
    FailEvent onLoadFailed;
    AdEvent onClicked;
    AdEvent onRevenuePaid;
  };
  struct FullScreenEvents {
    AdEvent onLoaded;
    FailEvent onLoadFailed;
    std::function<void(const std::string& adUnitId, const ErrorInfo& error, const AdInfo& info)> onDisplayFailed;
    AdEvent onDisplayed;
    AdEvent onClicked;
    AdEvent onHidden;
    AdEvent onRevenuePaid;
    /// Rewarded ads only: the player earned the reward.
    AdEvent onRewardReceived;
  };

  virtual ~SecondAdNetwork() = default;
  /// Runs once when initialisation completes.
  virtual void SetInitializedHandler(std::function<void()> handler) = 0;
  /// Starts initialisation (the SDK key comes from the SDK's own configuration).
  virtual void Initialize() = 0;

  virtual void SetBannerEvents(BannerEvents events) = 0;
  virtual void SetInterstitialEvents(FullScreenEvents events) = 0;
  virtual void SetRewardedEvents(FullScreenEvents events) = 0;
  virtual void SetAppOpenEvents(FullScreenEvents events) = 0;

  /// Creates (and starts loading) the banner of `adUnitId`; it stays hidden until ShowBanner.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  /// The adaptive banner height, in density-independent units, for a width in those units.
  virtual float GetAdaptiveBannerHeight(float widthDp) const = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
  virtual void LoadAppOpenAd(const std::string& adUnitId) = 0;
  virtual bool IsAppOpenAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowAppOpenAd(const std::string& adUnitId) = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static SecondAdNetwork& Default();
  /// Replaces it (tests, the command line); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<SecondAdNetwork> sdk);
};

}  // namespace platform::ads
