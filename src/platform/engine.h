#pragma once
// The engine instance: one world, the clocks, routines, tweens and the backend's systems.
// Backends drive it by calling Step once per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
  Engine();
  /// Tears down every object (OnDeactivate, OnDestroyed, children first), then drops the
  /// routines, tweens, timers and posted work without running them.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  World& world();
  /// Runs one frame of `dt` seconds of wall time (see frame.h for the order). Deterministic:
  /// the same durations give the same frames. Not re-entrant (a call from inside a frame is
  /// logged and ignored); a negative or non-finite dt counts as 0.
  void Step(double dt);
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
