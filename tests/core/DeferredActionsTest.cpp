/*
 * Pins down when GameMgr runs callbacks handed to it for later, and what happens when they fail,
 * are stopped or lose their host. The tests step a headless world by fixed frame times and read
 * counters that the callbacks capture by reference. DelayAction and taskDelayAction ignore the
 * time scale, while DelayActionUseCoroutine follows the game clock and can be cancelled through
 * GameStopCoroutine or GameStopAllCoroutine. The host is a GameMgr whose first frame has already
 * passed when a test body starts.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameMgr.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "CoreFixture.h"

using VantorFramework::GameMgr;

class DeferredActionsTest : public CoreFixture {
 protected:
  // The base set-up comes first, because BareGameMgr creates an object in the world and steps a
  // frame.
  void SetUp() override {
    CoreFixture::SetUp();
    mgr = &BareGameMgr();
  }
  // Owned by the test world, not by the fixture, so it must not be used once the host object has
  // been destroyed.
  GameMgr* mgr = nullptr;
};

TEST_F(DeferredActionsTest, ZeroWallClockDelayRunsInsideTheCall) {
  int runs = 0;
  mgr->DelayAction(0, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  // 0.4 ms is treated like zero: the action has run before the call returns, so a caller must
  // expect its callback before it holds the task.
  auto task = mgr->taskDelayAction(0.0004f, [&] { ++runs; });  // under one whole millisecond
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(task->isDone());
}

TEST_F(DeferredActionsTest, WallClockDelayIgnoresTheTimeScale) {
  int runs = 0;
  // At scale 0 the game clock stands still, so only unscaled frame time can bring the action on.
  platform::Time::SetTimeScale(0);
  auto task = mgr->taskDelayAction(0.25f, [&] { ++runs; });
  // Two frames of 0.1 s reach 0.2 s, short of the 0.25 s delay; the next two reach 0.4 s and pass
  // it.
  Step(0.1, 2);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(task->isDone());
  Step(0.1, 2);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(task->isDone());
  EXPECT_TRUE(task->error.empty());
}

TEST_F(DeferredActionsTest, AFailingWallClockActionIsLoggedNotThrown) {
  // A zero delay runs the action inside the call, so the exception would reach the caller if
  // DelayAction did not catch and log it.
  EXPECT_NO_THROW(mgr->DelayAction(0, [] { throw std::runtime_error("toast gone"); }));
  auto task = mgr->taskDelayAction(0.05f, [] { throw std::runtime_error("late failure"); });
  Step(0.1);
  EXPECT_TRUE(task->isDone());
  // A failed task still counts as done; the error text, which stays empty after a normal run, is
  // what tells the two apart.
  EXPECT_EQ(task->error, "late failure");
  EXPECT_EQ(CountLines("toast gone"), 1);
  EXPECT_EQ(CountLines("late failure"), 1);
}

TEST_F(DeferredActionsTest, WallClockActionsPendingWhenTheHostGoesAwayNeverRun) {
  int runs = 0;
  mgr->DelayAction(0.2f, [&] { ++runs; });
  // The host goes before any frame has passed. The 0.5 s of frames that follow would cover the 0.2
  // s delay, so a count of zero shows the pending action was dropped with it.
  World().Destroy(mgr->gameObject());
  Step(0.1, 5);
  EXPECT_EQ(runs, 0);
}

TEST_F(DeferredActionsTest, GameClockDelays) {
  struct Case {
    const char* what;
    float delay;
    float scale;
    std::vector<double> frames;  // frame durations stepped after the call
    int runsAfter;
  };
  // Four 0.1 s frames total 0.4 s, under the 0.5 s delay; a fifth of 0.15 s makes 0.55 s and the
  // action runs. At scale 0 even 1.5 s of frames add nothing to the game clock, but a zero delay
  // needs only a frame, not game time.
  const Case cases[] = {
      {"zero runs one frame later", 0, 1, {1.0 / 60}, 1},
      {"zero waits for a frame even at scale 0", 0, 0, {1.0 / 60}, 1},
      {"not before the delay", 0.5f, 1, {0.1, 0.1, 0.1, 0.1}, 0},
      {"after the delay", 0.5f, 1, {0.1, 0.1, 0.1, 0.1, 0.15}, 1},
      {"held while the clock stands", 0.5f, 0, {0.5, 0.5, 0.5}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Time::SetTimeScale(c.scale);
    int runs = 0;
    mgr->DelayActionUseCoroutine(c.delay, [&runs] { ++runs; });
    // Unlike DelayAction, a zero delay does not run inside the call here.
    EXPECT_EQ(runs, 0);
    for (double dt : c.frames) Step(dt);
    EXPECT_EQ(runs, c.runsAfter);
    // Two cases end with their routine still waiting. It holds a reference to this pass's counter,
    // so it has to be stopped before the counter goes out of scope.
    mgr->GameStopAllCoroutine();
  }
}

TEST_F(DeferredActionsTest, CountDownReportsWhatRemains) {
  struct Case {
    float interval, step;
    std::vector<float> reported;
  };
  // What is reported is the time left after each step, not the starting value: 3 with step 1 gives
  // 2, 1, 0. An interval of zero or less reports nothing and goes straight to completion.
  const Case cases[] = {
      {3, 1, {2, 1, 0}},
      {1, 0.5f, {0.5f, 0}},
      {0, 1, {}},
      {-2, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    std::vector<float> reported;
    std::vector<uint64_t> stepFrames;
    uint64_t doneFrame = 0;
    int done = 0;
    mgr->StartCountDownt(
        c.interval, c.step,
        [&](float remaining) {
          reported.push_back(remaining);
          stepFrames.push_back(platform::Time::frameCount());
        },
        [&] {
          ++done;
          doneFrame = platform::Time::frameCount();
        });
    if (c.interval <= 0) {
      EXPECT_EQ(done, 1);  // at once, inside the call
    }
    // Frames of 0.25 s divide both step lengths exactly, so no rounding creeps in. Forty of them
    // make 10 s, well past the longest interval of 3 s, and end the loop if completion does not
    // come.
    for (int i = 0; i < 40 && !done; ++i) Step(0.25);
    EXPECT_EQ(reported, c.reported);
    ASSERT_EQ(done, 1);
    if (!stepFrames.empty()) {
      // Completion comes in the same frame as the final report of 0, not one step later.
      EXPECT_EQ(doneFrame, stepFrames.back());
    }
    for (size_t i = 1; i < stepFrames.size(); ++i) {
      // A step of 1 gives 1 / 0.25 = 4 frames between reports, and a step of 0.5 gives 2.
      EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], static_cast<uint64_t>(c.step / 0.25f));
    }
  }
}

TEST_F(DeferredActionsTest, BadArgumentsAreRefusedWithAClearError) {
  // A step of 0 would not reduce the remaining time, so the count-down could not end.
  EXPECT_THROW(mgr->StartCountDownt(3, 0, nullptr, nullptr), std::invalid_argument);
  EXPECT_THROW(mgr->DelayAction(-1, [] {}), std::invalid_argument);
  EXPECT_THROW(mgr->DelayActionUseCoroutine(1, nullptr), std::invalid_argument);
}

TEST_F(DeferredActionsTest, StoppingRoutines) {
  int first = 0, second = 0;
  auto a = mgr->DelayActionUseCoroutine(0.2f, [&] { ++first; });
  mgr->DelayActionUseCoroutine(0.2f, [&] { ++second; });
  // Both routines wait the same 0.2 s, so the second one running while the first does not shows
  // that only the given handle was stopped.
  mgr->GameStopCoroutine(a);
  Step(0.1, 3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  mgr->DelayActionUseCoroutine(0.2f, [&] { ++first; });
  mgr->WaitEndOfFrame([&] { ++first; });
  // The handle passed here was stopped earlier, yet the unrelated routines end too, including the
  // end-of-frame wait.
  mgr->GameStopAllCoroutine(a);
  Step(0.1, 3);
  EXPECT_EQ(first, 0);
}

namespace {
// Notes where drawing and the end of each frame fall.
struct FrameMarks : platform::EngineSystem {
  // Borrowed, so the journal must outlive this object.
  std::vector<std::string>& journal;
  explicit FrameMarks(std::vector<std::string>& j) : journal(j) {}
  void OnRender() override { journal.push_back("f" + std::to_string(platform::Time::frameCount()) + " drawn"); }
  void OnFrameEnd() override { journal.push_back("f" + std::to_string(platform::Time::frameCount()) + " ends"); }
};
}  // namespace

// An end-of-frame callback sees the next frame as drawn, and runs before that frame is over.
TEST_F(DeferredActionsTest, EndOfFrameRunsInTheNextFrameAfterItIsDrawn) {
  std::vector<std::string> journal;
  FrameMarks marks(journal);
  tw->engine().AddSystem(marks);
  const uint64_t next = platform::Time::frameCount() + 1;
  auto mark = [&](const char* what) { return "f" + std::to_string(next) + " " + what; };
  mgr->WaitEndOfFrame([&] { journal.push_back("f" + std::to_string(platform::Time::frameCount()) + " callback"); });
  EXPECT_TRUE(journal.empty());
  Step();
  EXPECT_EQ(journal, (std::vector<std::string>{mark("drawn"), mark("callback"), mark("ends")}));
  // A null callback is accepted, and one more frame carries the wait to the point where it would
  // have been called.
  EXPECT_NO_THROW(mgr->WaitEndOfFrame(nullptr));
  Step();
  // The system lives on this test's stack, so the engine has to let go of it before the test
  // returns.
  tw->engine().RemoveSystem(marks);
}

TEST_F(DeferredActionsTest, AFailingGameClockCallbackEndsOnlyItsRoutine) {
  int later = 0;
  // This routine fails at 0.1 s while the other still waits for 0.2 s, so the later one can run
  // only if the failure stays inside its own routine.
  mgr->DelayActionUseCoroutine(0.1f, [] { throw std::runtime_error("retry failed"); });
  mgr->DelayActionUseCoroutine(0.2f, [&] { ++later; });
  Step(0.1, 3);
  EXPECT_EQ(later, 1);
  EXPECT_GE(CountLines("retry failed"), 1);
}
