#pragma once
// Reports to the analytics SDK, the engine's analytics service and the attribution SDK: the
// start-up event and one revenue report per paid ad impression.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdsEnums.h"
#include "platform/ads_sdk.h"
#include "platform/analytics_sdk.h"

/// Static reporting operations; the class has no state.
class AnalyticsLogMgr {
 public:
  AnalyticsLogMgr() = delete;

  /// A custom event without data to the engine's analytics service.
  static void EngineCustomEvent(const std::string& customEventName);
  /// A custom event with data to the engine's analytics service.
  static void EngineCustomEvent(const std::string& customEventName,
                                const std::map<std::string, platform::analytics::EngineValue>& eventData);
  /// An event without parameters to the analytics SDK.
  static void FireBaseLogEvent(const std::string& customEventName);
  /// An event with parameters, in their order.
  static void FireBaseLogEvent(const std::string& customEventName, const std::vector<platform::analytics::Parameter>& paras);
  /// An event with string parameters, in their order.
  static void FireBaseLogEvent(const std::string& customEventName,
                               const std::vector<std::pair<std::string, std::string>>& paras);
  /// "ad_impression" for a paid impression of the second network.
  static void FirebaseTrackRevenue(const platform::ads::AdInfo& adInfo);
  /// "ad_impression" for a paid impression of the first network; errors are dropped.
  static void FirebaseTrackRevenue(const platform::ads::AdValue& adValue, AdsType adstype, const std::string& _adUnitId);
  /// The attribution record of a paid impression of the second network.
  static void AdjustTrackRevenue(const platform::ads::AdInfo& adInfo);
  /// The attribution record of a paid impression of the first network.
  static void AdjustTrackRevenue(const platform::ads::AdValue& adValue);

  /// A first-network value in micros as currency units, divided in single precision.
  static double MicrosToAmount(int64_t valueMicros);
};
