#pragma once
// The attribution SDK: it receives ad revenue. Its app token comes from its own configuration.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

namespace platform::attribution {

/// One ad-revenue record.
struct AdRevenue {
  std::string source;  ///< which SDK reported it
  double amount = 0;   ///< in currency units
  std::string currency;
  std::optional<std::string> network;
  std::optional<std::string> adUnit;
  std::optional<std::string> placement;
};

/// The attribution SDK.
class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void TrackAdRevenue(const AdRevenue& revenue) = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static AttributionSdk& Default();
  /// Replaces it (tests); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<AttributionSdk> sdk);
};

}  // namespace platform::attribution
