/*
 * Drives the second network's SDK and answers its events. Init registers a handler and starts the
 * SDK; when that reports back, OnSdkInitialized registers the events of the formats and asks for
 * their first ads. From then on the full-screen formats reload after they close, and interstitials
 * and rewarded videos also after a failure. The full-screen show methods check readiness, and
 * write the show times and the leave cause that are shared through TimeMgr and GeneralVariables.
 * Event work reaches the adapter's state only through a Poster, on the main thread.
 */
#include "ads/Applovin.h"

#include <algorithm>
#include <cmath>

#include "ads/AdsConfig.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/TimeMgr.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "services/AnalyticsLogMgr.h"
#include "services/RemoteConfigMgr.h"

#include "ui/PopupMgr.h"

using platform::ads::AdInfo;
using platform::ads::ErrorInfo;
using platform::ads::SecondAdNetwork;
using VantorFramework::FirebaseRemoteKey;
using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;
using VantorFramework::TimeMgr;

namespace {
SecondAdNetwork& Sdk() { return SecondAdNetwork::Default(); }

// Looked up anew on each call, because GameMgr::instance or its manager may be null. The two
// helpers below turn a null into ads on and the default delay.
VantorFramework::RemoteConfigMgr* Remote() {
  return GameMgr::instance ? GameMgr::instance->remoteConfigMgr : nullptr;
}

bool IsOffByRemote() { return Remote() && Remote()->IsOffAfsByRemote(); }

// The 15 seconds apply only without a remote config manager; with one, its value is used as it
// comes.
double InterDelay() {
  return Remote() ? Remote()->GetValueRemoteConfig<double>(FirebaseRemoteKey::InterDelay) : 15.0;
}

std::string CodeText(const ErrorInfo& error) { return std::string(platform::ads::ErrorCodeName(error.code)); }

}  // namespace

Applovin::Applovin() { adsNetwork = AdsNetwork::Applovin; }

// The callers raise their counter first, so the first failure gives n = 1 and 2 seconds, the third
// 8, the sixth 64 and the tenth still 64. The cap keeps a long run of failures from pushing the
// next try ever further away.
float Applovin::RetryDelay(int32_t n) { return std::pow(2.0f, static_cast<float>(std::min(6, n))); }

// Searched on every call, so the result follows what the table holds at that moment. The placement
// is part of the key: a new placement needs its own entry for each format.
std::string Applovin::GetIdAds(AdsType adsType, AdditionAdsType additionAdsType) const {
  const auto& table = VantorFramework::AdsConfig::AdsKeyAndroid();
  auto it = table.find({AdsNetwork::Applovin, adsType, additionAdsType});
  return it == table.end() ? std::string() : it->second;
}

void Applovin::Init() {
  // Set before the SDK has answered, so IsBannerLoaded is true from here on, whether or not a
  // banner has arrived.
  isBannerRequested = true;
  // The handler goes in before Initialize so that the event cannot come too early. It may run on
  // another thread, so it only posts; the adapter is touched later, once the Poster has found it
  // still alive.
  Sdk().SetInitializedHandler([post = Poster(), this] { post([this] { OnSdkInitialized(); }); });
  Sdk().Initialize();
}

void Applovin::OnSdkInitialized() {
  platform::Log::Info("Applovin: SDK initialised");
  InitializeRewardedAds(AdditionAdsType::General);
  InitializeOpenapp(AdditionAdsType::General);
  InitializeBannerAds(AdditionAdsType::General);
  InitializeInterstitialAds(AdditionAdsType::General);
}

void Applovin::ReportRevenue(const AdInfo& info) {
  AnalyticsLogMgr::FirebaseTrackRevenue(info);
  AnalyticsLogMgr::AdjustTrackRevenue(info);
}

void Applovin::InitializeBannerAds(AdditionAdsType p) {
  // The switch is read once, at set-up. When ads are off at that moment no banner is created, and
  // RequestBanner does not make up for it later.
  if (IsOffByRemote()) return;
  if (p == AdditionAdsType::General) {
    const std::string id = GetIdAds(AdsType::Banner, p);
    SecondAdNetwork::BannerEvents events;
    // The arguments arrive as references, while the posted work runs in a later frame; the inner
    // lambda therefore copies the unit and any info or error it needs. The same holds for the
    // other handlers below.
    events.onLoaded = [post = Poster(), this, id](const std::string& unit, const AdInfo&) {
      post([id, unit] {
        if (unit == id) platform::Log::Info("Banner ad loaded");
      });
    };
    events.onLoadFailed = [post = Poster(), this, id](const std::string& unit, const ErrorInfo& error) {
      post([id, unit, error] {
        if (unit == id) platform::Log::Info("Banner ad failed to load with error code: " + CodeText(error));
      });
    };
    events.onClicked = [post = Poster(), this, id](const std::string& unit, const AdInfo&) {
      post([id, unit] {
        if (unit != id) return;
        // A click on the banner can take the player out of the game, so the cause is recorded as
        // an ad.
        GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
        platform::Log::Info("Banner ad clicked");
      });
    };
    events.onRevenuePaid = [post = Poster(), this, id](const std::string& unit, const AdInfo& info) {
      post([this, id, unit, info] {
        if (unit != id) return;
        platform::Log::Info("Banner ad revenue paid");
        ReportRevenue(info);
      });
    };
    // The events are registered before the banner is created, so that its first load result is not
    // missed.
    Sdk().SetBannerEvents(std::move(events));
    Sdk().CreateBanner(id, platform::ads::BannerPosition::BottomCenter);
    Sdk().SetBannerBackgroundColor(id, platform::Color{0, 0, 0, 1});
  }
  isBannerRequested = true;
}

void Applovin::InitializeInterstitialAds(AdditionAdsType p) {
  if (p == AdditionAdsType::General) {
    const std::string id = GetIdAds(AdsType::Interstitial, p);
    SecondAdNetwork::FullScreenEvents events;
    events.onLoaded = [post = Poster(), this, id](const std::string& unit, const AdInfo&) {
      post([this, id, unit] {
        if (unit != id) return;
        platform::Log::Info("Interstitial loaded");
        // A success ends the run of failures, so the next failure waits 2 seconds again.
        interstitialRetryAttempt = 0;
      });
    };
    events.onLoadFailed = [post = Poster(), this, id, p](const std::string& unit, const ErrorInfo& error) {
      post([this, id, p, unit, error] {
        if (unit != id) return;
        ++interstitialRetryAttempt;
        platform::Log::Info("Interstitial failed to load with error code: " + CodeText(error));
        // After does not check that the adapter still exists, and the wait can last 64 seconds, so
        // the action holds the weak token and tests it before using this.
        After(RetryDelay(interstitialRetryAttempt), [alive = Poster().alive, this, p] {
          if (alive.lock()) LoadInterstitial(p);
        });
      });
    };
    // A failed display reloads at once and leaves the retry counter alone, since the counter
    // stands for failed loads only.
    events.onDisplayFailed = [post = Poster(), this, id, p](const std::string& unit, const ErrorInfo&, const AdInfo&) {
      post([this, id, p, unit] {
        if (unit == id) LoadInterstitial(p);
      });
    };
    events.onHidden = [post = Poster(), this, id, p](const std::string& unit, const AdInfo&) {
      post([this, id, p, unit] {
        if (unit != id) return;
        // The caller's action runs before the reload is asked for, and may be empty because
        // callers can pass an empty function.
        if (callbackInterstitialClose) callbackInterstitialClose();
        LoadInterstitial(p);
      });
    };
    events.onDisplayed = [](const std::string&, const AdInfo&) {};
    events.onRevenuePaid = [post = Poster(), this, id](const std::string& unit, const AdInfo& info) {
      post([this, id, unit, info] {
        if (unit != id) return;
        platform::Log::Info("Interstitial revenue paid");
        ReportRevenue(info);
      });
    };
    Sdk().SetInterstitialEvents(std::move(events));
  }
  // Placed after the registration, so the handlers are in place when the first result comes in.
  LoadInterstitial(p);
}

void Applovin::InitializeRewardedAds(AdditionAdsType p) {
  if (p == AdditionAdsType::General) {
    const std::string id = GetIdAds(AdsType::RewardVideo, p);
    SecondAdNetwork::FullScreenEvents events;
    events.onLoaded = [post = Poster(), this, id](const std::string& unit, const AdInfo&) {
      post([this, id, unit] {
        if (unit != id) return;
        platform::Log::Info("Rewarded ad loaded");
        rewardedRetryAttempt = 0;
      });
    };
    events.onLoadFailed = [post = Poster(), this, id, p](const std::string& unit, const ErrorInfo& error) {
      post([this, id, p, unit, error] {
        if (unit != id) return;
        // Counted apart from the interstitial failures, so trouble with one format does not
        // lengthen the wait of the other.
        ++rewardedRetryAttempt;
        platform::Log::Info("Rewarded ad failed to load with error code: " + CodeText(error));
        After(RetryDelay(rewardedRetryAttempt), [alive = Poster().alive, this, p] {
          if (alive.lock()) LoadRewardedAd(p);
        });
      });
    };
    events.onDisplayFailed = [post = Poster(), this, id, p](const std::string& unit, const ErrorInfo& error, const AdInfo&) {
      post([this, id, p, unit, error] {
        if (unit != id) return;
        platform::Log::Info("Rewarded ad failed to display with error code: " + CodeText(error));
        LoadRewardedAd(p);
      });
    };
    events.onHidden = [post = Poster(), this, id, p](const std::string& unit, const AdInfo&) {
      post([this, id, p, unit] {
        if (unit != id) return;
        platform::Log::Info("Rewarded ad dismissed");
        LoadRewardedAd(p);
      });
    };
    // The reward is given on this event and not on the close, so a video that is closed without a
    // reward event gives nothing.
    events.onRewardReceived = [post = Poster(), this, id](const std::string& unit, const AdInfo&) {
      post([this, id, unit] {
        if (unit != id) return;
        if (callbackRewardvideoDone) callbackRewardvideoDone();
        platform::Log::Info("Rewarded ad received reward");
      });
    };
    events.onRevenuePaid = [post = Poster(), this, id](const std::string& unit, const AdInfo& info) {
      post([this, id, unit, info] {
        if (unit != id) return;
        platform::Log::Info("Rewarded ad revenue paid");
        ReportRevenue(info);
      });
    };
    Sdk().SetRewardedEvents(std::move(events));
  }
  LoadRewardedAd(p);
}

// Registers no handler for a failed load, so there is no retry timer for this format. ShowOpenAd
// takes that role by asking for a new ad whenever it finds none ready.
void Applovin::InitializeOpenapp(AdditionAdsType) {
  const std::string id = GetIdAds(AdsType::OpenAd, AdditionAdsType::General);
  SecondAdNetwork::FullScreenEvents events;
  events.onHidden = [post = Poster(), this, id](const std::string&, const AdInfo&) {
    post([id] { Sdk().LoadAppOpenAd(id); });
  };
  events.onRevenuePaid = [post = Poster(), this, id](const std::string& unit, const AdInfo& info) {
    post([this, id, unit, info] {
      if (unit != id) return;
      platform::Log::Info("Open ad revenue paid");
      ReportRevenue(info);
    });
  };
  Sdk().SetAppOpenEvents(std::move(events));
  Sdk().LoadAppOpenAd(id);
}

void Applovin::LoadInterstitial(AdditionAdsType p) { Sdk().LoadInterstitial(GetIdAds(AdsType::Interstitial, p)); }

void Applovin::LoadRewardedAd(AdditionAdsType p) { Sdk().LoadRewardedAd(GetIdAds(AdsType::RewardVideo, p)); }

void Applovin::RequestInterstitial(AdditionAdsType p) { LoadInterstitial(p); }

void Applovin::RequestRewardvideo(AdditionAdsType p) { LoadRewardedAd(p); }

void Applovin::ShowBanner(AdditionAdsType p) { Sdk().ShowBanner(GetIdAds(AdsType::Banner, p)); }

void Applovin::HideBanner(AdditionAdsType p) { Sdk().HideBanner(GetIdAds(AdsType::Banner, p)); }

void Applovin::ShowInterstitial(AdditionAdsType p, std::function<void()> callbackInterClose) {
  // Too early means a return before the callback is stored, so the one from the previous show
  // stays in place. With a delay of 15, an elapsed time of 14.9 returns and exactly 15 goes on.
  if (InterDelay() > static_cast<double>(platform::Time::time() - TimeMgr::lastTimeShowInter)) return;
  callbackInterstitialClose = std::move(callbackInterClose);
  const std::string id = GetIdAds(AdsType::Interstitial, p);
  if (Sdk().IsInterstitialReady(id)) {
    GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
    // Only an ad that is really handed to the SDK restarts the spacing; a call that finds none
    // ready leaves the time as it was.
    TimeMgr::lastTimeShowInter = platform::Time::time();
    Sdk().ShowInterstitial(id);
  }
}

// Uses the same boundary as ShowInterstitial, so a true answer here means that a show at the same
// moment passes both of its checks. Keep the two conditions in step.
bool Applovin::IsInterstitialCanShow(AdditionAdsType p) {
  return InterDelay() <= static_cast<double>(platform::Time::time() - TimeMgr::lastTimeShowInter) &&
         Sdk().IsInterstitialReady(GetIdAds(AdsType::Interstitial, p));
}

void Applovin::ShowRewardvideo(AdditionAdsType p, std::function<void()> callbackrewardDone) {
  callbackRewardvideoDone = std::move(callbackrewardDone);
  const std::string id = GetIdAds(AdsType::RewardVideo, p);
  // Unlike an interstitial, a rewarded video is something the player asked for, so a missing one
  // is reported and not passed over in silence.
  if (!Sdk().IsRewardedAdReady(id)) {
    if (GameMgr::instance && GameMgr::instance->popupMgr) {
      GameMgr::instance->popupMgr->ShowPopupText("Video Not Available!", CanvasType::CanvasPopupGeneral);
      return;
    }
    // Without the popup manager the toast's text goes to the log instead.
    platform::Log::Info("Video Not Available!");
    return;
  }
  GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
  Sdk().ShowRewardedAd(id);
  TimeMgr::lastTimeShowReward = platform::Time::time();
}

bool Applovin::IsRewardVideoCanShow(AdditionAdsType p) {
  // RewardVideo_Delay is 0, so at present readiness decides; a larger value would space the videos
  // here, but ShowRewardvideo does not test the time itself.
  return platform::Time::time() - TimeMgr::lastTimeShowReward >= VantorFramework::AdsConfig::RewardVideo_Delay &&
         Sdk().IsRewardedAdReady(GetIdAds(AdsType::RewardVideo, p));
}

bool Applovin::IsBannerLoaded(AdditionAdsType) { return isBannerRequested; }

bool Applovin::IsInterstitialLoaded(AdditionAdsType p) { return Sdk().IsInterstitialReady(GetIdAds(AdsType::Interstitial, p)); }

bool Applovin::IsRewardVideoLoaded(AdditionAdsType p) { return Sdk().IsRewardedAdReady(GetIdAds(AdsType::RewardVideo, p)); }

bool Applovin::IsOpenAppLoaded(AdditionAdsType p) { return Sdk().IsAppOpenAdReady(GetIdAds(AdsType::OpenAd, p)); }

void Applovin::ShowOpenAd(AdditionAdsType p) {
  const std::string id = GetIdAds(AdsType::OpenAd, p);
  if (!Sdk().IsAppOpenAdReady(id)) {
    // Nothing is shown later on behalf of this call: the load only prepares an ad for the next
    // one.
    Sdk().LoadAppOpenAd(id);
    return;
  }
  GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
  Sdk().ShowAppOpenAd(id);
  // Shares the interstitial's clock on purpose of spacing: with a delay of 15, an interstitial is
  // held back for 15 seconds after an app-open ad.
  TimeMgr::lastTimeShowInter = platform::Time::time();
}

float Applovin::GetHeightBanner() {
  // Before Init the height is an estimate, the same share of the screen as in the base class:
  // 115.2 pixels on a screen 1920 high.
  if (!IsBannerLoaded(AdditionAdsType::General)) return static_cast<float>(platform::Screen::height()) * 0.06f;
  // The SDK works in density-independent units, where 160 dpi is one pixel per unit. At 320 dpi a
  // width of 1080 pixels becomes 540 units, and a returned height of 50 becomes 100 pixels. An
  // unknown dpi of 0 counts as 160, which also avoids a division by zero.
  const float dpi = platform::Screen::dpi() > 0 ? platform::Screen::dpi() : 160.0f;
  const float widthDp = static_cast<float>(platform::Screen::width()) / (dpi / 160.0f);
  return Sdk().GetAdaptiveBannerHeight(widthDp) * (dpi / 160.0f);
}
