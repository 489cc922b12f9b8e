// The window's clock follows the audio output: frames add up to what the device played, at
// any rate, never backwards or zero, on the wall clock without a jump while nothing consumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/audio_clock.h"

namespace {

using platform::sdl::AudioFollowingClock;

constexpr int kRate = 48000, kBuffer = 256;

struct ClockCase {
  const char* name;
  double drift;        // the device's rate off nominal
  double quietFrom;    // seconds: no callbacks from here ...
  double quietTo;      // ... to here
  double stallAt;      // seconds: one frame this long (0: none)
  double stallLength;
};

struct Played {
  double gameSeconds = 0;
  double deviceSeconds = 0;  // at nominal rate: what the mixer rendered
  double wallSeconds = 0;
  double smallest = 1, largest = 0;
  double worstSwitch = 0;  // largest excess of a frame over its wall time around a switch
};

Played Play(const ClockCase& c, double seconds) {
  AudioFollowingClock clock(kRate, kBuffer);
  const double deviceRate = kRate * (1 + c.drift);
  Played p;
  int64_t pulled = 0, pulledAtStart = -1;
  double nextCallback = 0, wall = 0;
  bool stalled = false;
  while (wall < seconds) {
    double frame = 1.0 / 60;
    if (c.stallLength > 0 && !stalled && wall >= c.stallAt) {
      frame = c.stallLength;
      stalled = true;
    }
    wall += frame;
    for (; nextCallback <= wall; nextCallback += kBuffer / deviceRate) {
      const bool quiet = nextCallback >= c.quietFrom && nextCallback < c.quietTo;
      if (quiet) continue;
      pulled += kBuffer;
      clock.OnBuffer(pulled, nextCallback);
    }
    if (pulledAtStart < 0) pulledAtStart = pulled;
    const double dt = clock.NextFrame(wall);
    p.gameSeconds += dt;
    p.smallest = std::min(p.smallest, dt);
    p.largest = std::max(p.largest, dt);
    const bool nearSwitch = std::abs(wall - c.quietFrom - AudioFollowingClock::kSilence) < 0.05 || std::abs(wall - c.quietTo) < 0.05;
    if (c.quietTo > c.quietFrom && nearSwitch) p.worstSwitch = std::max(p.worstSwitch, dt - frame * (1 + c.drift));
  }
  // The clock starts at its first frame.
  p.deviceSeconds = static_cast<double>(pulled - pulledAtStart) / kRate;
  p.wallSeconds = wall;
  return p;
}

class ClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, FramesAddUpToWhatTheOutputPlayed) {
  const ClockCase& c = GetParam();
  const Played p = Play(c, 120);
  const double buffer = static_cast<double>(kBuffer) / kRate;
  if (c.quietTo > c.quietFrom) {
    // While quiet the wall clock stands in (after holding for the silence it takes to notice),
    // so the game gains about the quiet time the device lost.
    const double quiet = c.quietTo - c.quietFrom;
    EXPECT_NEAR(p.gameSeconds, p.deviceSeconds + quiet, 0.2 + buffer);
    EXPECT_LT(p.worstSwitch, 0.01) << "a switch between the output and the wall clock jumped";
  } else {
    EXPECT_NEAR(p.gameSeconds, p.deviceSeconds, 2 * buffer);
  }
  EXPECT_GT(p.smallest, 0.0);
  EXPECT_LE(p.largest, AudioFollowingClock::kMaxFrame + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ClockTest,
    ::testing::Values(ClockCase{"fast5pc", 0.05, 0, 0, 0, 0}, ClockCase{"slow5pc", -0.05, 0, 0, 0, 0},
                      ClockCase{"fast200ppm", 200e-6, 0, 0, 0, 0}, ClockCase{"slow200ppm", -200e-6, 0, 0, 0, 0},
                      ClockCase{"stallOneSecond", 0.05, 0, 0, 30, 1.0}, ClockCase{"quietTenSeconds", 0.05, 40, 50, 0, 0},
                      ClockCase{"quietFromTheStart", -0.05, 0, 5, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFollowingClock, ALateCallbackNeverMakesTheClockGoBack) {
  AudioFollowingClock clock(kRate, kBuffer);
  clock.OnBuffer(kBuffer, 0.0);
  clock.OnBuffer(2 * kBuffer, kBuffer / double(kRate));
  // Interpolation runs on past the next callback's due time; the late report is behind it.
  double game = clock.NextFrame(0.0);
  game += clock.NextFrame(0.02);
  clock.OnBuffer(3 * kBuffer, 0.021);
  const double before = game;
  game += clock.NextFrame(0.0211);
  EXPECT_GT(game, before);
  EXPECT_LE(game, 3.0 * kBuffer / kRate + 1e-3);
}

}  // namespace
