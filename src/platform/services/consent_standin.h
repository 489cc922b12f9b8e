#pragma once
// The desktop stand-in of the consent SDK: the status and whether updates and form loads
// succeed come from the service settings; the form is an overlay ("ConsentForm" with the
// buttons "bt_ConsentAgree" and "bt_ConsentDecline"); choosing either dismisses it and makes
// the status obtained. Completions are delivered from the stand-in's worker thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/consent_sdk.h"
#include "platform/service_settings.h"
#include "platform/services/service_worker.h"

namespace platform::services {

/// Consent on the desktop.
class ConsentStandIn final : public consent::ConsentSdk {
 public:
  explicit ConsentStandIn(const ServiceSettings& settings);
  ~ConsentStandIn() override;

  void Update(const consent::RequestParameters& parameters, std::function<void(std::optional<consent::FormError>)> done) override;
  void LoadForm(std::function<void(std::shared_ptr<consent::ConsentForm>, std::optional<consent::FormError>)> done) override;
  consent::ConsentStatus status() const override { return *sharedStatus_; }

  // For tests.
  void SetStatus(consent::ConsentStatus status) { *sharedStatus_ = status; }
  /// Parameters of every update, in order.
  std::vector<consent::RequestParameters> updates() const;
  /// Forms shown so far.
  int formsShown() const { return *formsShown_; }
  void WaitIdle() { worker_->WaitIdle(); }

 private:
  std::string updateError_, formError_;
  mutable std::mutex mutex_;
  std::vector<consent::RequestParameters> updates_;
  std::shared_ptr<std::atomic<int>> formsShown_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<consent::ConsentStatus>> sharedStatus_;
  std::shared_ptr<ServiceWorker> worker_ = std::make_shared<ServiceWorker>("consent");
};

}  // namespace platform::services
