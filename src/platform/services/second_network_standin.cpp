/*
 * Simulates an ad network by answering loads and shows with delayed events from a worker thread. A
 * full-screen ad goes through a slot per format and ad unit: Load marks it loading, the delayed
 * answer makes it ready or not, Show turns ready into showing, and closing the placeholder clears
 * that. Banners have no slot; CreateBanner loads at once and shares a BannerState with the
 * on-screen strip. One mutex guards the maps, the handlers and the random generator. It is not
 * recursive, so handlers are copied under it and called after it is released, which lets them call
 * back into this class.
 */
#include "platform/services/second_network_standin.h"

#include "platform/app.h"

#include "platform/log.h"

namespace platform::services {
namespace {

// Gives the part of the settings key that names the format; FormatText gives the different
// spelling reported in AdInfo.
const char* SettingName(SecondNetworkStandIn::Format f) {
  switch (f) {
    case SecondNetworkStandIn::Format::Banner: return "banner";
    case SecondNetworkStandIn::Format::Interstitial: return "interstitial";
    case SecondNetworkStandIn::Format::Rewarded: return "rewarded";
    case SecondNetworkStandIn::Format::AppOpen: return "app_open";
  }
  return "";
}

const char* FormatText(SecondNetworkStandIn::Format f) {
  switch (f) {
    case SecondNetworkStandIn::Format::Banner: return "BANNER";
    case SecondNetworkStandIn::Format::Interstitial: return "INTER";
    case SecondNetworkStandIn::Format::Rewarded: return "REWARDED";
    case SecondNetworkStandIn::Format::AppOpen: return "APPOPEN";
  }
  return "";
}

}  // namespace

SecondNetworkStandIn::SecondNetworkStandIn(const ServiceSettings& settings)
    : rng_(static_cast<uint64_t>(settings.GetNumber("services.seed"))) {
  // Each format has its own group of keys, made from the prefix and the format's name, such as the
  // one ending in "rewarded.fill".
  for (Format f : {Format::Banner, Format::Interstitial, Format::Rewarded, Format::AppOpen}) {
    const std::string prefix = std::string("applovin.") + SettingName(f);
    LoadBehaviour b;
    b.latency = settings.GetNumber(prefix + ".latency");
    b.fill = settings.GetNumber(prefix + ".fill");
    // An error name that is not recognised falls back to NoFill.
    b.errorCode = static_cast<int>(ads::ErrorCodeFromName(settings.Get(prefix + ".error")).value_or(ads::ErrorCode::NoFill));
    b.revenue = settings.GetNumber(prefix + ".revenue");
    behaviour_[f] = b;
    knownUnits_[f] = settings.Get(prefix + ".unit.android");
  }
  initLatency_ = settings.GetNumber("applovin.init_latency");
  adSeconds_ = settings.GetNumber("applovin.ad_seconds");
}

SecondNetworkStandIn::~SecondNetworkStandIn() {
  std::lock_guard lock(mutex_);
  // The strip was given these states as shared pointers and may still hold them, so they are
  // marked destroyed and not merely dropped.
  for (auto& [id, state] : banners_) state->destroyed = true;
}

void SecondNetworkStandIn::SetInitializedHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  initialized_ = std::move(handler);
}

void SecondNetworkStandIn::Initialize() {
  worker_.Post(initLatency_, [this] {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      // The handler is looked up when the delay ends, so one installed after Initialize but before
      // that moment is still called.
      handler = initialized_;
    }
    if (handler) handler();
  });
}

void SecondNetworkStandIn::SetBannerEvents(BannerEvents events) {
  std::lock_guard lock(mutex_);
  bannerEvents_ = std::move(events);
}
void SecondNetworkStandIn::SetInterstitialEvents(FullScreenEvents events) {
  std::lock_guard lock(mutex_);
  events_[Format::Interstitial] = std::move(events);
}
void SecondNetworkStandIn::SetRewardedEvents(FullScreenEvents events) {
  std::lock_guard lock(mutex_);
  events_[Format::Rewarded] = std::move(events);
}
void SecondNetworkStandIn::SetAppOpenEvents(FullScreenEvents events) {
  std::lock_guard lock(mutex_);
  events_[Format::AppOpen] = std::move(events);
}

// Returns a copy, empty if none was set, so each member must be tested before it is called. It
// takes the mutex itself and must not be called with it held.
ads::SecondAdNetwork::FullScreenEvents SecondNetworkStandIn::EventsOf(Format format) const {
  std::lock_guard lock(mutex_);
  auto it = events_.find(format);
  return it == events_.end() ? FullScreenEvents{} : it->second;
}

// Needs no lock, because the known ids are written only in the constructor. An empty id is never
// known, even if the setting is empty too.
bool SecondNetworkStandIn::KnownUnit(Format format, const std::string& adUnitId) const {
  auto it = knownUnits_.find(format);
  return !adUnitId.empty() && it != knownUnits_.end() && it->second == adUnitId;
}

// Reads behaviour_ without locking, so callers hold mutex_. The revenue is the one set at the time
// of the call, not the one in force when the ad was loaded.
ads::AdInfo SecondNetworkStandIn::Info(Format format, const std::string& adUnitId) const {
  ads::AdInfo info;
  info.adUnitIdentifier = adUnitId;
  info.adFormat = FormatText(format);
  info.networkName = "LoopCrew Stand-in";
  info.placement = "";
  auto it = behaviour_.find(format);
  info.revenue = it == behaviour_.end() ? 0 : it->second.revenue;
  return info;
}

void SecondNetworkStandIn::SetBehaviour(Format format, LoadBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_[format] = behaviour;
}

std::vector<std::string> SecondNetworkStandIn::LoadRequests(Format format) const {
  std::lock_guard lock(mutex_);
  auto it = loadRequests_.find(format);
  return it == loadRequests_.end() ? std::vector<std::string>{} : it->second;
}

void SecondNetworkStandIn::Load(Format format, const std::string& adUnitId) {
  LoadBehaviour b;
  bool filled = false;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the early return below, so loads that change nothing are listed too.
    loadRequests_[format].push_back(adUnitId);
    Slot& slot = slots_[{format, adUnitId}];
    // A load while one is under way or an ad is waiting to be shown changes nothing.
    if (slot.loading || slot.ready) return;
    // An ad being shown does not block a load, so the next one can be fetched meanwhile; IsReady
    // stays false until the current ad closes.
    slot.loading = true;
    b = behaviour_[format];
    // Drawn at the request, not at the answer, so with a fixed seed the results follow the order
    // of the requests. With a fill of 0.8, a draw of 0.35 fills and 0.9 does not; a fill of 0
    // never fills.
    filled = std::uniform_real_distribution<double>(0, 1)(rng_) < b.fill;
  }
  const bool known = KnownUnit(format, adUnitId);
  // The behaviour is captured by value, so SetBehaviour does not alter the delay, fill or error of
  // a load under way. An unknown unit waits out the same delay before it fails.
  worker_.Post(b.latency, [this, format, adUnitId, b, filled, known] {
    ads::AdInfo info;
    {
      std::lock_guard lock(mutex_);
      Slot& slot = slots_[{format, adUnitId}];
      // The slot is updated before the event goes out, so a handler can call Show or Load straight
      // away.
      slot.loading = false;
      slot.ready = known && filled;
      info = Info(format, adUnitId);
    }
    auto events = EventsOf(format);
    if (known && filled) {
      if (events.onLoaded) events.onLoaded(adUnitId, info);
      return;
    }
    ads::ErrorInfo error{known ? static_cast<ads::ErrorCode>(b.errorCode) : ads::ErrorCode::InvalidAdUnitId,
                         known ? "no ad to show" : "unknown ad unit id '" + adUnitId + "'"};
    if (events.onLoadFailed) events.onLoadFailed(adUnitId, error);
  });
}

bool SecondNetworkStandIn::IsReady(Format format, const std::string& adUnitId) const {
  std::lock_guard lock(mutex_);
  auto it = slots_.find({format, adUnitId});
  return it != slots_.end() && it->second.ready && !it->second.showing;
}

void SecondNetworkStandIn::Show(Format format, const std::string& adUnitId) {
  ads::AdInfo info;
  bool ready = false;
  {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[{format, adUnitId}];
    // Checked and changed under one lock, so two Show calls cannot use the same ad; the second
    // gets FullscreenAdNotReady.
    ready = slot.ready && !slot.showing;
    if (ready) {
      slot.ready = false;
      slot.showing = true;
    }
    info = Info(format, adUnitId);
  }
  // Failures are posted to the worker as well, so a handler is not entered from inside the
  // caller's Show.
  auto displayFailed = [this, format, adUnitId, info](ads::ErrorCode code, std::string message) {
    worker_.Post(0, [this, format, adUnitId, info, code, message] {
      auto events = EventsOf(format);
      if (events.onDisplayFailed) events.onDisplayFailed(adUnitId, ads::ErrorInfo{code, message}, info);
    });
  };
  if (!ready) {
    displayFailed(ads::ErrorCode::FullscreenAdNotReady, "no ad is ready for '" + adUnitId + "'");
    return;
  }
  const char* kind = format == Format::Rewarded ? "rewarded video" : format == Format::AppOpen ? "app-open ad" : "interstitial";
  // The callback runs when the placeholder closes and is told whether the ad was watched to its
  // end. A false id means that nothing was put on screen.
  const ObjectId shown = ShowFullScreenPlaceholder("Second network", kind, adUnitId, adSeconds_,
                                                   [this, format, adUnitId, info](bool watchedToEnd) {
    {
      std::lock_guard lock(mutex_);
      slots_[{format, adUnitId}].showing = false;
    }
    // On a phone the ad held the foreground; the game comes back to it.
    Application::RaisePause(false);
    worker_.Post(0, [this, format, adUnitId, info, watchedToEnd] {
      auto events = EventsOf(format);
      // The reward comes before the hidden event and only for a rewarded ad watched to its end, so
      // by onHidden the game knows whether it was earned.
      if (watchedToEnd && format == Format::Rewarded && events.onRewardReceived) events.onRewardReceived(adUnitId, info);
      if (events.onHidden) events.onHidden(adUnitId, info);
    });
  });
  if (!shown) {
    std::lock_guard lock(mutex_);
    // Clears showing so that a later ad of this unit can be shown. The ready flag stays cleared,
    // so another Load is needed first.
    slots_[{format, adUnitId}].showing = false;
    displayFailed(ads::ErrorCode::Unspecified, "there is no screen to show the ad on");
    return;
  }
  // The pause is raised only once the placeholder is up, so a failed show does not pause the game.
  // The closing callback raises the matching resume.
  Application::RaisePause(true);
  worker_.Post(0, [this, format, adUnitId, info] {
    auto events = EventsOf(format);
    if (events.onDisplayed) events.onDisplayed(adUnitId, info);
    if (events.onRevenuePaid) events.onRevenuePaid(adUnitId, info);
  });
}

// The position is ignored. Creating a banner for an id that has one marks the old state destroyed
// and puts a new one in its place, which starts hidden from ShowBanner's view until it is asked to
// show.
void SecondNetworkStandIn::CreateBanner(const std::string& adUnitId, ads::BannerPosition) {
  auto state = std::make_shared<BannerState>();
  state->label = adUnitId;
  LoadBehaviour b;
  bool filled = false;
  {
    std::lock_guard lock(mutex_);
    if (auto old = banners_.find(adUnitId); old != banners_.end()) old->second->destroyed = true;
    banners_[adUnitId] = state;
    b = behaviour_[Format::Banner];
    filled = std::uniform_real_distribution<double>(0, 1)(rng_) < b.fill;
    loadRequests_[Format::Banner].push_back(adUnitId);
  }
  const bool known = KnownUnit(Format::Banner, adUnitId);
  // Set before the strip is created, so the strip receives a state that can already report clicks.
  // The click is passed to the worker like the other events.
  state->onClicked = [this, adUnitId] {
    worker_.Post(0, [this, adUnitId] {
      BannerEvents events;
      ads::AdInfo info;
      {
        std::lock_guard lock(mutex_);
        events = bannerEvents_;
        info = Info(Format::Banner, adUnitId);
      }
      if (events.onClicked) events.onClicked(adUnitId, info);
    });
  };
  CreateBannerStrip(state);
  // The lambda shares ownership of the state, so the state survives until the load is answered
  // even if another banner has replaced it.
  worker_.Post(b.latency, [this, state, adUnitId, b, filled, known] {
    BannerEvents events;
    ads::AdInfo info;
    {
      std::lock_guard lock(mutex_);
      events = bannerEvents_;
      info = Info(Format::Banner, adUnitId);
    }
    if (known && filled) {
      state->loaded = true;
      if (events.onLoaded) events.onLoaded(adUnitId, info);
      // Pays for a banner that was asked to show while still loading; ShowBanner skipped the
      // payment then because nothing was loaded.
      if (state->visible && events.onRevenuePaid) events.onRevenuePaid(adUnitId, info);
      return;
    }
    ads::ErrorInfo error{known ? static_cast<ads::ErrorCode>(b.errorCode) : ads::ErrorCode::InvalidAdUnitId,
                         known ? "no ad to show" : "unknown ad unit id '" + adUnitId + "'"};
    if (events.onLoadFailed) events.onLoadFailed(adUnitId, error);
  });
}

void SecondNetworkStandIn::SetBannerBackgroundColor(const std::string&, Color) {}

void SecondNetworkStandIn::ShowBanner(const std::string& adUnitId) {
  std::shared_ptr<BannerState> state;
  {
    std::lock_guard lock(mutex_);
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) return;  // not created yet: nothing to show, as on the device
    state = it->second;
  }
  // The exchange returns the previous value, so repeated calls on a visible banner pay once.
  // Hiding it and showing it again counts as a new impression.
  const bool wasVisible = state->visible.exchange(true);
  if (wasVisible || !state->loaded) return;
  worker_.Post(0, [this, adUnitId] {
    BannerEvents events;
    ads::AdInfo info;
    {
      std::lock_guard lock(mutex_);
      events = bannerEvents_;
      info = Info(Format::Banner, adUnitId);
    }
    if (events.onRevenuePaid) events.onRevenuePaid(adUnitId, info);
  });
}

void SecondNetworkStandIn::HideBanner(const std::string& adUnitId) {
  std::lock_guard lock(mutex_);
  // Only the flag changes. The banner stays loaded, so a later ShowBanner needs no new load.
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second->visible = false;
}

bool SecondNetworkStandIn::IsBannerVisible(const std::string& adUnitId) const {
  std::lock_guard lock(mutex_);
  auto it = banners_.find(adUnitId);
  return it != banners_.end() && it->second->visible && it->second->loaded;
}

// A width of 728 dp or more gives a height of 90, and a narrower one, such as 360, gives 50.
float SecondNetworkStandIn::GetAdaptiveBannerHeight(float widthDp) const { return widthDp >= 728 ? 90.0f : 50.0f; }

}  // namespace platform::services
