/*
 * Renders the scene to a PNG and replays scripted pointer events by time. Add keeps waiting events
 * sorted by due time, so Pump can stop at the first one still ahead.
 */
#include "platform/headless/screenshot.h"

#include <algorithm>

#include "platform/render2d.h"

namespace platform::headless {

void WriteScreenshot(const std::string& path) {
  RenderSystem::RenderFrame();
  RenderSystem::Frame().WritePNG(path);
}

void PointerScript::Add(double at, PointerInput e) {
  // Insert after every event due at the same time, so the order of adding is kept.
  auto it = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), at,
                             [](double t, const Timed& x) { return t < x.at; });
  events_.insert(it, {at, e});
}

void PointerScript::Drag(double at, Vec2 from, Vec2 to, double seconds, int steps, int finger) {
  // Avoids dividing by zero; zero or fewer steps give one move straight to `to`.
  steps = std::max(1, steps);
  Press(at, from, finger);
  for (int i = 1; i <= steps; ++i) {
    const float k = float(i) / float(steps);
    Move(at + seconds * k, from + (to - from) * k, finger);
  }
  // Shares its due time with the last move (k = 1), so it must be added after it.
  Release(at + seconds, to, finger);
}

void PointerScript::Pump(double now) {
  while (next_ < events_.size() && events_[next_].at <= now) Input::Inject(events_[next_++].event);
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
}

}  // namespace platform::headless
