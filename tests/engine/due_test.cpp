// The engine's next due time, and a main loop that sleeps until it while nothing is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "../support/test_world.h"
#include "platform/frame.h"
#include "platform/tween.h"

using namespace platform;

namespace {

// Infinity compares greater than every real wait, and IdleRun's clamp turns it into the longest
// step, 1 s.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Runs frames the way the window does on a still screen: each one as long as the engine says
// nothing is due, never shorter than a display frame, never longer than a safety back-stop.
// Returns the number of frames stepped until `done` or `seconds` of wall time.
int IdleRun(lc_test::TestWorld& tw, double seconds, const std::function<bool()>& done) {
  int frames = 0;
  // The condition is tested before each step, so the frame that completes the work is counted and
  // none follows it.
  while (Time::unscaledTimeAsDouble() < seconds && !done()) {
    // A due time of 0.35 s gives a single step of 0.35, a due time of 0 gives 1/60, and nothing
    // due gives 1 s.
    tw.Step(std::clamp(tw.engine().SecondsUntilDue(), 1.0 / 60, 1.0));
    ++frames;
  }
  return frames;
}

// Waits on the game clock but records wall time, so a time scale other than 1 shows up in the
// recorded value.
Routine WaitGame(double s, double* at) {
  co_await WaitForSeconds{s};
  *at = Time::unscaledTimeAsDouble();
}

Routine WaitWall(double s, double* at) {
  co_await WaitForSecondsRealtime{s};
  *at = Time::unscaledTimeAsDouble();
}

// Never finishes and asks for the next frame each time, which keeps the engine due at once even at
// time scale 0.
Routine Forever() {
  while (true) co_await NextFrame{};
}

struct Host : Component {};

// Counts time in OnUpdate and acts once it is up, as a countdown does; it says when.
struct Countdown : Component {
  double left = 0.35;
  double* at = nullptr;
  // Has to ask again on every update until the time is up, as a request is spent once its frame is
  // reached. If the first frame takes 1/60 s, about 0.333 s is left; the frame asked for then
  // lands at 0.35.
  void OnUpdate() override {
    if (left <= 0) return;
    left -= Time::unscaledDeltaTime();
    // Repeated subtraction can leave a tiny remainder instead of zero, so anything within 1e-9
    // counts as finished.
    if (left <= 1e-9) *at = Time::unscaledTimeAsDouble();
    else RequestFrameInRealtime(left);
  }
};

// The start function receives the address where the wall time of the event is to be written.
struct Case {
  const char* name;
  float timeScale;
  std::function<void(lc_test::TestWorld&, double*)> start;
  double expected;  // wall seconds
};

class DueOnAStillScreen : public testing::TestWithParam<Case> {};

TEST_P(DueOnAStillScreen, RunsInTheFrameItIsDue) {
  const Case& c = GetParam();
  lc_test::TestWorld tw;
  // Set before the work is started, so that it is scheduled and measured under the scale of its
  // case.
  Time::SetTimeScale(c.timeScale);
  // A negative value means the work has not run yet; IdleRun stops at the first time that is zero
  // or more.
  double at = -1;
  c.start(tw, &at);
  const int frames = IdleRun(tw, 3, [&] { return at >= 0; });
  // The tolerance absorbs the float delays: 0.35f differs from 0.35 by about 6e-9. An event that
  // had to wait for the next display frame would be late by up to 1/60 s and fail.
  EXPECT_NEAR(at, c.expected, 1e-6);
  // One sleep to the due time (two when a frame was needed first to start the clock).
  EXPECT_LE(frames, 2);
}

// Game-clock waits expect the delay divided by the scale, so 0.35 becomes 0.70 at half speed and
// 0.175 at double speed. The realtime cases expect 0.35 whatever the scale.
INSTANTIATE_TEST_SUITE_P(
    Engine, DueOnAStillScreen,
    testing::Values(
        Case{"DelayedCall", 1, [](auto&, double* at) { Tweens::DelayedCall(0.35f, [at] { *at = Time::unscaledTimeAsDouble(); }); }, 0.35},
        Case{"DelayedCallRealtime", 0.5f,
             [](auto&, double* at) { Tweens::DelayedCall(0.35f, [at] { *at = Time::unscaledTimeAsDouble(); }, true); }, 0.35},
        Case{"DelayedCallAtHalfSpeed", 0.5f,
             [](auto&, double* at) { Tweens::DelayedCall(0.35f, [at] { *at = Time::unscaledTimeAsDouble(); }); }, 0.70},
        Case{"TweenAfterItsDelay", 1,
             [](auto&, double* at) {
               // The setter runs on every frame of the tween, so only its first call is recorded:
               // the moment the delay ends.
               Tweens::Virtual(0, 1, 0.5f, [at](float) {
                 if (*at < 0) *at = Time::unscaledTimeAsDouble();
               }).SetDelay(0.35f);
             },
             0.35},
        Case{"RoutineWait", 1, [](auto& tw, double* at) { StartRoutine(tw.Create("host").template AddComponent<Host>(), WaitGame(0.35, at)); }, 0.35},
        Case{"RoutineWaitAtDoubleSpeed", 2,
             [](auto& tw, double* at) { StartRoutine(tw.Create("host").template AddComponent<Host>(), WaitGame(0.35, at)); }, 0.175},
        Case{"RoutineWaitRealtime", 0.25f,
             [](auto& tw, double* at) { StartRoutine(tw.Create("host").template AddComponent<Host>(), WaitWall(0.35, at)); }, 0.35},
        Case{"WallClockAction", 1, [](auto&, double* at) { RunAfterRealtime(0.35, [at] { *at = Time::unscaledTimeAsDouble(); }); }, 0.35},
        Case{"ComponentCountingInOnUpdate", 1, [](auto& tw, double* at) { tw.Create("ad").template AddComponent<Countdown>().at = at; },
             0.35}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Due, LoopedDelayedCallWakesAtEveryStep) {
  lc_test::TestWorld tw;
  std::vector<double> at;
  Tweens::DelayedCall(0.25f, [&] { at.push_back(Time::unscaledTimeAsDouble()); }).SetLoops(3);
  const int frames = IdleRun(tw, 2, [&] { return at.size() == 3; });
  ASSERT_EQ(at.size(), 3u);
  // The calls are expected at 0.25, 0.50 and 0.75 s, with one frame for each, so no frame is spent
  // merely polling.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], 0.25 * (i + 1), 1e-6);
  EXPECT_EQ(frames, 3);
}

TEST(Due, WhatMovesEachFrameAndWhatNeverComes) {
  struct Row {
    const char* what;
    float timeScale;
    std::function<void(lc_test::TestWorld&)> start;
    double due;
  };
  // A due time of 0 means a frame is needed at once. At scale 0 the game clock stands still, so
  // work that waits on it is never due, while wall-clock work keeps its time.
  const Row rows[] = {
      {"nothing", 1, [](auto&) {}, kNever},
      {"a running tween", 1, [](auto&) { Tweens::Virtual(0, 1, 2, [](float) {}); }, 0},
      {"a running tween at scale 0", 0,
       [](auto& tw) {
         Tweens::Virtual(0, 1, 2, [](float) {});
         // One frame is stepped so that the tween is already running when the due time is read.
         tw.Step();
       },
       kNever},
      {"a running wall-clock tween at scale 0", 0,
       [](auto& tw) {
         Tweens::Virtual(0, 1, 2, [](float) {}).SetUpdate(true);
         tw.Step();
       },
       0},
      {"a delayed call at scale 0", 0, [](auto&) { Tweens::DelayedCall(1, [] {}); }, kNever},
      {"a routine polling each frame", 0, [](auto& tw) {
         StartRoutine(tw.Create("host").template AddComponent<Host>(), Forever());
         tw.Step();
       }, 0},
      {"frames asked for on the game clock at scale 0", 0, [](auto&) { RequestFrameIn(0); }, kNever},
      {"frames asked for on the game clock", 1, [](auto&) { RequestFrameIn(0.5); }, 0.5},
      {"a frame asked for on the wall clock", 0, [](auto&) { RequestFrameInRealtime(0.2); }, 0.2},
      {"a wall-clock action", 0, [](auto&) { RunAfterRealtime(0.3, [] {}); }, 0.3},
  };
  for (const Row& r : rows) {
    // A fresh world for each row keeps work started by one row from making the next one due.
    lc_test::TestWorld tw;
    Time::SetTimeScale(r.timeScale);
    r.start(tw);
    // Exact comparison is needed for the infinite rows: the difference of two infinities is NaN,
    // which would fail a tolerance check.
    EXPECT_EQ(tw.engine().SecondsUntilDue(), r.due) << r.what;
  }
}

TEST(Due, AFrameAskedForIsMetOnceReached) {
  lc_test::TestWorld tw;
  RequestFrameInRealtime(0.3);
  tw.Step(0.1);
  // After 0.1 s of the 0.3 asked for, 0.2 s remains; the subtraction can round, hence the
  // tolerance.
  EXPECT_NEAR(tw.engine().SecondsUntilDue(), 0.2, 1e-9);
  tw.Step(0.2);
  EXPECT_EQ(tw.engine().SecondsUntilDue(), kNever);
}

TEST(Due, WorkPostedFromAnotherThreadIsDueAtOnce) {
  lc_test::TestWorld tw;
  RunAfterRealtime(5, [] {});
  // Joining the thread makes sure the work has been posted before the due time is read. The action
  // 5 s away shows that the zero comes from the post.
  std::thread([] { PostToMainThread([] {}); }).join();
  EXPECT_EQ(tw.engine().SecondsUntilDue(), 0);
  tw.Step();
  // The step has used up the posted work, so the older action counts again, with one default frame
  // taken off its 5 s.
  EXPECT_NEAR(tw.engine().SecondsUntilDue(), 5 - lc_test::TestWorld::kFrame, 1e-9);
}

}  // namespace
