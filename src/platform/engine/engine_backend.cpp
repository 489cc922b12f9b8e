// The parts of the seam every backend shares: the service clocks, the bare backend, the
// calendar, and the asset root and font the backends report.
#include "platform/engine/engine_backend.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/files/asset_root.h"
#include "platform/engine/service_clock.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

// ---- service clocks ----

namespace {
// Supplies the clocks that service callbacks run on, a minimal backend, and the calendar, asset
// root and font lookups. Code asking for the current clock or calendar gets the one of its
// thread's engine backend, or the system's when the thread has no engine. The stepped clock holds
// tasks ordered by due time and runs them only inside AdvanceTo, which the frame loop calls with
// its wall time. Its mutex guards the time and the tasks but is never held while a task runs.
class RealServiceClock final : public ServiceClock {
 public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};
}  // namespace

void ServiceClock::Schedule(const void*, double, std::function<void()>) {
  throw std::logic_error("ServiceClock::Schedule on a clock that is not stepped");
}

// Infinity means nothing is due, so it never shortens the engine's wait for its next due time.
double ServiceClock::NextDue() const { return std::numeric_limits<double>::infinity(); }

ServiceClock& ServiceClock::Real() {
  static RealServiceClock clock;
  return clock;
}

ServiceClock& ServiceClock::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->backend().serviceClock() : Real();
}

double SteppedServiceClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

// A due time already past is raised to now: at time 5, a task due at 3 is filed under 5. The
// sequence number keeps keys unique and runs tasks with equal due times in the order they were
// scheduled.
void SteppedServiceClock::Schedule(const void* owner, double due, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.emplace(std::make_pair(std::max(due, now_), sequence_++), Task{owner, std::move(task)});
}

// Removes only tasks still queued; one that AdvanceTo has already taken out still runs. Destroying
// a callback can run destructors of what it captured, and those may call this clock, hence the
// release after unlocking.
void SteppedServiceClock::Cancel(const void* owner) {
  std::vector<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if (it->second.owner == owner) {
        dropped.push_back(std::move(it->second.run));
        it = tasks_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

size_t SteppedServiceClock::Pending(const void* owner) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [key, task] : tasks_) n += task.owner == owner;
  return n;
}

double SteppedServiceClock::NextDue() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty() ? std::numeric_limits<double>::infinity() : tasks_.begin()->first.first;
}

// Runs one task at a time, with Now() reading that task's due time. From 4, AdvanceTo(10) with
// tasks at 6 and 12 runs the first at 6, then stops at 10 and leaves the second. Tasks added
// meanwhile also run if due by then, so a task that reschedules itself must move its due time
// forward or the loop never ends.
void SteppedServiceClock::AdvanceTo(double seconds) {
  for (;;) {
    std::function<void()> run;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || tasks_.begin()->first.first > seconds) {
        // The maximum keeps time from going backwards when called with an earlier value.
        now_ = std::max(now_, seconds);
        return;
      }
      auto first = tasks_.begin();
      now_ = std::max(now_, first->first.first);
      // Taken out and erased before the call, so the task can schedule or cancel on this clock
      // while it runs.
      run = std::move(first->second.run);
      tasks_.erase(first);
    }
    // A throwing task is logged and the loop goes on, so the other due tasks still run.
    try {
      run();
    } catch (const std::exception& e) {
      Log::Error(std::string("services: a callback failed: ") + e.what());
    } catch (...) {
      Log::Error("services: a callback failed");
    }
  }
}

// ---- the bare backend ----

namespace detail {
namespace {
class BareBackend final : public EngineBackend {
 public:
  const char* name() const override { return "bare"; }
  // A fixed step, whatever the real elapsed time: 60 frames advance the wall clock by one second.
  double NextFrameSeconds() override { return 1.0 / 60; }
  std::chrono::system_clock::time_point CalendarNow() override { return std::chrono::system_clock::now(); }
  ServiceClock& serviceClock() override { return ServiceClock::Real(); }
  const SdkFactory& sdks() override { return sdks_; }
  bool OpenAudio(AudioEngine&) override { return false; }
  void CloseAudio() override {}
  void PumpInput() override {}
  void Present() override {}
  void SetLifecycleListener(std::function<void(LifecycleEvent)>) override {}
  // Empty: the engine leaves the data folder and the asset root as they are set.
  std::filesystem::path DataDir() override { return {}; }
  std::filesystem::path AssetRoot() override { return {}; }
  // Uses the root set in Resources, because this backend reports no asset root of its own.
  std::filesystem::path FontPath(bool bold) override { return FindFont(Resources::Root(), bold); }

 private:
  SdkFactory sdks_;
};
}  // namespace

std::unique_ptr<EngineBackend> MakeBareBackend() { return std::make_unique<BareBackend>(); }
}  // namespace detail

std::chrono::system_clock::time_point CalendarNow() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->backend().CalendarNow() : std::chrono::system_clock::now();
}

// ---- paths ----

std::filesystem::path ResolveAssetRoot(const std::string& option) {
  // A failed search throws from here, before anything is logged.
  const auto root = FindAssetRoot(ProcessAssetRootInputs(option));
  Log::Info("assets: " + root.path.string() + " (" + root.foundBy + ")");
  return root.path;
}

// Only builds the path; whether the font exists is not checked.
std::filesystem::path FindFont(const std::filesystem::path& assetRoot, bool bold) {
  return assetRoot / "fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

}  // namespace platform
