#pragma once
// Ad-unit identifier tables and pacing constants. The identifiers are settings
// (platform/service_settings.h), read into the tables once before first use.
#include <map>
#include <string>
#include <tuple>

#include "ads/AdsEnums.h"

namespace VantorFramework {

/// Identifiers and pacing of advertising.
class AdsConfig {
 public:
  using Key = std::tuple<AdsNetwork, AdsType, AdditionAdsType>;

  /// Ad-unit identifiers, Android; the adapters read this table on every platform.
  static const std::map<Key, std::string>& AdsKeyAndroid();
  /// Ad-unit identifiers, iOS; nothing reads it.
  static const std::map<Key, std::string>& AdsKeyIOS();
  /// The first network's application identifiers.
  static const std::string& Admob_Android_AppID();
  static const std::string& Admob_IOS_AppID();
  /// Refills the tables from the running service settings (after they changed).
  static void Reload();

  /// Seconds.
  static constexpr float Interstitial_Delay = 60.0f;
  static constexpr float RewardVideo_Delay = 0.0f;
  static constexpr float OpenAd_Delay = 60.0f;
};

}  // namespace VantorFramework
