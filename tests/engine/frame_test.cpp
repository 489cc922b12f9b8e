// The frame: its order, the clocks, posting, wall-clock actions and failures at each boundary.
#include <gtest/gtest.h>

#include <thread>

#include "../support/test_world.h"
#include "platform/frame.h"
#include "platform/tween.h"
#include "spy.h"

using namespace platform;
using lc_test::Journal;
using lc_test::Spy;

namespace {

// Stands in for an engine system and journals its four hooks, each line led by the number of the
// frame step it belongs to. It keeps a reference to the journal, so the journal has to outlive it.
struct RecordingSystem : EngineSystem {
  explicit RecordingSystem(Journal& j) : j(j) {}
  void OnInput() override { j.push_back("3 input"); }
  void OnLateUpdate() override { j.push_back("8 late update"); }
  void OnRender() override { j.push_back("9 render"); }
  void OnFrameEnd() override { j.push_back("11 frame end"); }
  Journal& j;
};

// Writes one line after one wait; endOfFrame picks which wait. The text is taken by value because
// the coroutine goes on after the caller's argument is gone, while the journal is a bare pointer
// and must stay alive until the routine ends.
Routine Note(Journal* j, std::string line, bool endOfFrame) {
  if (endOfFrame)
    co_await WaitForEndOfFrame{};
  else
    co_await NextFrame{};
  j->push_back(line);
}

// Arms one thing for each step, runs a single frame and compares the whole journal, so a missing,
// extra or misplaced line fails.
TEST(Frame, StepsRunInTheDocumentedOrder) {
  Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  RecordingSystem sys(j);
  tw.engine().AddSystem(sys);
  auto& host = tw.Create("host").AddComponent<Spy>(j);
  tw.Create("doomed").AddComponent<Spy>(j);
  // Marked before the frame begins, so this object gets no OnFirstFrame or OnUpdate, just its two
  // teardown hooks between steps 10 and 11.
  tw.world().Destroy(*tw.world().Find("doomed"));
  StartRoutine(host, Note(&j, "6 routine", false));
  StartRoutine(host, Note(&j, "10 end of frame", true));
  // The arming order differs from the run order on purpose: the posted work is armed last and
  // still comes out first, so the result can't come from the order of these calls.
  Tweens::DelayedCall(0, [&] { j.push_back("7 tween (game)"); });
  Tweens::DelayedCall(0, [&] { j.push_back("7 tween (wall)"); }, true);
  RunAfterRealtime(0, [&] { j.push_back("8 wall-clock action"); });
  PostToMainThread([&] { j.push_back("2 posted"); });
  // Drops the OnCreate and OnActivate lines that AddComponent has already written for both
  // objects.
  j.clear();
  tw.Step();
  EXPECT_EQ(j, (Journal{"2 posted", "3 input", "host.OnFirstFrame", "host.OnUpdate", "6 routine", "7 tween (game)",
                        "7 tween (wall)", "8 wall-clock action", "8 late update", "9 render", "10 end of frame",
                        "doomed.OnDeactivate", "doomed.OnDestroyed", "11 frame end"}));
  // sys is declared after tw and is destroyed before it, so it has to leave the engine while both
  // still exist.
  tw.engine().RemoveSystem(sys);
}

TEST(Frame, ClocksAdvanceInDoublePrecision) {
  lc_test::TestWorld tw;
  EXPECT_EQ(Time::frameCount(), 0u);
  tw.Step(0.25);
  Time::SetTimeScale(0.5f);
  EXPECT_EQ(Time::deltaTime(), 0.25f) << "the scale applies from the next frame";
  tw.Step(0.25);
  // Frame 1 adds 0.25 at scale 1 and frame 2 adds 0.25 * 0.5 = 0.125, which gives 0.375; the
  // unscaled clock adds 0.25 twice. These values are exact in binary, so plain equality works.
  EXPECT_EQ(Time::timeAsDouble(), 0.375);
  EXPECT_EQ(Time::unscaledTimeAsDouble(), 0.5);
  EXPECT_EQ(Time::deltaTime(), 0.125f);
  EXPECT_EQ(Time::unscaledDeltaTime(), 0.25f);
  // A negative scale is clamped to zero, so game time can stand still but not run backwards.
  Time::SetTimeScale(-3);
  EXPECT_EQ(Time::timeScale(), 0);
  // An hour of 60 fps frames: the double clock stays within a microsecond of the exact sum.
  Time::SetTimeScale(1);
  // 216000 frames of 1/60 s make 3600 s on top of the 0.5 s already run, and 216002 frames with
  // the two before.
  for (int i = 0; i < 216000; ++i) tw.Step(1.0 / 60);
  EXPECT_NEAR(Time::unscaledTimeAsDouble(), 3600.5, 1e-6);
  EXPECT_EQ(Time::frameCount(), 216002u);
  // The last step is shortened to what is left, so four frames add exactly 1 s and not the 1.2 s
  // of four full steps.
  tw.engine().Run(1.0, 0.3);  // 0.3, 0.3, 0.3, 0.1
  EXPECT_EQ(Time::frameCount(), 216006u);
  EXPECT_NEAR(Time::unscaledTimeAsDouble(), 3601.5, 1e-6);
}

TEST(Frame, EachEngineIsCurrentWhileItLives) {
  EXPECT_EQ(Engine::CurrentOrNull(), nullptr);
  // Two passes show that the first engine leaves nothing behind: with a clock carried over, the
  // second pass would read 2.0.
  for (int i = 0; i < 2; ++i) {
    lc_test::TestWorld tw;
    EXPECT_EQ(&Engine::Current(), &tw.engine());
    EXPECT_EQ(&World::Current(), &tw.world());
    tw.Step(1);
    EXPECT_EQ(Time::timeAsDouble(), 1.0) << "a fresh clock per engine";
  }
  EXPECT_EQ(Engine::CurrentOrNull(), nullptr);
  EXPECT_EQ(World::CurrentOrNull(), nullptr);
  // With no engine alive, the clock can still be read and gives zero.
  EXPECT_EQ(Time::timeAsDouble(), 0);
}

TEST(Frame, WorkPostedFromOtherThreadsRunsOnTheMainThreadInOrder) {
  lc_test::TestWorld tw;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> seen;
  // This flag and the vector have no lock, because the posted work touches them from the main
  // thread during Step, not from the posting threads.
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i)
        PostToMainThread([&, t, i] {
          allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
          // Packs the thread and its counter into one number: thread 2, item 17 becomes 2017,
          // which / 1000 and % 1000 take apart again. It works because i stays below 1000.
          seen.push_back(t * 1000 + i);
        });
    });
  // Joining first puts all 1000 items in the queue before the step, so a single frame has to run
  // them all.
  for (auto& th : threads) th.join();
  EXPECT_TRUE(seen.empty());
  tw.Step();
  ASSERT_EQ(seen.size(), 1000u);
  EXPECT_TRUE(allOnMain);
  // Order is promised per posting thread only; how the four threads interleave differs from run to
  // run, so each thread's items are picked out and checked alone.
  for (int t = 0; t < 4; ++t) {
    std::vector<int> mine;
    for (int v : seen)
      if (v / 1000 == t) mine.push_back(v % 1000);
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
  }
  // Work posted by posted work waits for the next frame.
  int later = 0;
  PostToMainThread([&] { PostToMainThread([&] { ++later; }); });
  tw.Step();
  EXPECT_EQ(later, 0);
  tw.Step();
  EXPECT_EQ(later, 1);
}

TEST(Frame, WallClockActionsRunByDueTimeAndIgnoreTheTimeScale) {
  Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  Time::SetTimeScale(0);
  RunAfterRealtime(0.5, [&] { j.push_back("0.5 at " + std::to_string(Time::frameCount())); });
  RunAfterRealtime(0.25, [&] { j.push_back("0.25 at " + std::to_string(Time::frameCount())); });
  RunAfterRealtime(0.3, [&] { j.push_back("0.3 at " + std::to_string(Time::frameCount())); });
  // Real time is 0.25 after frame 1 and 1.25 after frame 2. The second frame passes both 0.3 and
  // 0.5, and they run by due time although 0.5 was registered first. At scale zero the game clock
  // would have reached none of them.
  tw.Step(0.25);
  tw.Step(1);
  EXPECT_EQ(j, (Journal{"0.25 at 1", "0.3 at 2", "0.5 at 2"}));
}

// ---------------------------------------------------------------------------------------------
// Failures: logged at their boundary, the thrower ends, the frame goes on.

Routine ThrowsAfterAFrame(bool* after) {
  // Moves the throw out of StartRoutine and into the routine step of a later frame, where the
  // engine has to catch it.
  co_await NextFrame{};
  throw std::runtime_error("boom");
  *after = true;
}

// One way to fail: arm plants the throw before the first frame, and the other fields say what the
// log must show afterwards.
struct FailureCase {
  const char* name;
  std::function<void(lc_test::TestWorld&, Spy& thrower, bool& after)> arm;
  // Matched as a part of the first error, so the tween cases can stop at "#" and leave the number
  // open.
  const char* where;
  bool throwerEnds;  // the thrower is a routine or tween: it never runs again
};

// The looping 0.01 s call is shorter than a 0.02 s frame and would fail again if it survived. The
// 5 s call can't finish within the test, so just its failure can end it. The posted work throws an
// int, which has no message to log.
const FailureCase kFailures[] = {
    {"Hook",
     [](auto&, Spy& s, bool&) { s.On("OnUpdate", [](Spy&) { throw std::runtime_error("boom"); }); },
     "exception in OnUpdate of thrower (lc_test::Spy): boom", false},
    {"Routine", [](auto&, Spy& s, bool& after) { StartRoutine(s, ThrowsAfterAFrame(&after)); },
     "exception in a routine of thrower (lc_test::Spy): boom", true},
    {"TweenCallback",
     [](auto&, Spy&, bool&) { Tweens::DelayedCall(0.01f, [] { throw std::runtime_error("boom"); }).SetLoops(-1); },
     "exception in callback of tween #", true},
    {"TweenOnUpdate",
     [](auto&, Spy&, bool&) { Tweens::DelayedCall(5, [] {}).OnUpdate([] { throw std::logic_error("boom"); }); },
     "exception in OnUpdate of tween #", true},
    {"WallClockAction", [](auto&, Spy&, bool&) { RunAfterRealtime(0, [] { throw std::runtime_error("boom"); }); },
     "exception in a wall-clock delayed action: boom", true},
    {"PostedWork", [](auto&, Spy&, bool&) { PostToMainThread([] { throw 42; }); },
     "exception in posted main-thread work: unknown exception", true},
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AreLoggedAndTheFrameGoesOn) {
  const auto& c = GetParam();
  Journal j;  // before the world: teardown hooks write to it
  lc_test::TestWorld tw;
  auto& thrower = tw.Create("thrower").AddComponent<Spy>(j);
  // Created after the thrower, so in the hook case its update comes after the throw within the
  // same frame.
  auto& witness = tw.Create("witness").AddComponent<Spy>(j);
  bool after = false;
  c.arm(tw, thrower, after);
  StartRoutine(witness, Note(&j, "witness end of frame", true));
  tw.Step(0.02, 3);
  const auto errors = tw.Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find(c.where), std::string::npos) << errors[0];
  // Three frames run: a hook that throws in each gives three errors, while a routine, tween,
  // action or posted item is gone after its first.
  EXPECT_EQ(errors.size(), c.throwerEnds ? 1u : 3u) << "a throwing hook runs again; a routine or tween ends";
  EXPECT_FALSE(after);
  EXPECT_EQ(std::count(j.begin(), j.end(), "witness.OnUpdate"), 3) << "later parts of the frame still run";
  EXPECT_EQ(std::count(j.begin(), j.end(), "witness end of frame"), 1);
  // A tween whose callback threw must also leave the list of active tweens, not just fall silent.
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// The case name becomes the end of the test name, so names have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engine, Failures, ::testing::ValuesIn(kFailures), [](const auto& i) { return std::string(i.param.name); });

// Guard returns whether the callable finished. The label goes into the log line, and the call that
// succeeds logs nothing, hence exactly one error.
TEST(Frame, GuardReportsAndSwallows) {
  lc_test::TestWorld tw;
  EXPECT_TRUE(Guard("nothing", [] {}));
  EXPECT_FALSE(Guard("start-up step 3", [] { throw std::runtime_error("no network"); }));
  EXPECT_EQ(tw.Errors(), (std::vector<std::string>{"exception in start-up step 3: no network"}));
}

TEST(Frame, StepFromInsideAFrameIsRefused) {
  Journal j;
  lc_test::TestWorld tw;
  // The inner Step comes back without running a frame, so OnUpdate isn't entered again and the
  // frame count stays at 1.
  tw.Create("a").AddComponent<Spy>(j).On("OnUpdate", [&tw](Spy&) { tw.Step(); });
  tw.Step();
  EXPECT_EQ(Time::frameCount(), 1u);
  EXPECT_EQ(tw.Errors(), (std::vector<std::string>{"Engine::Step called from inside a frame; ignored"}));
}

TEST(Frame, EngineTeardownAlsoTearsDownObjectsMadeByTeardownHooks) {
  Journal j;
  {
    // The inner scope destroys the world before the journal is compared, and the journal lives on
    // to receive the teardown hooks.
    lc_test::TestWorld tw;
    // The world is still current while it tears down, so a hook can create objects in it. Teardown
    // has to go on until those are gone too, or "late" would miss its last two hooks.
    tw.Create("a").AddComponent<Spy>(j).On("OnDestroyed", [&j](Spy&) { World::Current().CreateObject("late").AddComponent<Spy>(j); });
    j.clear();
  }
  EXPECT_EQ(j, (Journal{"a.OnDeactivate", "a.OnDestroyed", "late.OnCreate", "late.OnActivate", "late.OnDeactivate",
                        "late.OnDestroyed"}));
}

}  // namespace
