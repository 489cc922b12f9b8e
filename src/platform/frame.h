#pragma once
// Clocks, frame routines and the order of one frame.
//
// One frame, in this order (Engine::Step):
//   1. clocks advance (game clock by dt * timeScale, wall clock by dt), frameCount + 1;
//   2. posted main-thread work runs (callbacks from other threads);
//   3. input is read and pointer events are dispatched (UI first, then 2D colliders)
//      (EngineSystem::OnInput);
//   4. OnFirstFrame of components that have not started;
//   5. OnUpdate of active components;
//   6. frame routines whose waits are over;
//   7. tweens (game clock, then wall clock);
//   8. wall-clock delayed actions; then EngineSystem::OnLateUpdate;
//   9. render (EngineSystem::OnRender);
//  10. routines waiting for the end of the frame;
//  11. deferred destroys and component removals; then EngineSystem::OnFrameEnd.
//
// Work queued during a step for an earlier step (a post, a routine wait, a new component)
// runs in the next frame. Waits other than WaitForEndOfFrame never end in the frame they
// began in: WaitForSeconds(0) and NextFrame end in the next frame's step 6, and a timed wait
// of s seconds begun at clock t ends in the first later frame whose clock is >= t + s.
// WaitForEndOfFrame ends in step 10 of the frame it began in (of the next frame when it began
// in step 10 itself). A routine whose host is marked for destruction is not resumed.
//
// Every hook, routine step, tween callback, posted work and delayed action runs behind a
// guard: an exception is written to the log as an error line naming where it came from, the
// routine or tween that threw ends, and the frame goes on.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Component;
class AsyncOperation;

/// The engine's clocks (of Engine::Current(); zero when there is none). Game time is scaled and
/// stands still at time scale 0. Both are kept in double precision; a frame reads one value.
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
  /// Takes effect from the next frame's step 1; negative values count as 0.
  static void SetTimeScale(float s);
  /// Frames stepped so far; the first Step is frame 1.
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
/// stops it when deactivated (OnDeactivate, also by SetEnabled(false)) or destroyed (from the
/// Destroy call on, it is no longer resumed). A
/// routine on a host that is not active in the hierarchy is not started (logged; null handle).
/// A routine stopped while it runs ends at its next wait.
RoutineHandle StartRoutine(Component& host, Routine routine);
void StopRoutine(RoutineHandle handle);
void StopAllRoutines(Component& host);
bool IsRoutineRunning(RoutineHandle handle);

/// Work posted from any thread; it runs on the main thread during the next frame (step 2).
/// From a thread with no engine of its own it goes to the most recently created live engine.
void PostToMainThread(std::function<void()> work);

/// A wall-clock delayed action (frame step 8); zero or negative delay runs in the next frame.
void RunAfterRealtime(double seconds, std::function<void()> action);

/// For a component whose state moves with time while what it draws may stay the same (a
/// countdown, a held pose, a timeout polled in OnUpdate): the main loop, which sleeps while no
/// frame changes, runs a frame no later than `seconds` from now on the game clock (never while
/// the time scale is 0). 0 asks for the next frame; a component that ticks every frame asks
/// again in each OnUpdate.
void RequestFrameIn(double seconds);
/// The same on the wall clock.
void RequestFrameInRealtime(double seconds);

/// Runs `fn`, catching any exception and writing it to the log as an error naming `where`.
/// Returns false when it threw.
bool Guard(const char* where, const std::function<void()>& fn);

}  // namespace platform
