#pragma once
// A worker thread that runs tasks at their due time, in due-time order (ties in posting
// order). The stand-ins deliver every SDK callback from one, as real SDKs do from theirs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform::services {

/// Runs posted tasks on its own thread; pending tasks are dropped when it is destroyed.
class ServiceWorker {
 public:
  explicit ServiceWorker(std::string name);
  ~ServiceWorker();
  ServiceWorker(const ServiceWorker&) = delete;
  ServiceWorker& operator=(const ServiceWorker&) = delete;

  /// Drops pending tasks and ends the thread; later posts are dropped.
  void Stop();
  /// Runs `task` on the worker after `delaySeconds` of real time (0: as soon as it can).
  void Post(double delaySeconds, std::function<void()> task);
  /// Blocks until no task is due now or running (tasks due later do not count).
  void WaitIdle();
  /// Tasks not yet run, due or not.
  size_t Pending() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks_;
  uint64_t sequence_ = 0;
  bool running_ = false;  // a task is executing
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform::services
