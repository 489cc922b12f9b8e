/*
 * Maps each network and ad format to its unit identifier, for Android and iOS, from the service
 * settings. The tables are one shared state filled on first access, and Reload fills them again
 * from the current settings. The accessors return references into that state, so an iterator or
 * element reference taken before a Reload is invalid after it.
 */
#include "ads/AdsConfig.h"

#include <vector>

#include "platform/service_settings.h"

std::string_view AdsTypeName(AdsType type) {
  switch (type) {
    case AdsType::Banner: return "Banner";
    case AdsType::Interstitial: return "Interstitial";
    case AdsType::RewardVideo: return "RewardVideo";
    case AdsType::OpenAd: return "OpenAd";
    case AdsType::CollapBanner: return "CollapBanner";
  }
  // Reached just for a value outside the enumerators; the result is then an empty name.
  return "";
}

namespace VantorFramework {
namespace {

struct Tables {
  std::map<AdsConfig::Key, std::string> android, ios;
  std::string admobAndroidAppId, admobIosAppId;
  // Set at the end of Reload; until then an accessor triggers the fill.
  bool filled = false;
};

Tables& State() {
  // Created on first use, so it is ready even when called during static initialisation elsewhere.
  static Tables tables;
  return tables;
}

// The eight keys in table order, with the setting-name part of each.
struct Entry {
  AdsNetwork network;
  AdsType type;
  // A prefix: Reload appends the platform part, so applovin.banner is read as
  // applovin.banner.unit.android and applovin.banner.unit.ios.
  const char* setting;
};
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries{
      {AdsNetwork::Applovin, AdsType::Banner, "applovin.banner"},
      {AdsNetwork::Applovin, AdsType::Interstitial, "applovin.interstitial"},
      {AdsNetwork::Applovin, AdsType::RewardVideo, "applovin.rewarded"},
      {AdsNetwork::Applovin, AdsType::OpenAd, "applovin.app_open"},
      {AdsNetwork::Admob, AdsType::CollapBanner, "admob.collapsible"},
      {AdsNetwork::Admob, AdsType::Banner, "admob.banner"},
      {AdsNetwork::Admob, AdsType::Interstitial, "admob.interstitial"},
      {AdsNetwork::Admob, AdsType::RewardVideo, "admob.rewarded"},
  };
  return entries;
}

Tables& Filled() {
  auto& t = State();
  // Reload must use State and not this function, or the first fill would call itself without end.
  if (!t.filled) AdsConfig::Reload();
  return t;
}

}  // namespace

void AdsConfig::Reload() {
  const auto& settings = platform::ServiceSettings::Current();
  auto& t = State();
  // Clearing first removes an app-open entry that the new settings no longer contain.
  t.android.clear();
  t.ios.clear();
  for (const auto& e : Entries()) {
    const Key key{e.network, e.type, AdditionAdsType::General};
    // These keys are entered even when the setting is empty, so finding a key does not prove that
    // a unit is configured.
    t.android[key] = settings.Get(std::string(e.setting) + ".unit.android");
    t.ios[key] = settings.Get(std::string(e.setting) + ".unit.ios");
  }
  // There is no first-network app-open unit unless one is configured.
  const Key openAd{AdsNetwork::Admob, AdsType::OpenAd, AdditionAdsType::General};
  if (const auto& id = settings.Get("admob.app_open.unit.android"); !id.empty()) t.android[openAd] = id;
  if (const auto& id = settings.Get("admob.app_open.unit.ios"); !id.empty()) t.ios[openAd] = id;
  t.admobAndroidAppId = settings.Get("admob.app_id.android");
  t.admobIosAppId = settings.Get("admob.app_id.ios");
  t.filled = true;
}

const std::map<AdsConfig::Key, std::string>& AdsConfig::AdsKeyAndroid() { return Filled().android; }
const std::map<AdsConfig::Key, std::string>& AdsConfig::AdsKeyIOS() { return Filled().ios; }
const std::string& AdsConfig::Admob_Android_AppID() { return Filled().admobAndroidAppId; }
const std::string& AdsConfig::Admob_IOS_AppID() { return Filled().admobIosAppId; }

}  // namespace VantorFramework
