#pragma once
// Clocks, frame routines and the order of one frame.
//
// One frame, in this order (Engine::Step):
//   1. clocks advance (game clock by dt * timeScale, wall clock by dt);
//   2. posted main-thread work runs (callbacks from other threads);
//   3. input is read and pointer events are dispatched (UI first, then 2D colliders);
//   4. OnFirstFrame of components that have not started;
//   5. OnUpdate of active components;
//   6. frame routines whose waits are over;
//   7. tweens (game clock, then wall clock);
//   8. wall-clock delayed actions;
//   9. render;
//  10. routines waiting for the end of the frame;
//  11. deferred destroys.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Component;
class AsyncOperation;

/// The engine's clocks. Game time is scaled and stands still at time scale 0.
class Time {
 public:
  static double timeAsDouble();       ///< game clock, seconds
  static float time() { return static_cast<float>(timeAsDouble()); }
  static float deltaTime();           ///< game-clock step of this frame
  static double unscaledTimeAsDouble();  ///< wall clock since start, seconds
  static float unscaledTime() { return static_cast<float>(unscaledTimeAsDouble()); }
  static float unscaledDeltaTime();
  static float realtimeSinceStartup() { return unscaledTime(); }
  static float timeScale();
  static void SetTimeScale(float s);
  static uint64_t frameCount();
};

struct WaitForSeconds { double seconds; };          ///< game clock
struct WaitForSecondsRealtime { double seconds; };  ///< wall clock
struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitUntil { std::function<bool()> condition; };

/// A frame routine: a coroutine resumed by the frame loop. Start it with StartRoutine.
/// Arguments are taken by value; a capturing lambda must never be a coroutine.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class Wait : uint8_t { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until, Operation };

  struct promise_type {
    Wait wait = Wait::None;
    double until = 0;  // clock value at which the wait ends
    uint64_t frameAwaited = 0;
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> operation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForEndOfFrame);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(std::shared_ptr<AsyncOperation> op);
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();
  Handle Release() { auto h = handle_; handle_ = {}; return h; }

 private:
  Handle handle_{};
};

/// Names a started routine; zero is null.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

/// Starts a routine hosted by `host`: it runs synchronously up to its first wait. The host
/// stops it when deactivated or destroyed. A routine on an inactive host is not started.
RoutineHandle StartRoutine(Component& host, Routine routine);
void StopRoutine(RoutineHandle handle);
void StopAllRoutines(Component& host);
bool IsRoutineRunning(RoutineHandle handle);

/// Work posted from any thread; it runs on the main thread during the next frame (step 2).
void PostToMainThread(std::function<void()> work);

/// A wall-clock delayed action (frame step 8); zero or negative delay runs in the next frame.
void RunAfterRealtime(double seconds, std::function<void()> action);

/// Runs `fn`, catching any exception and writing it to the log as an error naming `where`.
/// Returns false when it threw.
bool Guard(const char* where, const std::function<void()>& fn);

}  // namespace platform
