#pragma once
// Headless pictures and scripted pointers: what the window would show, without a window.
#include <string>
#include <vector>

#include "platform/input.h"

namespace platform::headless {

/// Renders the current scene into the frame (as the window's next frame would be) and writes
/// it as PNG. Throws FileError naming the path when it cannot be written.
void WriteScreenshot(const std::string& path);

/// Pointer events due at wall-clock times, injected by Pump as the clock reaches them.
class PointerScript {
 public:
  void Press(double at, Vec2 position, int finger = 0) { Add(at, {PointerInput::Kind::Press, finger, position}); }
  void Move(double at, Vec2 position, int finger = 0) { Add(at, {PointerInput::Kind::Move, finger, position}); }
  void Release(double at, Vec2 position, int finger = 0) { Add(at, {PointerInput::Kind::Release, finger, position}); }
  /// Press at `from`, move to `to` in `steps` moves over `seconds`, release there.
  void Drag(double at, Vec2 from, Vec2 to, double seconds, int steps = 8, int finger = 0);
  /// Injects every event due at or before `now`, in time order; events added for the same
  /// time keep their order.
  /// Injected events are let go: a long script holds only what is still due.
  void Pump(double now);
  bool done() const { return next_ >= events_.size(); }
  /// Events held: after a Pump, only those not yet due.
  size_t held() const { return events_.size(); }

 private:
  struct Timed {
    double at;
    PointerInput event;
  };
  void Add(double at, PointerInput e);
  std::vector<Timed> events_;
  size_t next_ = 0;
};

}  // namespace platform::headless
