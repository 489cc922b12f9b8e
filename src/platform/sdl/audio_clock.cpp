#include "platform/sdl/audio_clock.h"

#include <algorithm>

namespace platform::sdl {

void AudioFollowingClock::OnBuffer(int64_t endFrame, double seconds) {
  if (!reports_.empty() && (endFrame < reports_.back().second || seconds < reports_.back().first ||
                            seconds - reports_.back().first > kSilence)) {
    // A new count (a fresh mixer) or the output back after a silence: measure afresh and take
    // it up from where the clock is.
    reports_.clear();
    following_ = false;
  }
  reports_.emplace_back(seconds, endFrame);
  while (reports_.size() > 2 && reports_.back().first - reports_.front().first > 2.0) reports_.pop_front();
  const auto& [t0, f0] = reports_.front();
  const auto& [t1, f1] = reports_.back();
  // The slope needs a span several callbacks long to see through their jitter.
  if (t1 - t0 >= 0.25) rate_ = static_cast<double>(f1 - f0) / (t1 - t0);
}

double AudioFollowingClock::NextFrame(double now) {
  if (!started_) {
    started_ = true;
    lastNow_ = now;
  }
  const bool live = !reports_.empty() && now - reports_.back().first < kSilence;
  if (live) {
    const auto& [t, f] = reports_.back();
    const double device = static_cast<double>(f) + std::min(rate_ * std::max(0.0, now - t), static_cast<double>(buffer_));
    if (!following_) {
      // Take up the output from where the clock is.
      base_ = position_ - device;
      following_ = true;
    }
    position_ = std::max(position_, device + base_);
  } else {
    following_ = false;
    position_ += nominal_ * std::max(0.0, now - lastNow_);
  }
  lastNow_ = now;
  // Never zero: a frame of no time reads as the game clock standing still.
  const double frames = std::clamp(position_ - fed_, 1e-5 * nominal_, kMaxFrame * nominal_);
  fed_ += frames;
  return frames / nominal_;
}

}  // namespace platform::sdl
