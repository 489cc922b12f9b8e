/*
 * Plays out ad loads and shows without a network. A load decides its outcome on the calling
 * thread, from the settings and a seeded generator, and posts a worker job that reports it after
 * the latency. Banner views and full-screen ads hold the same Shared as the network object, so
 * behaviour, counters, generator and worker are common to them, and its mutex guards what loads
 * change. Events are copied under the ad's own mutex and called outside it, so a handler may call
 * back into the ad. They are read at delivery, so handlers set after a load but before its answer
 * still get it.
 */
#include "platform/services/first_network_standin.h"

#include <atomic>

#include "platform/app.h"

namespace platform::services {
namespace {

using Format = FirstNetworkStandIn::Format;

// The middle part of the settings keys: "app_open" makes "admob.app_open.fill". Changing a name
// makes the constructor read other keys.
const char* SettingName(Format f) {
  switch (f) {
    case Format::Banner: return "banner";
    case Format::Collapsible: return "collapsible";
    case Format::Interstitial: return "interstitial";
    case Format::Rewarded: return "rewarded";
    case Format::AppOpen: return "app_open";
  }
  return "";
}

// Must be owned by a shared_ptr, since Load and Fire call shared_from_this. Its BannerState is
// also handed to the overlay's strip, so the two communicate through that object's flags and
// callbacks.
class StandInBanner final : public ads::BannerView, public std::enable_shared_from_this<StandInBanner> {
 public:
  StandInBanner(std::shared_ptr<FirstNetworkStandIn::Shared> shared, std::string unit)
      : shared_(std::move(shared)), unit_(std::move(unit)), state_(std::make_shared<BannerState>()) {
    state_->label = unit_;
    state_->visible = true;  // a banner view appears on load unless hidden
  }
  // The state can outlive the view, so the flag tells its other holders that the view is gone.
  ~StandInBanner() override { state_->destroyed = true; }

  void SetEvents(Events events) override {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
  }
  void Load(const ads::AdRequest& request) override {
    // After Destroy a load is dropped silently: no request is recorded and no event follows.
    if (state_->destroyed) return;
    const bool collapsible = request.extras.count("collapsible") > 0;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->bannerRequests.push_back(request);
    }
    // One strip serves every load of this view; whether it is collapsible is settled by the first
    // load.
    if (!stripMade_) {
      state_->collapsible = collapsible;
      CreateBannerStrip(state_);
      stripMade_ = true;
    }
    state_->loaded = false;
    double latency = 0;
    // Draw locks the shared mutex itself, and that mutex is not recursive, so this call must stay
    // outside the locked blocks around it.
    const auto error = shared_->Draw(collapsible ? Format::Collapsible : Format::Banner, unit_, latency);
    int64_t micros = 0;
    {
      std::lock_guard lock(shared_->mutex);
      micros = shared_->behaviour[collapsible ? Format::Collapsible : Format::Banner].revenueMicros;
    }
    // The job holds the view alive until the answer is due. Destroy may come during the wait, so
    // the flag is tested again: with a latency of 2 and Destroy after 1, neither onLoaded nor
    // onLoadFailed is called.
    shared_->worker->Post(latency, [self = shared_from_this(), error, collapsible, micros] {
      if (self->state_->destroyed) return;
      auto events = self->EventsCopy();
      if (error) {
        if (events.onLoadFailed) events.onLoadFailed(*error);
        return;
      }
      self->state_->expanded = collapsible;
      self->state_->loaded = true;
      if (events.onLoaded) events.onLoaded();
      // Payment depends on visibility at this moment. A view hidden before its load answers gets
      // onLoaded without onPaid, and a later Show does not make up for it.
      if (self->state_->visible && events.onPaid) events.onPaid(ads::AdValue{micros, "USD", 1});
    });
    // The view owns the state that stores this callback, so a strong pointer here would form a
    // cycle and the view would never be destroyed.
    state_->onClicked = [self = weak_from_this()] {
      if (auto s = self.lock()) s->Fire([](const Events& e) { if (e.onClicked) e.onClicked(); });
    };
    state_->onCollapsed = [self = weak_from_this()] {
      if (auto s = self.lock()) s->Fire([](const Events& e) { if (e.onFullScreenClosed) e.onFullScreenClosed(); });
    };
  }
  void Show() override { state_->visible = true; }
  void Hide() override { state_->visible = false; }
  void Destroy() override { state_->destroyed = true; }

 private:
  Events EventsCopy() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Moves an event onto the worker thread. The handlers are looked up when the job runs, not when
  // it is posted.
  void Fire(std::function<void(const Events&)> f) {
    shared_->worker->Post(0, [self = shared_from_this(), f] { f(self->EventsCopy()); });
  }

  std::shared_ptr<FirstNetworkStandIn::Shared> shared_;
  std::string unit_;
  std::shared_ptr<BannerState> state_;
  bool stripMade_ = false;
  std::mutex mutex_;
  Events events_;
};

// A loaded ad good for one showing; it too must be owned by a shared_ptr, for the jobs and the
// close callback that keep it alive.
class StandInFullScreen final : public ads::FullScreenAd, public std::enable_shared_from_this<StandInFullScreen> {
 public:
  StandInFullScreen(std::shared_ptr<FirstNetworkStandIn::Shared> shared, Format format, std::string unit, int64_t micros)
      : shared_(std::move(shared)), format_(format), unit_(std::move(unit)), micros_(micros) {}

  void SetEvents(Events events) override {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
  }
  bool CanShowAd() const override { return !shown_ && !destroyed_; }
  std::string ResponseInfo() const override { return "stand-in answer for " + unit_; }
  void Show(std::function<void()> onReward) override {
    // A refused show reports failure through the worker like other events, and onReward is
    // dropped.
    if (!CanShowAd()) {
      Fire([](const Events& e) {
        if (e.onFullScreenFailed) e.onFullScreenFailed(ads::AdError{4, "The ad was already shown or destroyed."});
      });
      return;
    }
    // Set before the placeholder is tried, so the ad is spent even when there turns out to be no
    // screen.
    shown_ = true;
    const char* kind = format_ == Format::Rewarded ? "rewarded video" : format_ == Format::AppOpen ? "app-open ad" : "interstitial";
    double seconds = 5;
    {
      std::lock_guard lock(shared_->mutex);
      seconds = shared_->adSeconds;
    }
    // The callback holds the ad, so the caller may release its own pointer while the placeholder
    // is up.
    const auto shownId = ShowFullScreenPlaceholder("First network", kind, unit_, seconds,
                                                   [self = shared_from_this(), onReward](bool watchedToEnd) {
      // On a phone the ad held the foreground; the game comes back to it.
      Application::RaisePause(false);
      // Reward and closing share one job, which fixes their order: a handler for closing can rely
      // on the reward having been given. Only a rewarded ad watched to its end gives one.
      self->shared_->worker->Post(0, [self, onReward, watchedToEnd] {
        if (watchedToEnd && self->format_ == Format::Rewarded && onReward) onReward();
        auto events = self->EventsCopy();
        if (events.onFullScreenClosed) events.onFullScreenClosed();
      });
    });
    if (!shownId) {
      Fire([](const Events& e) {
        if (e.onFullScreenFailed) e.onFullScreenFailed(ads::AdError{0, "There is no screen to show the ad on."});
      });
      return;
    }
    // Raised only once the placeholder is up, so a failed show never leaves the game paused; the
    // close callback raises the matching false.
    Application::RaisePause(true);
    Fire([micros = micros_](const Events& e) {
      if (e.onFullScreenOpened) e.onFullScreenOpened();
      if (e.onImpression) e.onImpression();
      if (e.onPaid) e.onPaid(ads::AdValue{micros, "USD", 1});
    });
  }
  // Only bars a later Show; a placeholder already up is not touched.
  void Destroy() override { destroyed_ = true; }

 private:
  Events EventsCopy() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Fire(std::function<void(const Events&)> f) {
    shared_->worker->Post(0, [self = shared_from_this(), f] { f(self->EventsCopy()); });
  }

  std::shared_ptr<FirstNetworkStandIn::Shared> shared_;
  Format format_;
  std::string unit_;
  int64_t micros_;
  std::atomic<bool> shown_{false}, destroyed_{false};
  std::mutex mutex_;
  Events events_;
};

}  // namespace

// Counts the load and decides its result, failed loads included. The draw lies in [0, 1), so a
// fill of 1 always fills and 0 never does; with 0.3, a draw of 0.25 fills and 0.7 gives the set
// error code.
std::optional<ads::AdError> FirstNetworkStandIn::Shared::Draw(Format format, const std::string& adUnitId, double& latency) {
  std::lock_guard lock(mutex);
  const LoadBehaviour& b = behaviour[format];
  latency = b.latency;
  ++loads[format];
  // Drawn before the id is checked, so a load with a wrong id uses up one number as well and the
  // sequence depends only on how many loads came before.
  const bool filled = std::uniform_real_distribution<double>(0, 1)(rng) < b.fill;
  // The empty test is needed on its own: an unset unit is stored as an empty string and would
  // otherwise match an empty id.
  if (adUnitId.empty() || units[format] != adUnitId) return ads::AdError{1, "Invalid ad unit id '" + adUnitId + "'."};
  if (!filled) return ads::AdError{b.errorCode, "No fill."};
  return std::nullopt;
}

FirstNetworkStandIn::FirstNetworkStandIn(const ServiceSettings& settings)
    : worker_(std::make_shared<ServiceWorker>("first ad network")), shared_(std::make_shared<Shared>()) {
  shared_->worker = worker_;
  // With the same seed, the same order of loads gives the same outcomes.
  shared_->rng.seed(static_cast<uint64_t>(settings.GetNumber("services.seed")) + 1);
  shared_->adSeconds = settings.GetNumber("admob.ad_seconds");
  for (Format f : {Format::Banner, Format::Collapsible, Format::Interstitial, Format::Rewarded, Format::AppOpen}) {
    const std::string prefix = std::string("admob.") + SettingName(f);
    LoadBehaviour b;
    b.latency = settings.GetNumber(prefix + ".latency");
    b.fill = settings.GetNumber(prefix + ".fill");
    b.errorCode = static_cast<int>(settings.GetNumber(prefix + ".error_code"));
    b.revenueMicros = static_cast<int64_t>(settings.GetNumber(prefix + ".revenue_micros"));
    shared_->behaviour[f] = b;
    // Loads must pass the Android unit ids, as Draw compares against these.
    shared_->units[f] = settings.Get(prefix + ".unit.android");
  }
  initLatency_ = settings.GetNumber("admob.init_latency");
}

// Views and ads may still hold the worker through Shared, so releasing the pointer here would not
// be enough to end it.
FirstNetworkStandIn::~FirstNetworkStandIn() { worker_->Stop(); }

void FirstNetworkStandIn::Initialize(std::function<void()> onComplete) {
  worker_->Post(initLatency_, [onComplete] {
    if (onComplete) onComplete();
  });
}

std::shared_ptr<ads::BannerView> FirstNetworkStandIn::CreateBannerView(const std::string& adUnitId, ads::BannerPosition) {
  return std::make_shared<StandInBanner>(shared_, adUnitId);
}

// Outcome and revenue are fixed now, so a later SetBehaviour does not alter a load under way. The
// callback gets either an ad or an error, never both; without a callback the load is still
// counted.
void FirstNetworkStandIn::LoadFullScreen(Format format, const std::string& adUnitId, ads::FullScreenLoadCallback done) {
  double latency = 0;
  const auto error = shared_->Draw(format, adUnitId, latency);
  int64_t micros = 0;
  {
    std::lock_guard lock(shared_->mutex);
    micros = shared_->behaviour[format].revenueMicros;
  }
  worker_->Post(latency, [shared = shared_, format, adUnitId, error, micros, done] {
    if (!done) return;
    if (error)
      done(nullptr, error);
    else
      done(std::make_shared<StandInFullScreen>(shared, format, adUnitId, micros), std::nullopt);
  });
}

void FirstNetworkStandIn::LoadInterstitial(const std::string& adUnitId, const ads::AdRequest&, ads::FullScreenLoadCallback done) {
  LoadFullScreen(Format::Interstitial, adUnitId, std::move(done));
}
void FirstNetworkStandIn::LoadRewarded(const std::string& adUnitId, const ads::AdRequest&, ads::FullScreenLoadCallback done) {
  LoadFullScreen(Format::Rewarded, adUnitId, std::move(done));
}
void FirstNetworkStandIn::LoadAppOpen(const std::string& adUnitId, const ads::AdRequest&, ads::FullScreenLoadCallback done) {
  LoadFullScreen(Format::AppOpen, adUnitId, std::move(done));
}

void FirstNetworkStandIn::SetBehaviour(Format format, LoadBehaviour behaviour) {
  std::lock_guard lock(shared_->mutex);
  shared_->behaviour[format] = behaviour;
}

std::vector<ads::AdRequest> FirstNetworkStandIn::BannerRequests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->bannerRequests;
}

// Banner loads are counted too, collapsible ones under their own format. A format never loaded
// gives 0.
int FirstNetworkStandIn::LoadCount(Format format) const {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->loads.find(format);
  return it == shared_->loads.end() ? 0 : it->second;
}

}  // namespace platform::services
