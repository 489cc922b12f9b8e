// The services of the running application: the desktop stand-ins, configured from the service
// settings in the player's data folder, unless something else was installed.
#include <memory>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/service_slot.h"
#include "platform/frame.h"
#include "platform/tracking.h"
#include "platform/consent_sdk.h"
#include "platform/remote_config_sdk.h"
#include "platform/service_settings.h"
#include "platform/services/consent_standin.h"
#include "platform/services/first_network_standin.h"
#include "platform/services/json_lines.h"
#include "platform/services/remote_config_http.h"
#include "platform/services/second_network_standin.h"

namespace platform {
namespace {

// The installed implementation; else the backend's maker's; else the desktop stand-in.
template <class T, class Make>
T& Get(SdkFactory::Maker<T> SdkFactory::*maker, Make standIn) {
  // The lambda runs only when an implementation has to be made, so the engine, the settings and
  // the data folder are read at that moment and not at program start.
  return ServiceSlot<T>::GetOrMake([&]() -> std::unique_ptr<T> {
    if (Engine* e = Engine::CurrentOrNull())
      if (const auto& make = e->backend().sdks().*maker)
        if (auto made = make()) return made;
    return standIn();
  });
}

// Takes ownership of the implementation and puts it in the same per-type slot that Get reads.
// References handed out by an earlier Default() are not updated here, so install replacements
// before callers keep one.
template <class T>
void Set(std::unique_ptr<T> sdk) {
  ServiceSlot<T>::Set(std::move(sdk));
}

}  // namespace

namespace ads {
FirstAdNetwork& FirstAdNetwork::Default() {
  return Get<FirstAdNetwork>(&SdkFactory::firstAdNetwork, [] { return std::make_unique<services::FirstNetworkStandIn>(ServiceSettings::Current()); });
}
void FirstAdNetwork::SetDefault(std::unique_ptr<FirstAdNetwork> sdk) { Set<FirstAdNetwork>(std::move(sdk)); }

SecondAdNetwork& SecondAdNetwork::Default() {
  return Get<SecondAdNetwork>(&SdkFactory::secondAdNetwork, [] { return std::make_unique<services::SecondNetworkStandIn>(ServiceSettings::Current()); });
}
void SecondAdNetwork::SetDefault(std::unique_ptr<SecondAdNetwork> sdk) { Set<SecondAdNetwork>(std::move(sdk)); }
}  // namespace ads

namespace analytics {
AnalyticsSdk& AnalyticsSdk::Default() {
  // The path is built inside the lambda, so the data folder is not asked for when a backend or an
  // installed service supplies the implementation.
  return Get<AnalyticsSdk>(&SdkFactory::analytics, [] { return std::make_unique<services::AnalyticsFile>(Application::persistentDataPath() / "analytics.jsonl"); });
}
void AnalyticsSdk::SetDefault(std::unique_ptr<AnalyticsSdk> sdk) { Set<AnalyticsSdk>(std::move(sdk)); }

EngineAnalytics& EngineAnalytics::Default() {
  return Get<EngineAnalytics>(
      &SdkFactory::engineAnalytics, [] { return std::make_unique<services::EngineAnalyticsFile>(Application::persistentDataPath() / "engine_analytics.jsonl"); });
}
void EngineAnalytics::SetDefault(std::unique_ptr<EngineAnalytics> service) { Set<EngineAnalytics>(std::move(service)); }
}  // namespace analytics

namespace attribution {
AttributionSdk& AttributionSdk::Default() {
  return Get<AttributionSdk>(
      &SdkFactory::attribution, [] { return std::make_unique<services::AttributionFile>(Application::persistentDataPath() / "attribution.jsonl"); });
}
void AttributionSdk::SetDefault(std::unique_ptr<AttributionSdk> sdk) { Set<AttributionSdk>(std::move(sdk)); }
}  // namespace attribution

namespace remoteconfig {
RemoteConfigSdk& RemoteConfigSdk::Default() {
  return Get<RemoteConfigSdk>(&SdkFactory::remoteConfig, [] { return std::make_unique<services::HttpRemoteConfig>(ServiceSettings::Current().Get("remote_config.url")); });
}
void RemoteConfigSdk::SetDefault(std::unique_ptr<RemoteConfigSdk> sdk) { Set<RemoteConfigSdk>(std::move(sdk)); }
}  // namespace remoteconfig

namespace consent {
ConsentSdk& ConsentSdk::Default() {
  return Get<ConsentSdk>(&SdkFactory::consent, [] { return std::make_unique<services::ConsentStandIn>(ServiceSettings::Current()); });
}
void ConsentSdk::SetDefault(std::unique_ptr<ConsentSdk> sdk) { Set<ConsentSdk>(std::move(sdk)); }
}  // namespace consent

namespace tracking {
bool IsAvailable() { return false; }
// Agrees with the answer RequestAuthorization gives: asking changes nothing here, so the status is
// the same before and after.
AuthorizationStatus Status() { return AuthorizationStatus::NotDetermined; }
void RequestAuthorization(std::function<void(AuthorizationStatus)> done) {
  // The answer is posted instead of being called inline, so the caller's code after the request
  // runs without done having been entered from inside it. An empty callback is skipped, since
  // calling it would throw.
  if (done) PostToMainThread([done] { done(AuthorizationStatus::NotDetermined); });
}
}  // namespace tracking

}  // namespace platform
