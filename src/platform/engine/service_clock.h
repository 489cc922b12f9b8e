#pragma once
// The time the service stand-ins run on. In the window it is the steady clock and every
// stand-in runs its own worker thread. In a headless session it is stepped with the session:
// a task runs on the stepping thread, in the frame that reaches its due time, in due order
// (ties in posting order), so a session is a pure function of its script and seeds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  /// Seconds on this clock (its own origin).
  virtual double Now() const = 0;
  /// True when the clock moves only as the engine steps; its users then Schedule their tasks
  /// on it instead of running timers of their own.
  virtual bool stepped() const { return false; }
  /// Runs `task` (from `owner`) once the clock reaches `due`. Stepped clocks only.
  virtual void Schedule(const void* owner, double due, std::function<void()> task);
  /// Drops every task of `owner` not yet run.
  virtual void Cancel(const void* /*owner*/) {}
  /// Tasks of `owner` not yet run.
  virtual size_t Pending(const void* /*owner*/) const { return 0; }
  /// Engine::Step: the engine's wall clock has reached `seconds`.
  virtual void AdvanceTo(double /*seconds*/) {}
  /// Stepped clocks: the due time of the earliest task not yet run; +infinity when none (and
  /// on the steady clock, whose stand-ins post from their own threads).
  virtual double NextDue() const;

  /// The steady clock.
  static ServiceClock& Real();
  /// The clock of the current engine's backend; Real() when no engine runs on this thread.
  static ServiceClock& Current();
};

/// A clock that moves only by AdvanceTo.
class SteppedServiceClock final : public ServiceClock {
 public:
  double Now() const override;
  bool stepped() const override { return true; }
  void Schedule(const void* owner, double due, std::function<void()> task) override;
  void Cancel(const void* owner) override;
  size_t Pending(const void* owner) const override;
  /// Runs, on the calling thread, every task due by `seconds`; a task sees Now() at its own
  /// due time, so what it schedules is timed from there.
  void AdvanceTo(double seconds) override;
  double NextDue() const override;

 private:
  struct Task {
    const void* owner;
    std::function<void()> run;
  };
  mutable std::mutex mutex_;
  double now_ = 0;
  uint64_t sequence_ = 0;
  std::multimap<std::pair<double, uint64_t>, Task> tasks_;
};

}  // namespace platform
