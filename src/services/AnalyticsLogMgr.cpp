/*
 * Passes events and paid ad impressions on to the engine's analytics, the analytics SDK and the
 * attribution SDK. FirebaseTrackRevenue builds an "ad_impression" event and sends it through
 * FireBaseLogEvent, while AdjustTrackRevenue fills an attribution record. Each has one overload
 * for AdInfo, whose revenue is passed on unchanged as USD, and one for AdValue, whose micros go
 * through MicrosToAmount and which brings its own currency. Neither report triggers the other, so
 * an impression meant for both services needs both calls.
 */
#include "services/AnalyticsLogMgr.h"

#include <exception>

#include "platform/attribution_sdk.h"
#include "platform/log.h"

using platform::analytics::AnalyticsSdk;
using platform::analytics::Parameter;
using platform::attribution::AttributionSdk;

void AnalyticsLogMgr::EngineCustomEvent(const std::string& customEventName) {
  platform::analytics::EngineAnalytics::Default().CustomEvent(customEventName, {});
}

void AnalyticsLogMgr::EngineCustomEvent(const std::string& customEventName,
                                        const std::map<std::string, platform::analytics::EngineValue>& eventData) {
  platform::analytics::EngineAnalytics::Default().CustomEvent(customEventName, eventData);
}

void AnalyticsLogMgr::FireBaseLogEvent(const std::string& customEventName) {
  AnalyticsSdk::Default().LogEvent(customEventName, {});
}

void AnalyticsLogMgr::FireBaseLogEvent(const std::string& customEventName, const std::vector<Parameter>& paras) {
  AnalyticsSdk::Default().LogEvent(customEventName, paras);
}

void AnalyticsLogMgr::FireBaseLogEvent(const std::string& customEventName,
                                       const std::vector<std::pair<std::string, std::string>>& paras) {
  std::vector<Parameter> parameters;
  parameters.reserve(paras.size());
  // The SDK takes Parameter objects, so each string pair is converted before logging.
  for (const auto& [name, value] : paras) parameters.push_back({name, value});
  AnalyticsSdk::Default().LogEvent(customEventName, parameters);
}

void AnalyticsLogMgr::FirebaseTrackRevenue(const platform::ads::AdInfo& adInfo) {
  // Naming the vector type selects the Parameter overload rather than the one for string pairs.
  FireBaseLogEvent("ad_impression", std::vector<Parameter>{
                                        {"ad_platform", std::string("AppLovin")},
                                        {"ad_source", adInfo.networkName},
                                        {"ad_unit_name", adInfo.adUnitIdentifier},
                                        {"ad_format", adInfo.adFormat},
                                        {"value", adInfo.revenue},
                                        {"currency", std::string("USD")},
                                    });
}

void AnalyticsLogMgr::FirebaseTrackRevenue(const platform::ads::AdValue& adValue, AdsType adstype,
                                           const std::string& _adUnitId) {
  // The try block covers building the parameters as well as logging them. Only exceptions derived
  // from std::exception are dropped; the AdInfo overload has no such guard, so there they reach
  // the caller.
  try {
    FireBaseLogEvent("ad_impression", std::vector<Parameter>{
                                          {"ad_platform", std::string("GoogleAdMobSDK")},
                                          {"ad_source", std::string("Google AdMob")},
                                          {"ad_unit_name", _adUnitId},
                                          {"ad_format", std::string(AdsTypeName(adstype))},
                                          {"value", MicrosToAmount(adValue.valueMicros)},
                                          {"currency", adValue.currencyCode},
                                      });
  } catch (const std::exception&) {
    // A revenue event that cannot be built or logged is dropped.
  }
}

void AnalyticsLogMgr::AdjustTrackRevenue(const platform::ads::AdInfo& adInfo) {
  platform::attribution::AdRevenue record;
  record.source = "applovin_max_sdk";
  record.amount = adInfo.revenue;
  // The currency is fixed, as in the event built from AdInfo; the two must change together to stay
  // consistent.
  record.currency = "USD";
  record.network = adInfo.networkName;
  record.adUnit = adInfo.adUnitIdentifier;
  record.placement = adInfo.placement;
  AttributionSdk::Default().TrackAdRevenue(record);
}

void AnalyticsLogMgr::AdjustTrackRevenue(const platform::ads::AdValue& adValue) {
  // Network, ad unit and placement keep the record's defaults, since this overload receives only
  // the AdValue.
  platform::attribution::AdRevenue record;
  record.source = "admob_sdk";
  record.amount = MicrosToAmount(adValue.valueMicros);
  record.currency = adValue.currencyCode;
  AttributionSdk::Default().TrackAdRevenue(record);
}

double AnalyticsLogMgr::MicrosToAmount(int64_t valueMicros) {
  // 2500000 micros give 2.5. A float has 24 significant bits, so 123456789 is already rounded to
  // 123456792 before the division. Both AdValue reports use this method and therefore send the
  // same amount.
  const float micros = static_cast<float>(valueMicros);
  return static_cast<double>(micros / 1000000.0f);
}
