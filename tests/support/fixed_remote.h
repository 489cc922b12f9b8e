#pragma once
// A remote configuration whose values the test sets directly; every other key answers with the
// defaults the game registered. Fetches complete at once and change nothing.
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/remote_config_sdk.h"

/// Remote values the test sets directly; everything else answers with the defaults.
class FixedRemote final : public platform::remoteconfig::RemoteConfigSdk {
 public:
  std::map<std::string, platform::remoteconfig::ConfigValue::Raw> values;
  std::map<std::string, platform::remoteconfig::DefaultValue> defaults;
  platform::remoteconfig::TaskPtr Done() {
    auto t = std::make_shared<platform::remoteconfig::Task>();
    t->Finish(platform::remoteconfig::Task::State::Completed);
    return t;
  }
  platform::remoteconfig::TaskPtr SetDefaultsAsync(const std::map<std::string, platform::remoteconfig::DefaultValue>& d) override {
    defaults = d;
    return Done();
  }
  platform::remoteconfig::TaskPtr FetchAsync(double) override { return Done(); }
  platform::remoteconfig::LastFetchStatus lastFetchStatus() const override { return platform::remoteconfig::LastFetchStatus::Failure; }
  platform::remoteconfig::TaskPtr ActivateAsync() override { return Done(); }
  platform::remoteconfig::ConfigValue GetValue(const std::string& name) const override {
    if (auto it = values.find(name); it != values.end()) return platform::remoteconfig::ConfigValue(it->second);
    if (auto it = defaults.find(name); it != defaults.end())
      return std::visit([](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, int32_t>) return platform::remoteconfig::ConfigValue(int64_t{v});
        else return platform::remoteconfig::ConfigValue(v);
      }, it->second);
    return {};
  }
};
