#pragma once
// The remote-config SDK: defaults by name, a fetch, activation of what was fetched, and typed
// reads. Asynchronous results are tasks; ContinueWithOnMainThread brings them back to the
// main thread. Operations are called on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::remoteconfig {

/// An asynchronous result. It ends once, from any thread.
class Task : public std::enable_shared_from_this<Task> {
 public:
  enum class State { Pending, Completed, Faulted, Cancelled };

  State state() const;
  bool IsCompleted() const { return state() != State::Pending; }
  /// The result of a task that reports one (activation: whether values changed).
  bool result() const;
  /// Why a faulted task failed.
  std::string error() const;

  /// Ends the task; later calls are ignored.
  void Finish(State state, bool result = false, std::string error = {});
  /// Runs `next` on the main thread once this task has ended; the returned task ends after
  /// `next` has run (Faulted when it threw).
  std::shared_ptr<Task> ContinueWithOnMainThread(std::function<void(const Task&)> next);

 private:
  mutable std::mutex mutex_;
  State state_ = State::Pending;
  bool result_ = false;
  std::string error_;
  std::vector<std::function<void()>> continuations_;
};
using TaskPtr = std::shared_ptr<Task>;

/// A default value, with its kind.
using DefaultValue = std::variant<int32_t, bool, std::string>;

/// A value as the SDK holds it (remote text, number or bool, or a default).
class ConfigValue {
 public:
  using Raw = std::variant<std::monostate, std::string, double, int64_t, bool>;
  ConfigValue() = default;
  explicit ConfigValue(Raw raw) : raw_(std::move(raw)) {}
  /// Empty when the value cannot be read as that kind.
  std::optional<int64_t> LongValue() const;
  std::optional<double> DoubleValue() const;
  std::optional<std::string> StringValue() const;
  std::optional<bool> BooleanValue() const;
  const Raw& raw() const { return raw_; }

 private:
  Raw raw_;
};

enum class LastFetchStatus { Success, Failure, Pending };

/// The remote-config SDK.
class RemoteConfigSdk {
 public:
  virtual ~RemoteConfigSdk() = default;
  virtual TaskPtr SetDefaultsAsync(const std::map<std::string, DefaultValue>& defaults) = 0;
  /// Fetches; a result younger than `cacheExpirySeconds` may be reused (0: always fetch).
  virtual TaskPtr FetchAsync(double cacheExpirySeconds) = 0;
  virtual LastFetchStatus lastFetchStatus() const = 0;
  /// Makes the last fetched values the ones read; the task's result tells whether any changed.
  virtual TaskPtr ActivateAsync() = 0;
  /// The activated value of `name`, else its default, else an empty value.
  virtual ConfigValue GetValue(const std::string& name) const = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static RemoteConfigSdk& Default();
  /// Replaces it (tests); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<RemoteConfigSdk> sdk);
};

}  // namespace platform::remoteconfig
