#pragma once
// The desktop stand-in of the remote-config SDK. It keeps the defaults it is given, fetches a
// JSON object of remote name to value (string, number or bool) over HTTP with libcurl on its
// worker thread, and makes the fetched values the ones read when asked to activate. With no URL
// the fetch fails and the defaults stay. An answer that is not a 2xx, not a JSON object of
// scalars, larger than the size limit or slower than the time limit changes nothing and logs
// one line.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/remote_config_sdk.h"
#include "platform/services/service_worker.h"

namespace platform::services {

/// Remote configuration fetched from one URL.
class HttpRemoteConfig final : public remoteconfig::RemoteConfigSdk {
 public:
  static constexpr size_t kMaxBytes = 1 << 20;

  /// `url` empty: every fetch fails. `timeoutSeconds` bounds the whole transfer.
  explicit HttpRemoteConfig(std::string url, double timeoutSeconds = 10.0, size_t maxBytes = kMaxBytes);

  remoteconfig::TaskPtr SetDefaultsAsync(const std::map<std::string, remoteconfig::DefaultValue>& defaults) override;
  remoteconfig::TaskPtr FetchAsync(double cacheExpirySeconds) override;
  remoteconfig::LastFetchStatus lastFetchStatus() const override;
  remoteconfig::TaskPtr ActivateAsync() override;
  remoteconfig::ConfigValue GetValue(const std::string& name) const override;

 private:
  using Values = std::map<std::string, remoteconfig::ConfigValue::Raw>;
  // Returns the values, or the reason the answer was refused.
  std::optional<Values> Download(std::string& problem) const;

  std::string url_;
  double timeoutSeconds_;
  size_t maxBytes_;
  mutable std::mutex mutex_;
  std::map<std::string, remoteconfig::DefaultValue> defaults_;
  std::optional<Values> fetched_;  // the last successful fetch, not yet activated
  Values active_;
  remoteconfig::LastFetchStatus status_ = remoteconfig::LastFetchStatus::Failure;
  std::optional<double> lastSuccess_;  // on the worker's clock
  ServiceWorker worker_{"remote config"};
};

}  // namespace platform::services
