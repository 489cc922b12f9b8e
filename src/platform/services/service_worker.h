#pragma once
// A worker that runs tasks at their due time, in due-time order (ties in posting order). The
// stand-ins deliver every SDK callback from one, as real SDKs do from their threads. On the
// steady clock it is a thread of its own; on a stepped service clock (headless sessions) its
// tasks run in the engine's step that reaches their due time, on the stepping thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/engine/service_clock.h"

namespace platform::services {

/// Runs posted tasks; pending tasks are dropped when it is destroyed.
class ServiceWorker {
 public:
  /// Times itself on `clock`: by default the running engine's service clock.
  explicit ServiceWorker(std::string name, ServiceClock& clock = ServiceClock::Current());
  ~ServiceWorker();
  ServiceWorker(const ServiceWorker&) = delete;
  ServiceWorker& operator=(const ServiceWorker&) = delete;

  /// Drops pending tasks and ends the thread; later posts are dropped.
  void Stop();
  /// Runs `task` on the worker after `delaySeconds` on its clock (0: as soon as it can).
  void Post(double delaySeconds, std::function<void()> task);
  /// Blocks until no task is due now or running (tasks due later do not count). On a stepped
  /// clock nothing runs between steps, so it returns at once.
  void WaitIdle();
  /// Tasks not yet run, due or not.
  size_t Pending() const;
  ServiceClock& clock() const { return clock_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  std::string name_;
  ServiceClock& clock_;
  const bool stepped_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks_;
  uint64_t sequence_ = 0;
  bool running_ = false;  // a task is executing
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform::services
