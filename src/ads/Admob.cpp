/*
 * Drives the first network's ads through a request, load, show and reload cycle. A request
 * destroys the ad held for its placement and starts a new load; the result is posted back and, for
 * full-screen ads, stored only on success, so a map entry means an ad arrived. Closing a
 * full-screen ad requests the next one. Remote settings decide what may be requested or shown,
 * with fixed defaults standing in when there are none. Showing an ad or clicking a banner also
 * sets the shared cause for leaving the game, and the show times kept in TimeMgr space out
 * interstitials and rewarded videos.
 */
#include "ads/Admob.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <iomanip>

#include "ads/AdsConfig.h"
#include "ads/AdsMgr.h"
#include "ads/Applovin.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/TimeMgr.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "services/AnalyticsLogMgr.h"
#include "services/RemoteConfigMgr.h"

using platform::ads::AdError;
using platform::ads::AdValue;
using platform::ads::BannerView;
using platform::ads::FirstAdNetwork;
using platform::ads::FullScreenAd;
using VantorFramework::FirebaseRemoteKey;
using VantorFramework::GameMgr;
using VantorFramework::GeneralVariables;
using VantorFramework::ModelConfigGameServer;
using VantorFramework::TimeMgr;

namespace {
FirstAdNetwork& Sdk() { return FirstAdNetwork::Default(); }

// Null until the game manager exists, so the helpers below test it before use.
VantorFramework::RemoteConfigMgr* Remote() { return GameMgr::instance ? GameMgr::instance->remoteConfigMgr : nullptr; }

bool IsOffByRemote() { return Remote() && Remote()->IsOffAfsByRemote(); }

// A missing manager reads as false, which for the TurnOff keys means that nothing is turned off.
bool RemoteBool(FirebaseRemoteKey key) { return Remote() && Remote()->GetValueRemoteConfig<bool>(key); }

// The fixed first-network settings; the defaults when no remote manager exists.
const ModelConfigGameServer& Config() {
  // Built once and kept for the life of the process, so returning a reference to it is sound. It
  // turns every format on and spaces interstitials 60 seconds apart.
  static const ModelConfigGameServer fallback = [] {
    ModelConfigGameServer m;
    m.admob_show_banner = m.admob_show_inter = m.admob_show_native = m.admob_show_reward = 1;
    m.inter_delay = 60;
    m.admob_native = std::string();
    return m;
  }();
  auto* remote = Remote();
  // The manager can exist before its configuration does, so both are tested. Callers ask again on
  // each use, so a configuration that arrives later applies from the next request or show.
  return remote && remote->Android_config ? *remote->Android_config : fallback;
}

// A random identifier in the 8-4-4-4-12 hexadecimal form (version 4).
std::string NewRequestId() {
  // Seeded once per process; later calls continue the same sequence.
  static std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<uint64_t> any;
  uint64_t hi = any(rng), lo = any(rng);
  // Clears the top four of the low 16 bits and sets them to 4. Those 16 bits print as the third
  // group, so it starts with the version digit, as in 4abc.
  hi = (hi & ~0xF000ull) | 0x4000ull;
  // Forces the top two bits to 10, the standard variant, so the fourth group starts with 8, 9, a
  // or b. A random leading 7 (0111) becomes 0011 and then 1011, which is b.
  lo = (lo & ~(0xCull << 60)) | (0x8ull << 60);
  std::ostringstream out;
  // The width applies to one output and must be repeated, while hex and the zero fill persist. hi
  // supplies the first 16 digits (8, 4, 4) and lo the other 16 (4, 12).
  out << std::hex << std::setfill('0') << std::setw(8) << (hi >> 32) << '-' << std::setw(4) << ((hi >> 16) & 0xFFFF) << '-'
      << std::setw(4) << (hi & 0xFFFF) << '-' << std::setw(4) << (lo >> 48) << '-' << std::setw(12) << (lo & 0xFFFFFFFFFFFFull);
  return out.str();
}

}  // namespace

Admob::Admob() { adsNetwork = AdsNetwork::Admob; }

Admob::~Admob() {
  // Each view is destroyed explicitly, so its removal does not depend on the map holding the last
  // reference.
  for (auto& [p, view] : bannerView) view->Destroy();
  for (auto& [p, view] : bannerCollapsibleView) view->Destroy();
}

// The table's keys all use the General placement, so any other placement gives an empty
// identifier. This is why the requests below stop early for other placements.
std::string Admob::GetIdAds(AdsType adsType, AdditionAdsType additionAdsType) const {
  const auto& table = VantorFramework::AdsConfig::AdsKeyAndroid();
  auto it = table.find({AdsNetwork::Admob, adsType, additionAdsType});
  return it == table.end() ? std::string() : it->second;
}

void Admob::Init() {
  adsNetwork = AdsNetwork::Admob;
  Sdk().SetIOSAppPauseOnBackground(true);
  // The first load waits until the SDK reports that it is ready. Just the collapsible banner is
  // requested here; the other formats wait for their own request calls.
  Sdk().Initialize([post = Poster(), this] { post([this] { RequestCollapsibleBanner(AdditionAdsType::General); }); });
}

// The second tracker also gets the format and its unit identifier. The lookup uses General because
// the requests load nothing for other placements.
void Admob::ReportPaid(const AdValue& value, AdsType type) {
  AnalyticsLogMgr::AdjustTrackRevenue(value);
  AnalyticsLogMgr::FirebaseTrackRevenue(value, type, GetIdAds(type, AdditionAdsType::General));
}

// All three switches must agree. With no remote manager the two off switches read false and the
// fallback has banners at 1, so banners run.
bool Admob::BannersAllowed() const {
  return !IsOffByRemote() && !RemoteBool(FirebaseRemoteKey::TurnOffBannerAdmob) && Config().admob_show_banner == 1;
}

void Admob::RequestBanner(AdditionAdsType p) {
  // Checked before the old view is touched, so a refused request leaves the current banner in
  // place.
  if (!BannersAllowed()) return;
  if (auto it = bannerView.find(p); it != bannerView.end()) {
    it->second->Destroy();
    bannerView.erase(it);
  }
  if (auto it = dictBannerLoaded.find(p); it != dictBannerLoaded.end()) it->second = false;
  // For any other placement the call has by now removed a held view, and it ends without loading a
  // new one.
  if (p != AdditionAdsType::General) return;
  auto view = Sdk().CreateBannerView(GetIdAds(AdsType::Banner, p), platform::ads::BannerPosition::Bottom);
  BannerView::Events events;
  // The first successful load creates this entry. ShowBanner and HideBanner test for its presence,
  // so before that they do nothing.
  events.onLoaded = [post = Poster(), this, p] { post([this, p] { dictBannerLoaded[p] = true; }); };
  events.onLoadFailed = [](const AdError&) {};
  events.onFullScreenOpened = [] {};
  events.onFullScreenClosed = [] {};
  events.onPaid = [post = Poster(), this](const AdValue& value) { post([this, value] { ReportPaid(value, AdsType::Banner); }); };
  // A click takes the player out of the game, so the cause is recorded as an ad.
  events.onClicked = [post = Poster()] { post([] { GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds; }); };
  // The handlers are attached before Load, so an event raised while loading finds them in place.
  view->SetEvents(std::move(events));
  bannerView.emplace(p, view);
  view->Load(CreateAdRequest());
}

// Follows the same steps as RequestBanner with its own view and loaded maps, so the two kinds can
// be held at once.
void Admob::RequestCollapsibleBanner(AdditionAdsType p) {
  if (!BannersAllowed()) return;
  if (auto it = bannerCollapsibleView.find(p); it != bannerCollapsibleView.end()) {
    it->second->Destroy();
    bannerCollapsibleView.erase(it);
  }
  if (auto it = dictBannerCollapsibleLoaded.find(p); it != dictBannerCollapsibleLoaded.end()) it->second = false;
  if (p != AdditionAdsType::General) return;
  auto view = Sdk().CreateBannerView(GetIdAds(AdsType::CollapBanner, p), platform::ads::BannerPosition::Bottom);
  BannerView::Events events;
  events.onLoaded = [post = Poster(), this, p] {
    post([this, p] {
      dictBannerCollapsibleLoaded[p] = true;
      // Once the collapsible banner has loaded, the other network's banner is hidden, as both
      // would otherwise compete for the screen. The managers are tested because this runs later,
      // from a posted event.
      if (GameMgr::instance && GameMgr::instance->adsMgr)
        GameMgr::instance->adsMgr->HideBanner(AdsNetwork::Applovin, AdditionAdsType::General, false);
    });
  };
  events.onLoadFailed = [](const AdError&) {};
  events.onFullScreenOpened = [] {};
  events.onFullScreenClosed = [post = Poster()] { post([] { platform::Log::Info("click close collap"); }); };
  events.onPaid = [post = Poster(), this](const AdValue& value) { post([this, value] { ReportPaid(value, AdsType::CollapBanner); }); };
  events.onClicked = [post = Poster()] {
    post([] {
      GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
      platform::Log::Info("click collap");
    });
  };
  view->SetEvents(std::move(events));
  auto request = CreateAdRequest();
  // These extras make the request a collapsible one anchored at the bottom. With the format turned
  // off remotely they are left out and the same unit loads as an ordinary banner. The identifier
  // is new for each request.
  if (!RemoteBool(FirebaseRemoteKey::TurnOffFomatCollapsible)) {
    request.extras["collapsible"] = "bottom";
    request.extras["collapsible_request_id"] = NewRequestId();
  }
  bannerCollapsibleView.emplace(p, view);
  view->Load(request);
}

// Keeps one interstitial in stock: a failed load is tried again after a delay, and closing a shown
// ad loads the next.
void Admob::RequestInterstitial(AdditionAdsType p) {
  if (Config().admob_show_inter != 1) return;
  if (auto it = interstitial.find(p); it != interstitial.end()) {
    it->second->Destroy();
    interstitial.erase(it);
  }
  if (p != AdditionAdsType::General) return;
  // The count goes up first, so the first failure asks for the delay of attempt 1. The retry goes
  // through RequestInterstitial again, so turning the format off remotely also ends the retries.
  auto retry = [this, p] {
    ++interstitialRetryAttempt;
    const float delay = Applovin::RetryDelay(interstitialRetryAttempt);
    // The delayed call holds a weak reference and does nothing if the adapter has gone by the time
    // it fires.
    After(delay, [alive = Poster().alive, this, p] {
      if (alive.lock()) RequestInterstitial(p);
    });
  };
  Sdk().LoadInterstitial(GetIdAds(AdsType::Interstitial, p), CreateAdRequest(),
                         [post = Poster(), this, p, retry](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
    // Ad, error and retry are captured by value because the SDK's callback has returned by the
    // time this runs.
    post([this, p, retry, ad, error] {
      if (error) {
        platform::Log::Error("Interstitial ad failed to load an ad with error : " + error->ToString());
        retry();
        return;
      }
      if (!ad) {
        platform::Log::Error("Unexpected error: Interstitial load event fired with null ad and null error.");
        retry();
        return;
      }
      // A success ends the run of failures, so the next failure starts again from attempt 1.
      interstitialRetryAttempt = 0;
      platform::Log::Info("Interstitial ad loaded with response : " + ad->ResponseInfo());
      interstitial[p] = ad;
      FullScreenAd::Events events;
      events.onPaid = [post = Poster(), this](const AdValue& v) { post([this, v] { ReportPaid(v, AdsType::Interstitial); }); };
      events.onImpression = [post = Poster()] { post([] { platform::Log::Info("Interstitial ad recorded an impression."); }); };
      events.onClicked = [post = Poster()] { post([] { platform::Log::Info("Interstitial ad was clicked."); }); };
      events.onFullScreenOpened = [post = Poster()] { post([] { platform::Log::Info("Interstitial ad full screen content opened."); }); };
      events.onFullScreenClosed = [post = Poster(), this, p] {
        post([this, p] {
          platform::Log::Info("Interstitial ad full screen content closed.");
          // Runs the callback stored by the latest ShowInterstitial, which may be empty. It comes
          // before the new request, which destroys the ad just closed.
          if (callbackInterstitialClose) callbackInterstitialClose();
          RequestInterstitial(p);
        });
      };
      events.onFullScreenFailed = [post = Poster()](const AdError& e) {
        post([e] { platform::Log::Error("Interstitial ad failed to open full screen content with error : " + e.ToString()); });
      };
      ad->SetEvents(std::move(events));
    });
  });
}

// Works like RequestInterstitial but without a retry: after a failed load the placement stays
// empty until the next request.
void Admob::RequestRewardvideo(AdditionAdsType p) {
  if (Config().admob_show_reward != 1) return;
  if (auto it = rewardedAd.find(p); it != rewardedAd.end()) {
    it->second->Destroy();
    rewardedAd.erase(it);
  }
  if (p != AdditionAdsType::General) return;
  Sdk().LoadRewarded(GetIdAds(AdsType::RewardVideo, p), CreateAdRequest(),
                     [post = Poster(), this, p](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
    post([this, p, ad, error] {
      if (error) {
        platform::Log::Error("Rewarded ad failed to load an ad with error : " + error->ToString());
        return;
      }
      if (!ad) {
        platform::Log::Error("Unexpected error: Rewarded load event fired with null ad and null error.");
        return;
      }
      platform::Log::Info("Rewarded ad loaded with response : " + ad->ResponseInfo());
      rewardedAd[p] = ad;
      FullScreenAd::Events events;
      events.onPaid = [post = Poster(), this](const AdValue& v) { post([this, v] { ReportPaid(v, AdsType::RewardVideo); }); };
      events.onImpression = [post = Poster()] { post([] { platform::Log::Info("Rewarded ad recorded an impression."); }); };
      events.onClicked = [post = Poster()] { post([] { platform::Log::Info("Rewarded ad was clicked."); }); };
      events.onFullScreenOpened = [post = Poster()] { post([] { platform::Log::Info("Rewarded ad full screen content opened."); }); };
      events.onFullScreenClosed = [post = Poster(), this, p] {
        post([this, p] {
          platform::Log::Info("Rewarded ad full screen content closed.");
          // Closing just reloads. The reward itself arrives through the callback given to Show, so
          // a video closed early does not grant it here.
          RequestRewardvideo(p);
        });
      };
      events.onFullScreenFailed = [post = Poster()](const AdError& e) {
        post([e] { platform::Log::Error("Rewarded ad failed to open full screen content with error : " + e.ToString()); });
      };
      ad->SetEvents(std::move(events));
    });
  });
}

// One app-open ad is held for all placements; p is carried along just for the reload after
// closing. The unit identifier is empty unless an app-open unit is configured.
void Admob::RequestOpenAd(AdditionAdsType p) {
  if (_appOpenAd) {
    _appOpenAd->Destroy();
    _appOpenAd.reset();
  }
  platform::Log::Info("Loading app open ad.");
  Sdk().LoadAppOpen(GetIdAds(AdsType::OpenAd, AdditionAdsType::General), CreateAdRequest(),
                    [post = Poster(), this, p](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
    post([this, p, ad, error] {
      if (error) {
        platform::Log::Error("App open ad failed to load an ad with error : " + error->ToString());
        return;
      }
      if (!ad) {
        platform::Log::Error("Unexpected error: App open ad load event fired with  null ad and null error.");
        return;
      }
      platform::Log::Info("App open ad loaded with response : " + ad->ResponseInfo());
      _appOpenAd = ad;
      // The life counts from the moment the load is handled: an ad loaded at 10:00 with the 4-hour
      // TIMEOUT can be shown until just before 14:00.
      _expireTime = clock() + TIMEOUT;
      FullScreenAd::Events events;
      events.onPaid = [post = Poster(), this](const AdValue& v) { post([this, v] { ReportPaid(v, AdsType::OpenAd); }); };
      events.onImpression = [post = Poster()] { post([] { platform::Log::Info("App open ad recorded an impression."); }); };
      events.onClicked = [post = Poster()] { post([] { platform::Log::Info("App open ad was clicked."); }); };
      events.onFullScreenOpened = [post = Poster()] { post([] { platform::Log::Info("App open ad full screen content opened."); }); };
      events.onFullScreenClosed = [post = Poster(), this, p] {
        post([this, p] {
          platform::Log::Info("App open ad full screen content closed.");
          RequestOpenAd(p);
        });
      };
      events.onFullScreenFailed = [post = Poster()](const AdError& e) {
        post([e] { platform::Log::Error("App open ad failed to open full screen content with error : " + e.ToString()); });
      };
      ad->SetEvents(std::move(events));
    });
  });
}

void Admob::ShowBanner(AdditionAdsType p) {
  // Testing with count first matters, because the [] lookup would insert a null view for an
  // unknown placement and then call through it.
  if (Config().admob_show_banner == 1 && dictBannerLoaded.count(p) && bannerView.count(p)) bannerView[p]->Show();
}

// Unlike ShowBanner this ignores the remote setting, so a visible banner can still be hidden after
// banners are turned off.
void Admob::HideBanner(AdditionAdsType p) {
  if (dictBannerLoaded.count(p) && bannerView.count(p)) bannerView[p]->Hide();
}

void Admob::ShowCollapBanner(AdditionAdsType p) {
  if (Config().admob_show_banner == 1 && dictBannerCollapsibleLoaded.count(p) && bannerCollapsibleView.count(p))
    bannerCollapsibleView[p]->Show();
}

void Admob::HideCollapBanner(AdditionAdsType p) {
  if (dictBannerCollapsibleLoaded.count(p) && bannerCollapsibleView.count(p)) bannerCollapsibleView[p]->Hide();
}

void Admob::ShowInterstitial(AdditionAdsType p, std::function<void()> callbackInterClose) {
  if (Config().admob_show_inter != 1) return;
  // With a delay of 60 and the last show at 100 s, calls before 160 s return here. The callback is
  // then neither stored nor run, so callers cannot count on it.
  if (platform::Time::time() - TimeMgr::lastTimeShowInter < static_cast<float>(Config().inter_delay)) return;
  // Stored before Show because the close handler reads it from the member. If no ad can be shown,
  // it is cleared again below without being run.
  callbackInterstitialClose = std::move(callbackInterClose);
  auto it = interstitial.find(p);
  if (it != interstitial.end() && it->second->CanShowAd()) {
    // The delay is measured from the start of the show, not from its close, and an attempt without
    // a ready ad does not restart it.
    TimeMgr::lastTimeShowInter = platform::Time::time();
    it->second->Show();
    GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
  } else {
    callbackInterstitialClose = nullptr;
  }
}

void Admob::ShowRewardvideo(AdditionAdsType p, std::function<void()> callbackrewardDone) {
  if (Config().admob_show_reward != 1) return;
  if (platform::Time::time() - TimeMgr::lastTimeShowReward < VantorFramework::AdsConfig::RewardVideo_Delay) return;
  auto it = rewardedAd.find(p);
  if (it == rewardedAd.end() || !it->second->CanShowAd()) {
    callbackRewardvideoDone = nullptr;
    platform::Log::Info("Rewarded ad is not ready yet");
    return;
  }
  callbackRewardvideoDone = callbackrewardDone;
  // The reward handler keeps its own copy of the callback, so a later call that replaces or clears
  // the member does not affect an ad already showing. The callback may be empty and is tested
  // before the call.
  it->second->Show([post = Poster(), callbackrewardDone] {
    post([callbackrewardDone] {
      if (callbackrewardDone) callbackrewardDone();
    });
  });
  GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
  TimeMgr::lastTimeShowReward = platform::Time::time();
}

void Admob::ShowOpenAd(AdditionAdsType) {
  // Needs a held ad that the SDK can still show and whose life has not run out. An expired ad is
  // not replaced here; that takes a new RequestOpenAd.
  if (_appOpenAd && _appOpenAd->CanShowAd() && clock() < _expireTime) {
    GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
    _appOpenAd->Show();
  }
}

bool Admob::IsBannerLoaded(AdditionAdsType p) { return dictBannerLoaded.count(p) > 0; }

bool Admob::IsBannerCollapLoaded(AdditionAdsType p) { return dictBannerCollapsibleLoaded.count(p) > 0; }

bool Admob::IsInterstitialLoaded(AdditionAdsType p) {
  auto it = interstitial.find(p);
  // An entry alone is not enough: a stored ad may no longer be showable, so the SDK is asked as
  // well.
  return it != interstitial.end() && it->second->CanShowAd();
}

bool Admob::IsRewardVideoLoaded(AdditionAdsType p) {
  auto it = rewardedAd.find(p);
  return it != rewardedAd.end() && it->second->CanShowAd();
}

bool Admob::IsOpenAppLoaded(AdditionAdsType) { return _appOpenAd && _appOpenAd->CanShowAd(); }

// An estimate of 6% of the screen height, not a measured view: a height of 1920 gives about 115.
float Admob::GetHeightBanner() { return static_cast<float>(platform::Screen::height()) * 0.06f; }
