// Frame routines: waits on both clocks, stopping, and their host's lifecycle.
#include <gtest/gtest.h>

#include "../support/test_world.h"
#include "platform/frame.h"
#include "platform/resources.h"
#include "spy.h"

using namespace platform;

namespace {

// Names the wait for Waiter to perform, so that the table can hold plain values instead of
// awaitable objects of different types.
enum class W { Seconds, Realtime, Next, EndOfFrame, Until, Operation };

struct WaitCase {
  const char* name;
  W wait;
  double seconds;
  float timeScale;
  uint64_t expectedFrame;  // 0 = still waiting after 20 frames
};

// Frames of 0.125 s (exact in binary). The routine starts inside frame 1's OnUpdate.
const WaitCase kWaits[] = {
    {"ZeroSecondsEndsNextFrame", W::Seconds, 0, 1, 2},
    {"GameSecondsEndInTheFirstFrameThatReachesThem", W::Seconds, 0.25, 1, 3},
    {"GameSecondsBetweenFramesEndOnTheLaterFrame", W::Seconds, 0.3, 1, 4},
    {"GameSecondsFollowTheTimeScale", W::Seconds, 0.25, 0.5, 5},
    {"GameSecondsStandStillAtScaleZero", W::Seconds, 0.25, 0, 0},
    {"RealSecondsIgnoreScaleZero", W::Realtime, 0.25, 0, 3},
    {"NextFrame", W::Next, 0, 1, 2},
    {"EndOfFrameEndsInTheSameFrame", W::EndOfFrame, 0, 1, 1},
    {"UntilEndsInTheFrameTheConditionHolds", W::Until, 0, 1, 4},
    {"OperationEndsInTheFrameItCompletes", W::Operation, 0, 1, 3},
};

// Does one wait of the chosen kind and records the frame in which it ended. The operation is held
// by a shared_ptr parameter, which lives in the coroutine and keeps it alive through the wait.
Routine Waiter(W wait, double seconds, std::shared_ptr<AsyncOperation> op, uint64_t* resumedAt) {
  switch (wait) {
    case W::Seconds:
      co_await WaitForSeconds{seconds};
      break;
    case W::Realtime:
      co_await WaitForSecondsRealtime{seconds};
      break;
    case W::Next:
      co_await NextFrame{};
      break;
    case W::EndOfFrame:
      co_await WaitForEndOfFrame{};
      break;
    case W::Until:
      // Reads the frame counter, so it first holds in frame 4 whatever the clocks do.
      co_await WaitUntil{[] { return Time::frameCount() >= 4; }};
      break;
    case W::Operation:
      co_await op;
      break;
  }
  *resumedAt = Time::frameCount();
}

class Waits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Waits, EndInTheExpectedFrame) {
  const auto& c = GetParam();
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  // Zero works as "not resumed" because the counter is at least 1 inside a frame.
  uint64_t resumedAt = 0;
  auto op = std::make_shared<AsyncOperation>();
  // Set before the first step, so frame 1 already runs at this scale.
  Time::SetTimeScale(c.timeScale);
  // OnFirstFrame runs once, so one routine is started. It starts ahead of frame 1's routine step,
  // yet NextFrame must not end in that step: frame 2 is expected.
  tw.Create("host").AddComponent<lc_test::Spy>(j).On("OnFirstFrame", [&](lc_test::Spy& self) {
    StartRoutine(self, Waiter(c.wait, c.seconds, op, &resumedAt));
    EXPECT_EQ(resumedAt, 0u) << "never ends inside StartRoutine";
  });
  for (int f = 1; f <= 20; ++f) {
    // Posted work runs before the routines of the same frame, so the waiter resumes in frame 3 and
    // not one frame later.
    if (f == 3) PostToMainThread([op] { op->Complete(); });  // completes in frame 3, step 2
    // The wait begins in frame 1. A wait of 0.25 s takes two more frames and ends in frame 3; 0.3
    // s is passed at 0.375 s, in frame 4; at scale 0.5 a frame adds 0.0625 s, so 0.25 s takes four
    // and ends in frame 5.
    tw.Step(0.125);
  }
  EXPECT_EQ(resumedAt, c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(Engine, Waits, ::testing::ValuesIn(kWaits), [](const auto& i) { return std::string(i.param.name); });

// Counts the frames in which it was resumed. It has no end of its own, so a count that stops
// rising means something outside stopped it.
Routine Ticker(int* ticks) {
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}

Routine Prefix(std::string* out) {
  *out += "a";
  // Splits the body in two: "a" is written inside StartRoutine, "b" when a later frame resumes the
  // routine.
  co_await NextFrame{};
  *out += "b";
}

TEST(Routines, RunSynchronouslyUpToTheirFirstWait) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  std::string out;
  auto h = StartRoutine(host, Prefix(&out));
  EXPECT_EQ(out, "a");
  EXPECT_TRUE(IsRoutineRunning(h));
  tw.Step();
  EXPECT_EQ(out, "ab");
  // A routine that has run to its end counts as not running, the same answer a stopped one gives.
  EXPECT_FALSE(IsRoutineRunning(h));
}

// One way to end a routine from outside. The flag also tells whether the host is still active
// afterwards, which decides if the test can start a second routine on it.
struct StopCase {
  const char* name;
  std::function<void(lc_test::TestWorld&, Component&, RoutineHandle)> stop;
  bool hostHearsOnDeactivate;
};

// The first four take the host itself out of action and its routines end with it. The last two end
// the routine and leave the host untouched.
const StopCase kStops[] = {
    {"DeactivatingTheHostObject", [](auto&, auto& host, auto) { host.gameObject().SetActive(false); }, true},
    {"DeactivatingAParent",
     [](auto&, auto& host, auto) { host.transform().parent()->gameObject().SetActive(false); }, true},
    {"DisablingTheComponent", [](auto&, auto& host, auto) { host.SetEnabled(false); }, true},
    {"DestroyingTheHost", [](auto& tw, auto& host, auto) { tw.world().Destroy(host.gameObject()); }, true},
    {"StopRoutine", [](auto&, auto&, auto h) { StopRoutine(h); }, false},
    {"StopAllRoutines", [](auto&, auto& host, auto) { StopAllRoutines(host); }, false},
};

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, EndTheRoutine) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& parent = tw.Create("parent");
  auto& host = tw.Create("host", &parent.transform()).AddComponent<lc_test::Spy>(j);
  int ticks = 0;
  auto h = StartRoutine(host, Ticker(&ticks));
  tw.Step(lc_test::TestWorld::kFrame, 3);
  // The first wait began before any frame, so it ends in the first step and three frames give
  // three ticks.
  EXPECT_EQ(ticks, 3);
  GetParam().stop(tw, host, h);
  tw.Step(lc_test::TestWorld::kFrame, 3);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(IsRoutineRunning(h));
  // When the host is destroyed, OnDeactivate comes at the end of the next frame, so this is
  // counted after the steps.
  EXPECT_EQ(std::count(j.begin(), j.end(), "host.OnDeactivate"), GetParam().hostHearsOnDeactivate ? 1 : 0);
  if (!GetParam().hostHearsOnDeactivate) {
    // The host itself goes on; a new routine runs.
    StartRoutine(host, Ticker(&ticks));
    tw.Step();
    // Just the new routine adds a tick; if the old one were still alive, this would be 5.
    EXPECT_EQ(ticks, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, Stops, ::testing::ValuesIn(kStops), [](const auto& i) { return std::string(i.param.name); });

TEST(Routines, ReactivationDoesNotRestartAStoppedRoutine) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  int ticks = 0;
  StartRoutine(host, Ticker(&ticks));
  tw.Step();
  // Switching off and on between two frames is enough to end the routine for good. If it were
  // merely paused, the three frames below would bring ticks to 4.
  host.gameObject().SetActive(false);
  host.gameObject().SetActive(true);
  tw.Step(lc_test::TestWorld::kFrame, 3);
  EXPECT_EQ(ticks, 1);
}

TEST(Routines, ARoutineOnAnInactiveHostIsNotStarted) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  host.gameObject().SetActive(false);
  std::string out;
  // A refused start gives a handle that tests false and logs one error. The body isn't entered at
  // all, so not even the "a" before the first wait is written.
  EXPECT_FALSE(StartRoutine(host, Prefix(&out)));
  EXPECT_EQ(out, "");
  EXPECT_EQ(tw.Errors().size(), 1u);
}

// self points to the caller's variable, which is filled in when StartRoutine returns. The routine
// must therefore wait once before it reads the handle.
Routine StopsItself(RoutineHandle* self, int* steps) {
  ++*steps;
  co_await NextFrame{};
  StopRoutine(*self);
  ++*steps;  // runs: a routine stopped while it runs ends at its next wait
  co_await NextFrame{};
  ++*steps;
}

TEST(Routines, StoppingItselfEndsAtTheNextWait) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  // Declared ahead of the call because its address is passed to the routine that the call starts.
  RoutineHandle h;
  int steps = 0;
  h = StartRoutine(host, StopsItself(&h, &steps));
  tw.Step(lc_test::TestWorld::kFrame, 4);
  // One step is counted during the start and one in frame 1, after the stop. The third would need
  // the second wait to end, and it doesn't.
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(IsRoutineRunning(h));
}

Routine Nested(Component* host, std::string* out) {
  *out += "outer ";
  // The inner routine runs up to its own first wait inside this call, so its "a" is written before
  // the outer routine reaches a wait.
  StartRoutine(*host, Prefix(out));
  co_await WaitForEndOfFrame{};
  *out += " end";
}

TEST(Routines, StartedFromInsideARoutine) {
  lc_test::Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  std::string out;
  StartRoutine(host, Nested(&host, &out));
  EXPECT_EQ(out, "outer a");
  tw.Step();
  // Both resume in the same frame: the inner one writes "b" in the routine step, then the outer
  // one writes " end" in the end-of-frame step.
  EXPECT_EQ(out, "outer ab end");
}

Routine EndOfFrameTwice(std::vector<uint64_t>* frames) {
  co_await WaitForEndOfFrame{};
  frames->push_back(Time::frameCount());
  co_await WaitForEndOfFrame{};  // begun in step 10: ends in the next frame's step 10
  frames->push_back(Time::frameCount());
}

TEST(Routines, AnEndOfFrameWaitBegunAtTheEndOfAFrameEndsInTheNextOne) {
  lc_test::Journal j;
  lc_test::TestWorld tw;
  auto& host = tw.Create("host").AddComponent<lc_test::Spy>(j);
  std::vector<uint64_t> frames;
  StartRoutine(host, EndOfFrameTwice(&frames));
  tw.Step(lc_test::TestWorld::kFrame, 3);
  // If the second wait were picked up by the same end-of-frame pass, this would be 1, 1. The third
  // frame adds nothing because the routine has finished.
  EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2}));
}

}  // namespace
