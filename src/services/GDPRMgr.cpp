/*
 * Handles privacy consent in two separate phases. RequestConsendForm updates the consent
 * information and, on success, goes on to load a form into consentFormCache; ShowConsendForm later
 * shows that form. The caller must start the second phase after loading has finished, because
 * without a held form it returns and does nothing. SDK callbacks pass through OnMain before they
 * touch the manager.
 */
#include "services/GDPRMgr.h"

#include "core/GeneralVariables.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/service_settings.h"

using platform::consent::ConsentSdk;
using platform::consent::FormError;

namespace {
// Runs `work` on the main thread while the manager behind `alive` lives; callable from any thread.
void OnMain(std::weak_ptr<bool> alive, std::function<void()> work) {
  platform::PostToMainThread([alive = std::move(alive), work = std::move(work)] {
    // The check runs inside the posted work because the manager may be destroyed while it waits in
    // the queue. The lock keeps only the flag alive, so the manager has to be destroyed on the
    // main thread.
    if (alive.lock()) work();
  });
}
}  // namespace

GDPRMgr::GDPRMgr(VantorFramework::GameMgr* _gamemgr) : gameMgr(_gamemgr) {}

void GDPRMgr::RequestConsendForm() {
  platform::consent::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.debugGeography = platform::consent::DebugGeography::EEA;
  parameters.testDeviceHashedIds = {platform::ServiceSettings::Current().Get("consent.test_device_id")};
  ConsentSdk::Default().Update(parameters, [this, alive = std::weak_ptr<bool>(alive_)](std::optional<FormError> error) {
    OnMain(alive, [this, error] { OnConsentInfoUpdated(error); });
  });
}

void GDPRMgr::OnConsentInfoUpdated(std::optional<FormError> consentError) {
  if (consentError) {
    platform::Log::Error("GDPRMgr: consent information update failed: " + consentError->message);
    // The chain stops here: no form is loaded, and one held from before stays.
    return;
  }
  LoadConsentForm();
}

void GDPRMgr::LoadConsentForm() {
  ConsentSdk::Default().LoadForm([this, alive = std::weak_ptr<bool>(alive_)](std::shared_ptr<platform::consent::ConsentForm> form,
                                                                             std::optional<FormError> error) {
    OnMain(alive, [this, form, error] { OnLoadConsentForm(form, error); });
  });
}

void GDPRMgr::OnLoadConsentForm(std::shared_ptr<platform::consent::ConsentForm> consentForm, std::optional<FormError> error) {
  if (!error) consentFormCache = std::move(consentForm);
}

void GDPRMgr::ShowConsendForm() {
  if (!consentFormCache) return;
  // The status is read at show time, since it may have changed after the form was loaded.
  if (ConsentSdk::Default().status() != platform::consent::ConsentStatus::Required) return;
  consentFormCache->Show([this, alive = std::weak_ptr<bool>(alive_)](std::optional<FormError> error) {
    OnMain(alive, [this, error] { OnShowForm(error); });
  });
}

void GDPRMgr::OnShowForm(std::optional<FormError>) {
  VantorFramework::GeneralVariables::causeLeaveGame = CauseLeaveGame::ShowAds;
}
