#pragma once
// The privacy-consent flow: bring the consent information up to date and load the form, then
// show the held form when consent is required. SDK completions are posted to the main thread.
#include <memory>
#include <optional>

#include "platform/consent_sdk.h"

namespace VantorFramework {
class GameMgr;
}

/// Consent form flow.
class GDPRMgr {
 public:
  /// Keeps the back reference; nothing is requested.
  explicit GDPRMgr(VantorFramework::GameMgr* _gamemgr);

  VantorFramework::GameMgr* gameMgr;
  /// The loaded form; empty until a load succeeds.
  std::shared_ptr<platform::consent::ConsentForm> consentFormCache;

  /// Asks the SDK to update the consent information (under age false, debug geography EEA,
  /// the configured test device).
  void RequestConsendForm();
  /// Logs an update error; else loads the form.
  void OnConsentInfoUpdated(std::optional<platform::consent::FormError> consentError);
  void LoadConsentForm();
  /// Holds the form when it loaded.
  void OnLoadConsentForm(std::shared_ptr<platform::consent::ConsentForm> consentForm,
                         std::optional<platform::consent::FormError> error);
  /// Shows the held form when consent is required.
  void ShowConsendForm();
  /// The form was dismissed: the return to the game is caused by it.
  void OnShowForm(std::optional<platform::consent::FormError> formError);

 private:
  // Completions that arrive after this manager is gone do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
