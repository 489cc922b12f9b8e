#pragma once
// The consent SDK: bring the consent information up to date, load the consent form, show it.
// Operations are called on the main thread; completions may arrive on another thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::consent {

/// The consent status as the SDK reports it.
enum class ConsentStatus : int { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

/// Where the SDK pretends the device is, for testing.
enum class DebugGeography : int { Disabled = 0, EEA = 1, NotEEA = 2 };

/// What is handed to the SDK on an update.
struct RequestParameters {
  bool tagForUnderAgeOfConsent = false;
  DebugGeography debugGeography = DebugGeography::Disabled;
  /// Hashed identifiers of devices that get the debug settings.
  std::vector<std::string> testDeviceHashedIds;
};

/// A failure of an update, a load or a show.
struct FormError {
  int code = 0;
  std::string message;
};

/// A loaded consent form; it may be shown any number of times.
class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  /// Shows the form; `onDismissed` runs when the player closes it (with an error when it
  /// could not be shown).
  virtual void Show(std::function<void(std::optional<FormError>)> onDismissed) = 0;
};

/// The consent SDK.
class ConsentSdk {
 public:
  virtual ~ConsentSdk() = default;
  virtual void Update(const RequestParameters& parameters, std::function<void(std::optional<FormError>)> done) = 0;
  virtual void LoadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) = 0;
  virtual ConsentStatus status() const = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static ConsentSdk& Default();
  /// Replaces it (tests); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<ConsentSdk> sdk);
};

}  // namespace platform::consent
