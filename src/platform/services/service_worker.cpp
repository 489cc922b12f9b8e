/*
 * Runs posted callbacks one at a time, in one of two ways fixed at construction. On a stepped
 * clock Post hands each task to the clock; otherwise tasks wait in a map that Run empties on the
 * worker's own thread. There mutex_ guards the map and the flags, wake_ rouses the thread and
 * idle_ releases WaitIdle.
 */
#include "platform/services/service_worker.h"

#include <algorithm>
#include <exception>

#include "platform/log.h"

namespace platform::services {

namespace {
// A task's failure is logged under its worker's name; the worker goes on.
void RunLogged(const std::string& name, const std::function<void()>& task) {
  // An exception leaving the thread's function would end the whole process.
  try {
    task();
  } catch (const std::exception& e) {
    Log::Error(name + ": a callback failed: " + e.what());
  } catch (...) {
    Log::Error(name + ": a callback failed");
  }
}
}  // namespace

ServiceWorker::ServiceWorker(std::string name, ServiceClock& clock)
    : name_(std::move(name)), clock_(clock), stepped_(clock.stepped()) {
  // Started in the body, once every member that Run uses is constructed.
  if (!stepped_) thread_ = std::thread([this] { Run(); });
}

ServiceWorker::~ServiceWorker() { Stop(); }

void ServiceWorker::Stop() {
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    dropped.swap(tasks_);
  }
  if (stepped_) clock_.Cancel(this);
  wake_.notify_all();
  // A task may call Stop itself, and a thread cannot join itself. A repeated Stop finds nothing to
  // join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  // Dropped tasks may own the last reference to things that own this worker; they go here,
  // outside the lock.
  dropped.clear();
}

void ServiceWorker::Post(double delaySeconds, std::function<void()> task) {
  if (stepped_) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    // Captures a copy of the name rather than `this`, so the callback does not need the worker.
    clock_.Schedule(this, clock_.Now() + std::max(0.0, delaySeconds), [name = name_, task = std::move(task)] { RunLogged(name, task); });
    return;
  }
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delaySeconds));
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
  }
  // The thread may be sleeping towards a later task, so it must look at the front again.
  wake_.notify_all();
}

void ServiceWorker::WaitIdle() {
  if (stepped_) return;
  std::unique_lock lock(mutex_);
  // Must not be called from a task on the worker's thread, where running_ stays true until that
  // task returns.
  idle_.wait(lock, [this] { return stop_ || (!running_ && (tasks_.empty() || tasks_.begin()->first.first > Clock::now())); });
}

size_t ServiceWorker::Pending() const {
  if (stepped_) return clock_.Pending(this);
  std::lock_guard lock(mutex_);
  return tasks_.size() + (running_ ? 1 : 0);
}

void ServiceWorker::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (tasks_.empty()) {
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    if (first->first.first > Clock::now()) {
      idle_.notify_all();
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    // Moved out and erased before unlocking, since Post and Stop may change the map while the task
    // runs.
    auto task = std::move(first->second);
    tasks_.erase(first);
    running_ = true;
    lock.unlock();
    RunLogged(name_, task);
    lock.lock();
    running_ = false;
  }
  idle_.notify_all();
}

}  // namespace platform::services
