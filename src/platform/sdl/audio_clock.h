#pragma once
// The window's time authority: each frame advances by how far the audio output has played, so
// a command stamped in game time lands on its exact sample however far the sound card's
// crystal is from the wall clock, for any length of play.
//
// The device reports, at each callback, the mixer frame it has pulled up to and when. Between
// callbacks the position is interpolated at the output's measured rate (the slope of the last
// two seconds of callbacks), never past one buffer beyond the last report and never backwards.
// When no callback has come for a while (dummy driver, device lost or paused) the clock runs on
// the wall clock from where it was, and when callbacks come again it follows them from there:
// neither switch makes a jump. A frame is at most kMaxFrame long; a longer stall is made up
// over the following frames, so the game clock always comes back to the output's position.
#include <cstdint>
#include <deque>
#include <utility>

namespace platform::sdl {

class AudioFollowingClock {
 public:
  static constexpr double kMaxFrame = 0.25;
  /// Without a callback for this long the output counts as stopped.
  static constexpr double kSilence = 0.1;

  explicit AudioFollowingClock(int sampleRate = 48000, int bufferFrames = 256)
      : rate_(sampleRate), nominal_(sampleRate), buffer_(bufferFrames) {}

  /// A callback: the device has pulled mixer frames up to `endFrame` at `seconds` (a steady
  /// clock, the same one NextFrame is given).
  void OnBuffer(int64_t endFrame, double seconds);
  /// The duration of the frame that starts at `seconds`: how far the output played since the
  /// last frame (> 0, at most kMaxFrame).
  double NextFrame(double seconds);

  /// True while the clock follows the output (false: on the wall clock).
  bool following() const { return following_; }
  /// The output's measured frames per second.
  double rate() const { return rate_; }
  /// Frames by which the game clock is behind the output's position (a stall being made up).
  double behind() const { return position_ - fed_; }

 private:
  double rate_;
  double nominal_;
  int buffer_;
  std::deque<std::pair<double, int64_t>> reports_;  // (seconds, end frame), the last 2 s
  bool started_ = false;
  bool following_ = false;
  double lastNow_ = 0;
  double position_ = 0;  // output position, frames since the first frame
  double fed_ = 0;       // frames handed to the game so far
  double base_ = 0;      // position_ minus the device's frame count while following
};

}  // namespace platform::sdl
