#pragma once
// The engine instance: one world, the clocks, routines, tweens and the backend's systems.
// It owns its backend (platform/engine/engine_backend.h), the one way it reaches the platform:
// a main loop calls RunFrame (input, a frame of the backend's duration, present) until quit.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/engine_backend.h"
#include "platform/scene.h"

namespace platform {


/// A backend part that takes its turn in the frame (input, rendering, audio sync).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Frame step 3.
  virtual void OnInput() {}
  /// After tweens and delayed actions, before render (layout, audio commands flush).
  virtual void OnLateUpdate() {}
  /// Frame step 9.
  virtual void OnRender() {}
  /// After the frame's end-of-frame routines and destroys.
  virtual void OnFrameEnd() {}
};

/// One engine per thread is current (Engine::Current()): the most recently constructed one
/// still alive; its World is World::Current(). Tests make several in sequence; each starts with
/// fresh clocks at zero and frame 0.
class Engine {
 public:
  /// Without a backend the engine runs on a bare one: frames of 1/60 s, the steady clock for
  /// the services, no audio output, no window, the stand-ins for every SDK.
  explicit Engine(std::unique_ptr<EngineBackend> backend = nullptr);
  /// Shutdown, then drops the routines, tweens, timers and posted work without running them.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  World& world();
  EngineBackend& backend();
  /// One frame of the main loop: the backend's input, Step(backend's frame duration), the
  /// backend's present.
  void RunFrame();
  /// Ends what the engine holds, in one place and order: every object (OnDeactivate,
  /// OnDestroyed, children first), the audio output and then its mixer service (AudioEngine:
  /// voices, clock, voice log, recording), the services (SDKs, the service settings,
  /// the settings store; newest first). Safe to call more than once; the destructor calls it.
  void Shutdown();
  /// Runs one frame of `dt` seconds of wall time (see frame.h for the order). Deterministic:
  /// the same durations give the same frames. Not re-entrant (a call from inside a frame is
  /// logged and ignored); a negative or non-finite dt counts as 0.
  void Step(double dt);
  /// Seconds of wall time from now until the earliest thing the engine has due: posted work,
  /// a routine's wait, a tween's delay end or next step, a wall-clock delayed action, a frame a
  /// component asked for (RequestFrameIn), a task of a stepped service clock. 0 when something
  /// needs the next frame; game-clock times are converted at the current time scale (never due
  /// at scale 0); +infinity when nothing is due. A main loop sleeps this long while no frame
  /// changes.
  double SecondsUntilDue() const;
  /// Steps `seconds` in frames of `dt`, the last one shortened so the frames add up exactly.
  void Run(double seconds, double dt);
  /// Systems run in the order added; the engine does not own them.
  void AddSystem(EngineSystem& system);
  void RemoveSystem(EngineSystem& system);

  /// Internals, for src/platform/engine and the backends (platform/engine/engine_impl.h).
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
