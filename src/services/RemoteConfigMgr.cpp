/*
 * Provides remote settings from one key table that holds each key's remote name and default. The
 * constructor hands the defaults to the SDK; a later fetch ends in FetchComplete, which requests
 * activation if it succeeded. Typed reads go through Read and fall back to the table when a value
 * cannot be converted. The two settings records hold fixed values and take no part in the fetch.
 */
#include "services/RemoteConfigMgr.h"

#include <map>
#include <stdexcept>

#include "platform/app.h"

namespace VantorFramework {

using platform::remoteconfig::RemoteConfigSdk;

RemoteConfigMgr::RemoteConfigMgr(GameMgr* _gamemgr) : gameMgr(_gamemgr) { LoadDefaultConfig(); }

const std::vector<RemoteConfigMgr::KeyEntry>& RemoteConfigMgr::dictKeysFirebaseConfig() {
  // The type of each default matters: GetValueRemoteConfig looks for exactly bool, int32_t or
  // std::string, so a default stored as another type would be passed over. Row order is free, as
  // Entry searches by key.
  static const std::vector<KeyEntry> table{
      {FirebaseRemoteKey::InterDelay, "inter_delay", int32_t{15}},
      {FirebaseRemoteKey::TurnOffFomatCollapsible, "TurnOffFomatCollapsible", false},
      {FirebaseRemoteKey::CollapsibleDelay, "CollapsibleDelay", int32_t{0}},
      {FirebaseRemoteKey::TurnOffBannerAdmob, "TurnOffBannerAdmob", false},
      {FirebaseRemoteKey::IsUnlockAllItem, "IsUnlockAllItem", false},
      {FirebaseRemoteKey::VersionGameUnlockAllItem, "VersionGameUnlockAllItem", std::string()},
      {FirebaseRemoteKey::IsOffAds, "IsOffAds", false},
      {FirebaseRemoteKey::IsShowInterDragItem, "IsShowInterDragItem", false},
      {FirebaseRemoteKey::DelayShowInterDragItem, "DelayShowInterDragItem", int32_t{60}},
      {FirebaseRemoteKey::VersionGameOffAds, "VersionGameOffAds", std::string()},
  };
  return table;
}

const RemoteConfigMgr::KeyEntry& RemoteConfigMgr::Entry(FirebaseRemoteKey key) {
  for (const auto& entry : dictKeysFirebaseConfig())
    if (entry.key == key) return entry;
  throw std::out_of_range("RemoteConfigMgr: no remote key " + std::to_string(static_cast<int>(key)));
}

namespace {
std::shared_ptr<ModelConfigGameServer> DefaultRecord() {
  auto record = std::make_shared<ModelConfigGameServer>();
  record->admob_show_banner = 1;
  record->admob_show_inter = 1;
  record->admob_show_native = 1;
  record->admob_show_reward = 1;
  record->inter_start = 0;
  // Independent of the InterDelay remote key, whose default is 15.
  record->inter_delay = 60;
  record->admob_native = std::string();
  return record;
}
}  // namespace

void RemoteConfigMgr::LoadDefaultConfig() {
  Android_config = DefaultRecord();
  Ios_config = DefaultRecord();
  std::map<std::string, platform::remoteconfig::DefaultValue> defaults;
  for (const auto& entry : dictKeysFirebaseConfig()) defaults[entry.remoteName] = entry.defaultValue;
  // The constructor does not wait for this task, and its outcome is ignored.
  RemoteConfigSdk::Default().SetDefaultsAsync(defaults)->ContinueWithOnMainThread([](const platform::remoteconfig::Task&) {});
}

platform::remoteconfig::TaskPtr RemoteConfigMgr::FetchDataFirebaseAsync() {
  auto fetch = RemoteConfigSdk::Default().FetchAsync(0);
  return fetch->ContinueWithOnMainThread([this, alive = std::weak_ptr<bool>(alive_)](const platform::remoteconfig::Task& task) {
    if (alive.lock()) FetchComplete(task);
  });
}

void RemoteConfigMgr::FetchComplete(const platform::remoteconfig::Task&) {
  auto& sdk = RemoteConfigSdk::Default();
  // After a failed fetch nothing is activated.
  if (sdk.lastFetchStatus() != platform::remoteconfig::LastFetchStatus::Success) return;
  // Activation is a further asynchronous step that the task from FetchDataFirebaseAsync does not
  // wait for, so a read right after that task may still give an older value.
  sdk.ActivateAsync()->ContinueWithOnMainThread([](const platform::remoteconfig::Task&) {});
}

void RemoteConfigMgr::UpdateConfig() { (void)FetchDataFirebaseAsync(); }

bool RemoteConfigMgr::IsOffAfsByRemote() const {
  if (!GetValueRemoteConfig<bool>(FirebaseRemoteKey::IsOffAds)) return false;
  // The version must match exactly: with "1.2.0" configured, a build of version "1.2.1" keeps its
  // ads.
  return GetValueRemoteConfig<std::string>(FirebaseRemoteKey::VersionGameOffAds) == platform::Application::version();
}

platform::remoteconfig::ConfigValue RemoteConfigMgr::Read(FirebaseRemoteKey keyRemote) {
  return RemoteConfigSdk::Default().GetValue(Entry(keyRemote).remoteName);
}

}  // namespace VantorFramework
