#pragma once
// The tweening service: delayed calls on either clock, restart loops that never drift,
// per-update callbacks, value and move tweens, kill with or without completing.
//
// A tween of duration d started at time T with infinite loops completes at T + k*d for k = 1,
// 2, ...; each completion runs in the first frame whose clock has reached its due time, in
// order, so one long frame spanning several periods runs every missed completion. A late
// frame never moves later due times. Due times are computed as start + k*d in double, never
// accumulated.
//
// In one frame a tween runs, for each completion due: value set to its end, the DelayedCall
// callback, OnStepComplete (and, on the last loop, OnUpdate before them and OnComplete, OnKill
// after them); then, if it still runs, the value for the frame's time and OnUpdate.
// A tween never advances in the frame it was created in (DelayedCall(0) runs next frame).
// A tween created while a completion on the same clock runs starts at that completion's due
// time, not at the frame's time, so chains and loops started from loops stay on the grid.
// Tweens, their callbacks and their handles are main-thread only. The default ease is OutQuad.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/math.h"

namespace platform {

class Transform;

enum class Ease : uint8_t { Linear, InQuad, OutQuad, InOutQuad, OutBack, OutCubic };

/// A handle of a running tween; stale handles are harmless (IsActive answers false).
class Tween {
 public:
  Tween() = default;
  explicit Tween(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  /// Stops the tween; with complete=true its completion runs first (the value jumps to its end,
  /// then the callback, OnStepComplete and OnComplete run, outside any due time). OnKill runs
  /// whenever a tween ends. Called from the tween's own callbacks, complete is ignored.
  void Kill(bool complete = false);
  /// -1 loops forever (restart loops); n plays n times in all (0 counts as 1).
  Tween& SetLoops(int loops);
  Tween& SetEase(Ease e);
  Tween& SetDelay(float seconds);
  /// The duration becomes a speed in units per second (move tweens); the duration is set when
  /// the tween starts, from the distance it then has to go.
  Tween& SetSpeedBased(bool on = true);
  /// Runs on the wall clock instead of the game clock.
  Tween& SetUpdate(bool ignoreTimeScale);
  Tween& SetTarget(const void* target);
  /// Called when the whole tween completes (for infinite loops only through Kill(true)).
  Tween& OnComplete(std::function<void()> fn);
  /// Called at the end of every loop, including the last.
  Tween& OnStepComplete(std::function<void()> fn);
  /// Called every frame the tween advances (not during its delay).
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);
  float Elapsed() const;   ///< time into the current loop
  float Duration() const;
  int CompletedLoops() const;
  bool operator==(const Tween&) const = default;

 private:
  uint64_t id_ = 0;
};

namespace Tweens {
/// A call after `delay` seconds. Chain SetLoops(-1) for a loop whose OnStepComplete and
/// callback run at every due time.
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = false);
/// Tweens a float from getter() to `end` over `duration` seconds.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
/// Calls `onValue` with values from `from` to `to` over `duration` seconds.
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
/// Moves the transform's world position to `end` (start taken when the tween starts). The
/// target is the transform; the tween ends quietly if its object is destroyed.
Tween Move(Transform& transform, Vec3 end, float duration);
/// Scales the transform's local scale to `end`.
Tween Scale(Transform& transform, Vec3 end, float duration);
/// Kills every tween with this target; returns how many.
int Kill(const void* target, bool complete = false);
int KillAll(bool complete = false);
int ActiveCount();
/// While a completion runs: its exact due time on the tween's clock. Otherwise empty.
std::optional<double> CurrentDueTime();
/// The time to stamp an event with: the due time inside a completion, the frame's game time otherwise.
double StampTime();
}  // namespace Tweens

}  // namespace platform
