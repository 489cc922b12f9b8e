/*
 * Fetches configuration values over HTTP and moves them through three stores: defaults, fetched
 * and active. FetchAsync runs Download on the worker and leaves a good answer in the fetched
 * store, where readers do not see it; ActivateAsync then swaps it in as a whole, and GetValue
 * looks in the active values first and the defaults second. One mutex guards the stores, the
 * status and the time of the last success, and it is not held during a transfer. Defaults should
 * be set before fetching, because Download takes the permitted range of whole numbers from them.
 */
#include "platform/services/remote_config_http.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <variant>

#include "platform/frame.h"
#include "platform/log.h"

namespace platform::services {

using remoteconfig::LastFetchStatus;
using remoteconfig::Task;
using remoteconfig::TaskPtr;

namespace {

struct Body {
  std::string data;
  size_t limit = 0;
  bool tooLarge = false;
};

// Receives the body from libcurl piece by piece and keeps the total within the limit. With a limit
// of 1000 bytes and 900 held, a piece of 200 is refused whole, because 1100 is over the limit.
size_t Collect(char* ptr, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  if (body->data.size() + n > body->limit) {
    // The flag records the reason, because libcurl itself reports only a write error for a
    // callback that took fewer bytes than it was given.
    body->tooLarge = true;
    return 0;  // aborts the transfer
  }
  body->data.append(ptr, n);
  return n;
}

}  // namespace

HttpRemoteConfig::HttpRemoteConfig(std::string url, double timeoutSeconds, size_t maxBytes)
    : url_(std::move(url)), timeoutSeconds_(timeoutSeconds), maxBytes_(maxBytes) {}

TaskPtr HttpRemoteConfig::SetDefaultsAsync(const std::map<std::string, remoteconfig::DefaultValue>& defaults) {
  {
    std::lock_guard lock(mutex_);
    // Replaces the whole set, so a name missing from the new map no longer has a default. The task
    // is already finished when it is returned; a continuation added later still runs.
    defaults_ = defaults;
  }
  auto task = std::make_shared<Task>();
  task->Finish(Task::State::Completed);
  return task;
}

// Must be called without mutex_ held, since it locks it to copy the defaults. Each return of
// nullopt sets a non-empty problem, which FetchAsync relies on to tell failure from success.
std::optional<HttpRemoteConfig::Values> HttpRemoteConfig::Download(std::string& problem) const {
  CURL* curl = curl_easy_init();
  if (!curl) {
    problem = "libcurl could not start a transfer";
    return std::nullopt;
  }
  Body body;
  body.limit = maxBytes_;
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  // The transfer runs on a worker thread, where libcurl must not use signals for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // Limits both the configured URL and redirect targets to HTTP and HTTPS, so neither can make
  // libcurl read a local file.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // libcurl wants whole milliseconds: 10.0 seconds becomes 10000.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds_ * 1000));
  // Stops early when the server announces too large a size; Collect enforces the same limit on the
  // bytes that really arrive.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Tested before the general failure below, which would otherwise report an oversized answer as a
  // plain write error.
  if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    problem = "the answer is larger than " + std::to_string(maxBytes_) + " bytes";
    return std::nullopt;
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    problem = "no complete answer within " + std::to_string(timeoutSeconds_) + " s";
    return std::nullopt;
  }
  if (code != CURLE_OK) {
    problem = std::string("transfer failed: ") + curl_easy_strerror(code);
    return std::nullopt;
  }
  // An HTTP error such as 404 still counts as a completed transfer for libcurl, so the status
  // needs its own test.
  if (status < 200 || status >= 300) {
    problem = "the server answered HTTP " + std::to_string(status);
    return std::nullopt;
  }
  // Exceptions are turned off; malformed or empty text gives a discarded value, which the next
  // test catches.
  const auto json = nlohmann::json::parse(body.data, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    problem = "the answer is not a JSON object";
    return std::nullopt;
  }
  Values values;
  std::map<std::string, remoteconfig::DefaultValue> defaults;
  {
    // Works on a copy, so readers are not held up while the answer is converted.
    std::lock_guard lock(mutex_);
    defaults = defaults_;
  }
  for (const auto& [name, value] : json.items()) {
    if (value.is_string())
      values[name] = value.get<std::string>();
    else if (value.is_boolean())
      values[name] = value.get<bool>();
    else if (value.is_number_integer()) {
      // A whole number the key cannot hold is refused: read through a narrower type it would
      // wrap ("never" becoming "always"). The key keeps its default.
      const auto it = defaults.find(name);
      // The default's type sets the range. If it is int32_t, 3000000000 is refused; with an
      // int64_t default, or none, it is accepted.
      const bool narrow = it != defaults.end() && std::holds_alternative<int32_t>(it->second);
      const int64_t lo = narrow ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int64_t>::min();
      const int64_t hi = narrow ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int64_t>::max();
      // Unsigned values are compared as unsigned: 9223372036854775808 read as int64_t would turn
      // negative and slip past the upper bound.
      const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                   : value.get<int64_t>() >= lo && value.get<int64_t>() <= hi;
      if (!fits) {
        Log::Error("remote config: '" + Log::Excerpt(name) + "' = " + value.dump() + " is outside the key's range (" +
                   std::to_string(lo) + " to " + std::to_string(hi) + "); refused, the key keeps its default");
        continue;
      }
      values[name] = value.get<int64_t>();
    }
    else if (value.is_number())
      values[name] = value.get<double>();
    else {
      // An array, object or null refuses the whole answer, while a whole number out of range drops
      // only its own key.
      problem = "the value of '" + name + "' is not a string, number or bool";
      return std::nullopt;
    }
  }
  return values;
}

TaskPtr HttpRemoteConfig::FetchAsync(double cacheExpirySeconds) {
  auto task = std::make_shared<Task>();
  {
    std::lock_guard lock(mutex_);
    // With an expiry of 3600 and a success 100 seconds ago, the task completes without a transfer
    // and the status stays as it was. An expiry of zero or less always fetches.
    if (cacheExpirySeconds > 0 && lastSuccess_ &&
        worker_.clock().Now() - *lastSuccess_ < cacheExpirySeconds) {
      task->Finish(Task::State::Completed);
      return task;
    }
    status_ = LastFetchStatus::Pending;
  }
  worker_.Post(0, [this, task] {
    std::string problem;
    std::optional<Values> values;
    if (url_.empty())
      problem = "no remote_config.url is set";
    else
      values = Download(problem);
    {
      std::lock_guard lock(mutex_);
      // The status is stored before the task is finished, so a continuation reads the outcome of
      // this fetch. A failure leaves earlier fetched values and the time of the last success
      // alone.
      status_ = values ? LastFetchStatus::Success : LastFetchStatus::Failure;
      if (values) {
        fetched_ = std::move(values);
        lastSuccess_ = worker_.clock().Now();
      }
    }
    if (!problem.empty()) {
      Log::Info("remote config: fetch from '" + url_ + "' failed: " + problem + "; nothing changed");
      task->Finish(Task::State::Faulted, false, problem);
    } else {
      task->Finish(Task::State::Completed);
    }
  });
  return task;
}

LastFetchStatus HttpRemoteConfig::lastFetchStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

TaskPtr HttpRemoteConfig::ActivateAsync() {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    if (fetched_) {
      // Compared before the move empties the fetched map. The task's result tells whether the
      // values differ; with nothing newly fetched it is false.
      changed = *fetched_ != active_;
      active_ = std::move(*fetched_);
      fetched_.reset();
    }
  }
  auto task = std::make_shared<Task>();
  task->Finish(Task::State::Completed, changed);
  return task;
}

remoteconfig::ConfigValue HttpRemoteConfig::GetValue(const std::string& name) const {
  std::lock_guard lock(mutex_);
  if (auto it = active_.find(name); it != active_.end()) return remoteconfig::ConfigValue(it->second);
  if (auto it = defaults_.find(name); it != defaults_.end()) {
    return std::visit(
        [](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // Widened because the readers of ConfigValue look for whole numbers as int64_t.
          if constexpr (std::is_same_v<V, int32_t>)
            return remoteconfig::ConfigValue(remoteconfig::ConfigValue::Raw(static_cast<int64_t>(v)));
          else
            return remoteconfig::ConfigValue(remoteconfig::ConfigValue::Raw(v));
        },
        it->second);
  }
  return {};
}

}  // namespace platform::services
