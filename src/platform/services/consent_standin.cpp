#include "platform/services/consent_standin.h"

#include "platform/ui.h"

namespace platform::services {
namespace {

// Matching is exact; a misspelt or differently cased value becomes Unknown.
consent::ConsentStatus StatusFrom(const std::string& s) {
  if (s == "required") return consent::ConsentStatus::Required;
  if (s == "obtained") return consent::ConsentStatus::Obtained;
  if (s == "not_required") return consent::ConsentStatus::NotRequired;
  return consent::ConsentStatus::Unknown;
}

Transform& Rect(World& world, const std::string& name, Transform* parent, Vec2 aMin, Vec2 aMax, Vec2 size = {0, 0}) {
  auto& go = world.CreateObject(name, parent);
  go.transform().isRect = true;
  go.transform().rect.anchorMin = aMin;
  go.transform().rect.anchorMax = aMax;
  go.transform().rect.sizeDelta = size;
  return go.transform();
}

class StandInForm final : public consent::ConsentForm {
 public:
  StandInForm(std::shared_ptr<ServiceWorker> worker, std::shared_ptr<std::atomic<consent::ConsentStatus>> status,
              std::shared_ptr<std::atomic<int>> shown)
      : worker_(std::move(worker)), status_(std::move(status)), shown_(std::move(shown)) {}

  void Show(std::function<void(std::optional<consent::FormError>)> onDismissed) override {
    World* world = World::CurrentOrNull();
    if (!world) {
      // With no world the failure is still reported through the worker, and neither the status nor
      // the shown count changes.
      worker_->Post(0, [onDismissed] {
        if (onDismissed) onDismissed(consent::FormError{1, "there is no screen to show the form on"});
      });
      return;
    }
    ++*shown_;
    auto& root = world->CreateObject("ConsentForm");
    root.transform().isRect = true;
    root.SetDontDestroyOnLoad(true);
    // Above the full-screen ad placeholder's 30000, so an ad cannot cover the form.
    root.AddComponent<Canvas>().sortingOrder = 31000;
    Rect(*world, "bg", &root.transform(), {0, 0}, {1, 1}).gameObject().AddComponent<Image>().color = Color{0, 0, 0, 0.85f};
    auto& text = Rect(*world, "text", &root.transform(), {0.1f, 0.5f}, {0.9f, 0.8f}).gameObject().AddComponent<Text>();
    text.text = "LoopCrew and its partners would like to use your data to show you personalised ads.";
    text.fontSize = 50;
    // Everything is captured by value because a button is pressed after Show has returned, when
    // the form object itself may be gone.
    auto dismiss = [worker = worker_, status = status_, onDismissed, world, id = root.id()] {
      if (auto* go = world->Get(id)) world->Destroy(*go);
      *status = consent::ConsentStatus::Obtained;
      worker->Post(0, [onDismissed] {
        if (onDismissed) onDismissed(std::nullopt);
      });
    };
    const char* names[] = {"bt_ConsentAgree", "bt_ConsentDecline"};
    const char* labels[] = {"Agree", "Decline"};
    for (int i = 0; i < 2; ++i) {
      // The first button spans 0.15 to 0.45 of the width, the second 0.55 to 0.85, leaving a gap
      // of a tenth.
      auto& b = Rect(*world, names[i], &root.transform(), {0.15f + 0.4f * i, 0.3f}, {0.45f + 0.4f * i, 0.38f});
      b.gameObject().AddComponent<Image>().color = Color{0.2f, 0.4f, 0.8f, 1};
      b.gameObject().AddComponent<Button>().onClick.AddListener(dismiss);
      auto& l = Rect(*world, "label", &b, {0, 0}, {1, 1}).gameObject().AddComponent<Text>();
      l.text = labels[i];
    }
  }

 private:
  std::shared_ptr<ServiceWorker> worker_;
  std::shared_ptr<std::atomic<consent::ConsentStatus>> status_;
  std::shared_ptr<std::atomic<int>> shown_;
};

}  // namespace

// The settings are read once here, so later changes do not reach this object. An empty error text
// means the request succeeds.
ConsentStandIn::ConsentStandIn(const ServiceSettings& settings)
    : updateError_(settings.Get("consent.update_error")), formError_(settings.Get("consent.form_error")) {
  sharedStatus_ = std::make_shared<std::atomic<consent::ConsentStatus>>(StatusFrom(settings.Get("consent.status")));
}

ConsentStandIn::~ConsentStandIn() { worker_->Stop(); }

void ConsentStandIn::Update(const consent::RequestParameters& parameters,
                            std::function<void(std::optional<consent::FormError>)> done) {
  {
    // The lock covers only the list and is released before posting. The request is recorded even
    // when it will be answered with an error.
    std::lock_guard lock(mutex_);
    updates_.push_back(parameters);
  }
  std::optional<consent::FormError> error;
  if (!updateError_.empty()) error = consent::FormError{2, updateError_};
  worker_->Post(0, [done, error] {
    if (done) done(error);
  });
}

void ConsentStandIn::LoadForm(std::function<void(std::shared_ptr<consent::ConsentForm>, std::optional<consent::FormError>)> done) {
  std::shared_ptr<consent::ConsentForm> form;
  std::optional<consent::FormError> error;
  // Exactly one of form and error is set. Each successful load makes a new form, which is counted
  // only once it is shown.
  if (formError_.empty())
    form = std::make_shared<StandInForm>(worker_, sharedStatus_, formsShown_);
  else
    error = consent::FormError{3, formError_};
  worker_->Post(0, [done, form, error] {
    if (done) done(form, error);
  });
}

std::vector<consent::RequestParameters> ConsentStandIn::updates() const {
  // The copy is made under the lock, so the caller can walk it while further updates arrive.
  std::lock_guard lock(mutex_);
  return updates_;
}

}  // namespace platform::services
