#pragma once
// Remote switches and delays with local defaults: the key table, the fixed first-network
// settings record, the fetch and activation, and typed reads.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/remote_config_sdk.h"

namespace VantorFramework {

class GameMgr;

/// The remote keys.
enum class FirebaseRemoteKey : int {
  InterDelay = 0,
  TurnOffFomatCollapsible = 1,
  CollapsibleDelay = 2,
  TurnOffBannerAdmob = 3,
  IsUnlockAllItem = 4,
  VersionGameUnlockAllItem = 5,
  IsOffAds = 6,
  VersionGameOffAds = 7,
  IsShowInterDragItem = 8,
  DelayShowInterDragItem = 9,
};

/// Fixed first-network settings; never filled from the network. Empty optionals are null.
class ModelConfigGameServer {
 public:
  std::optional<std::string> version_name;
  int32_t version_code = 0;
  int32_t admob_show_banner = 0;
  int32_t admob_show_inter = 0;
  int32_t admob_show_native = 0;
  int32_t admob_show_reward = 0;
  int32_t inter_start = 0;
  int32_t inter_delay = 0;
  std::optional<std::string> admob_banner;
  std::optional<std::string> admob_inter;
  std::optional<std::string> admob_native;
  std::optional<std::string> admob_reward;
  std::optional<std::string> admob_account;
  std::optional<std::string> product;
  int32_t update_mode = 0;
  std::optional<std::string> update_tile;
  std::optional<std::string> update_message;
  std::optional<std::string> update_action;
  std::optional<std::string> update_link;
  int32_t update_is_ads = 0;
  int32_t banner_reload = 0;
  int32_t event_inter_play = 0;
};

/// A server address record; nothing creates one.
class DomainDataRemote {
 public:
  explicit DomainDataRemote(std::string _url) : domain(std::move(_url)) {}
  std::string domain;
};

/// Remote configuration with local defaults.
class RemoteConfigMgr {
 public:
  /// One row of the key table: the remote name and the default with its kind.
  struct KeyEntry {
    FirebaseRemoteKey key;
    std::string remoteName;
    platform::remoteconfig::DefaultValue defaultValue;
  };

  /// Keeps the back reference and loads the defaults.
  explicit RemoteConfigMgr(GameMgr* _gamemgr);

  GameMgr* gameMgr;
  std::shared_ptr<ModelConfigGameServer> Ios_config;
  std::shared_ptr<ModelConfigGameServer> Android_config;

  /// The ten keys in table order.
  static const std::vector<KeyEntry>& dictKeysFirebaseConfig();
  /// The table row of `key`.
  static const KeyEntry& Entry(FirebaseRemoteKey key);

  /// Replaces both settings records and hands the key defaults to the SDK.
  void LoadDefaultConfig();
  /// Starts a fetch; FetchComplete runs on the main thread when it ends. The task ends after it.
  platform::remoteconfig::TaskPtr FetchDataFirebaseAsync();
  /// Activates the fetched values when the last fetch succeeded.
  void FetchComplete(const platform::remoteconfig::Task& fetchTask);
  /// Fetches again, dropping the task.
  void UpdateConfig();
  /// Typed read of one key; a value that cannot be read as T gives the key's default.
  template <class T>
  T GetValueRemoteConfig(FirebaseRemoteKey keyRemote) const;
  /// True when the remote configuration switches ads off for this build.
  bool IsOffAfsByRemote() const;
  /// Android_config.
  ModelConfigGameServer& GetConfigPlatform() { return *Android_config; }

 private:
  static platform::remoteconfig::ConfigValue Read(FirebaseRemoteKey keyRemote);
  // Continuations that arrive after this manager is gone do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class T>
T RemoteConfigMgr::GetValueRemoteConfig(FirebaseRemoteKey keyRemote) const {
  const auto& fallback = Entry(keyRemote).defaultValue;
  if constexpr (std::is_same_v<T, bool>) {
    if (auto v = Read(keyRemote).BooleanValue()) return *v;
    if (auto* b = std::get_if<bool>(&fallback)) return *b;
    return false;
  } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
    // A value the type cannot hold (1e12 read as int32_t) gives the default, never a wrapped one.
    if (auto v = Read(keyRemote).LongValue();
        v && *v >= std::numeric_limits<T>::min() && *v <= std::numeric_limits<T>::max())
      return static_cast<T>(*v);
    if (auto* i = std::get_if<int32_t>(&fallback)) return static_cast<T>(*i);
    return T{};
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    if (auto v = Read(keyRemote).DoubleValue()) return static_cast<T>(*v);
    if (auto* i = std::get_if<int32_t>(&fallback)) return static_cast<T>(*i);
    return T{};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (auto v = Read(keyRemote).StringValue()) return *v;
    if (auto* s = std::get_if<std::string>(&fallback)) return *s;
    return std::string{};
  } else {
    return T{};
  }
}

}  // namespace VantorFramework
