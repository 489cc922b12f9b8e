// The tween service: loop due times that never drift, kill, value tweens, re-entrancy.
#include <gtest/gtest.h>

#include <cstdint>

#include "../support/test_world.h"
#include "platform/frame.h"
#include "platform/tween.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------------------------------------
// Loop due times under frame-time patterns

std::vector<double> Fixed(double dt, int n) { return std::vector<double>(static_cast<size_t>(n), dt); }

// Deterministic frame lengths in seconds: the seed advances by a linear congruential step that
// wraps at 32 bits, and its upper 24 bits over 2^24 give a fraction in [0, 1). Between 8 and 50 ms
// a fraction of 0.5 gives 0.029. The same seed repeats the same frames.
std::vector<double> Jitter(double minMs, double maxMs, uint32_t seed, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out.push_back((minMs + (maxMs - minMs) * (seed >> 8) / double(1u << 24)) / 1000);
  }
  return out;
}

std::vector<double> Concat(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Pattern {
  const char* name;
  float period;
  std::vector<double> frames;
  int framesWithThreeCompletions;
};

// In the three-period case 0.3 s have passed when the 1.55 s frame brings the total to 1.85 s, so
// the dues at 0.5, 1.0 and 1.5 s fall in that one frame. The 0.3 s stalls are shorter than the
// 0.37 s period and cannot hold two. In the last row 0.125 and 0.25 are exact in binary, so the
// clock meets the due time with equality.
const Pattern kPatterns[] = {
    {"Steady60", 0.37f, Fixed(1.0 / 60, 240), 0},
    {"Jitter8To50ms", 0.37f, Jitter(8, 50, 7, 200), 0},
    {"Jitter8To50msOtherSeed", 0.1f, Jitter(8, 50, 12345, 200), 0},
    {"StallOf300msEvery40Frames", 0.37f, Concat({Fixed(1.0 / 60, 40), {0.3}, Fixed(1.0 / 60, 40), {0.3}, Fixed(1.0 / 60, 40)}), 0},
    {"OneFrameSpansThreePeriods", 0.5f, Concat({Fixed(0.1, 3), {1.55}, Fixed(0.1, 10)}), 1},
    {"FramesEndExactlyOnDueTimes", 0.25f, Fixed(0.125, 40), 0},
};

class LoopDueTimes : public ::testing::TestWithParam<Pattern> {};

// Records frame, due time and stamp of the completions, then recomputes the schedule from start
// and period and compares with exact equality. A loop that counted its next period from a late
// frame would drift and fail.
TEST_P(LoopDueTimes, EachCompletionRunsInTheFirstFrameThatReachesItsExactDueTime) {
  const Pattern& p = GetParam();
  lc_test::TestWorld tw;
  tw.Step(0.125);  // start off zero
  struct Completion {
    uint64_t frame;
    std::optional<double> due;
    double stamp;
  };
  std::vector<Completion> got;
  // The step above was frame 1, so index 0 holds its clock and frame f sits at f - 1. The loop
  // starts here, so a completion comes in frame 2 at the earliest and the index f - 2 used below
  // stays in range.
  std::vector<double> frameClock{Time::timeAsDouble()};  // by frame number - 1
  const double start = Time::timeAsDouble();
  int stepCompletes = 0;
  auto loop = Tweens::DelayedCall(p.period, [&] { got.push_back({Time::frameCount(), Tweens::CurrentDueTime(), Tweens::StampTime()}); })
                  .SetLoops(-1)
                  .OnStepComplete([&] { ++stepCompletes; });
  for (double dt : p.frames) {
    tw.Step(dt);
    frameClock.push_back(Time::timeAsDouble());
    EXPECT_FALSE(Tweens::CurrentDueTime()) << "only while a completion runs";
    EXPECT_EQ(Tweens::StampTime(), Time::timeAsDouble());
  }
  EXPECT_TRUE(loop.IsActive());

  // Uses the same multiplication as the due times below, so rounding falls the same way in both
  // when a frame ends on a due time.
  size_t expected = 0;
  while (start + (expected + 1) * static_cast<double>(p.period) <= frameClock.back()) ++expected;
  ASSERT_EQ(got.size(), expected);
  EXPECT_EQ(stepCompletes, static_cast<int>(expected));
  EXPECT_EQ(loop.CompletedLoops(), static_cast<int>(expected));
  std::map<uint64_t, int> perFrame;
  for (size_t i = 0; i < got.size(); ++i) {
    const double due = start + (i + 1) * static_cast<double>(p.period);
    ASSERT_TRUE(got[i].due);
    EXPECT_EQ(*got[i].due, due) << "completion " << i + 1 << " (exact, not accumulated)";
    EXPECT_EQ(got[i].stamp, due);
    const uint64_t f = got[i].frame;
    EXPECT_GE(frameClock[f - 1], due) << "completion " << i + 1 << " ran before its due time";
    // The previous frame's clock must still be short of the due time; with the check above, this
    // leaves a single possible frame.
    EXPECT_LT(frameClock[f - 2], due) << "completion " << i + 1 << " ran a frame late";
    ++perFrame[f];
  }
  EXPECT_EQ(std::count_if(perFrame.begin(), perFrame.end(), [](auto& e) { return e.second == 3; }), p.framesWithThreeCompletions);
}

INSTANTIATE_TEST_SUITE_P(Engine, LoopDueTimes, ::testing::ValuesIn(kPatterns), [](const auto& i) { return std::string(i.param.name); });

TEST(Tweens, GameClockLoopStandsStillAtScaleZeroAndResumesInPhase) {
  lc_test::TestWorld tw;
  std::vector<double> dues, wallDues;
  Tweens::DelayedCall(0.5f, [&] { dues.push_back(*Tweens::CurrentDueTime()); }).SetLoops(-1);
  Tweens::DelayedCall(0.5f, [&] { wallDues.push_back(*Tweens::CurrentDueTime()); }, true).SetLoops(-1);
  tw.Run(0.75, 0.125);
  Time::SetTimeScale(0);
  tw.Run(3, 0.125);
  EXPECT_EQ(dues.size(), 1u);
  EXPECT_EQ(wallDues, (std::vector<double>{0.5, 1, 1.5, 2, 2.5, 3, 3.5})) << "the wall clock runs on";
  Time::SetTimeScale(1);
  tw.Run(0.75, 0.125);
  EXPECT_EQ(dues, (std::vector<double>{0.5, 1.0, 1.5}));
}

TEST(Tweens, ZeroDelayRunsNextFrameAndCallbacksRunInOrder) {
  lc_test::TestWorld tw;
  std::vector<std::string> j;
  auto note = [&](const char* what) { return [&j, what] { j.push_back("f" + std::to_string(Time::frameCount()) + ":" + what); }; };
  tw.Step(0.125);
  Tweens::DelayedCall(0, note("zero"));
  Tweens::DelayedCall(0.25f, note("callback"))
      .SetLoops(3)
      .OnStepComplete(note("step"))
      .OnComplete(note("complete"))
      .OnUpdate(note("update"))
      .OnKill(note("kill"));
  tw.Step(0.125, 6);
  // The delayed call is made at 0.125, so its completions are due at 0.375, 0.625 and 0.875, in
  // frames 3, 5 and 7. OnUpdate follows the step in frames 3 and 5, but precedes the callback in
  // frame 7, where the kill comes last.
  EXPECT_EQ(j, (std::vector<std::string>{"f2:zero", "f2:update", "f3:callback", "f3:step", "f3:update", "f4:update",
                                         "f5:callback", "f5:step", "f5:update", "f6:update", "f7:update",
                                         "f7:callback", "f7:step", "f7:complete", "f7:kill"}));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

namespace {
// Makes, in one frame's OnFirstFrame or OnUpdate, a zero-delay call and a watcher (a tween whose
// OnUpdate polls, as the swipe check does), noting the frame each first runs in.
struct MakesTweensInAFrame : Component {
  bool inFirstFrame = false;
  // Frame numbers, with 0 standing for not yet; OnUpdate also relies on this to make its tweens
  // only once.
  uint64_t madeIn = 0, zeroRanIn = 0, watcherFirstRanIn = 0;
  void Make() {
    madeIn = Time::frameCount();
    Tweens::DelayedCall(0, [this] { zeroRanIn = Time::frameCount(); });
    Tweens::DelayedCall(0.5f, {}).OnUpdate([this] {
      if (!watcherFirstRanIn) watcherFirstRanIn = Time::frameCount();
    });
  }
  void OnFirstFrame() override {
    if (inFirstFrame) Make();
  }
  void OnUpdate() override {
    if (!inFirstFrame && !madeIn) Make();
  }
};
}  // namespace

// Tweens advance after the components' hooks in a frame; one made there starts in the next
// frame, like one made anywhere else, and a zero delay is one frame.
TEST(Tweens, TweensMadeInAFramesHooksStartInTheNextFrame) {
  for (bool inFirstFrame : {true, false}) {
    SCOPED_TRACE(inFirstFrame ? "OnFirstFrame" : "OnUpdate");
    lc_test::TestWorld tw;
    tw.Step();
    auto& maker = tw.Create("maker").AddComponent<MakesTweensInAFrame>();
    maker.inFirstFrame = inFirstFrame;
    tw.Step(lc_test::TestWorld::kFrame, 3);
    ASSERT_NE(maker.madeIn, 0u);
    EXPECT_EQ(maker.zeroRanIn, maker.madeIn + 1);
    EXPECT_EQ(maker.watcherFirstRanIn, maker.madeIn + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Kill

struct KillCase {
  const char* name;
  bool virtualValue;  // a value tween 0 -> 10 over 1 s instead of a delayed call
  bool complete;
  std::vector<std::string> journal;
  float value;
};

// After 0.25 s of a linear 0 to 10 over 1 s the value is 2.5, which a plain kill leaves in place.
// A completing kill runs the step and complete hooks before the kill hook, and for a delayed call
// its callback first.
const KillCase kKills[] = {
    {"DelayedCallWithoutCompleting", false, false, {"kill"}, 0},
    {"DelayedCallCompleting", false, true, {"callback", "step", "complete", "kill"}, 0},
    {"ValueWithoutCompletingKeepsItsValue", true, false, {"kill"}, 2.5f},
    {"ValueCompletingJumpsToTheEnd", true, true, {"step", "complete", "kill"}, 10},
};

class Kill : public ::testing::TestWithParam<KillCase> {};

TEST_P(Kill, RunsTheCompletionOnlyWhenAsked) {
  const auto& c = GetParam();
  lc_test::TestWorld tw;
  std::vector<std::string> j;
  float value = 0;
  auto note = [&](const char* what) { return [&j, what] { j.push_back(what); }; };
  Tween t = c.virtualValue ? Tweens::Virtual(0, 10, 1, [&](float v) { value = v; }).SetEase(Ease::Linear)
                           : Tweens::DelayedCall(1, note("callback"));
  t.OnStepComplete(note("step")).OnComplete(note("complete")).OnKill(note("kill"));
  tw.Step(0.25);
  t.Kill(c.complete);
  EXPECT_FALSE(t.IsActive());
  // Two more seconds go well past the 1 s end, so a tween still running after the kill would show
  // as an extra journal entry or a changed value.
  tw.Step(0.25, 8);
  EXPECT_EQ(j, c.journal);
  EXPECT_EQ(value, c.value);
  t.Kill(true);  // a stale handle is harmless
  EXPECT_EQ(j, c.journal);
}

INSTANTIATE_TEST_SUITE_P(Engine, Kill, ::testing::ValuesIn(kKills), [](const auto& i) { return std::string(i.param.name); });

TEST(Tweens, KillByTargetAndAll) {
  lc_test::TestWorld tw;
  int a = 0, b = 0;
  // The targets serve only as identities: two tweens share a and one has b, so killing by &a
  // returns 2, then 0, and leaves one for KillAll.
  Tweens::DelayedCall(1, [] {}).SetTarget(&a);
  Tweens::DelayedCall(1, [] {}).SetTarget(&a).SetLoops(-1);
  Tweens::DelayedCall(1, [] {}).SetTarget(&b);
  EXPECT_EQ(Tweens::Kill(&a), 2);
  EXPECT_EQ(Tweens::Kill(&a), 0);
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  EXPECT_EQ(Tweens::KillAll(), 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_FALSE(Tween().IsActive());
}

// ---------------------------------------------------------------------------------------------
// Value tweens

struct ValueCase {
  const char* name;
  std::function<Tween(lc_test::TestWorld&, float&)> make;
  std::vector<float> perFrame;  // value after each frame of 0.25 s
};

// The default ease follows 1 - (1 - t)^2, so t = 0.25 gives 0.4375. With a 0.5 s delay v is still
// 0 after the first frame and takes the start value 1 when the delay ends. The two-loop row shows
// 0, not 1, at 0.5 s because the second loop begins on that boundary; only the last loop leaves
// the end value.
const ValueCase kValues[] = {
    {"VirtualLinear", [](auto&, float& v) { return Tweens::Virtual(0, 10, 1, [&v](float x) { v = x; }).SetEase(Ease::Linear); },
     {2.5f, 5, 7.5f, 10, 10}},
    {"DefaultEaseIsOutQuad", [](auto&, float& v) { return Tweens::Virtual(0, 1, 1, [&v](float x) { v = x; }); },
     {0.4375f, 0.75f, 0.9375f, 1, 1}},
    {"ToReadsItsStartWhenItStarts",
     [](auto&, float& v) {
       v = 4;
       return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 8, 1).SetEase(Ease::Linear);
     },
     {5, 6, 7, 8, 8}},
    {"DelayWaitsBeforeTheFirstValue",
     [](auto&, float& v) { return Tweens::Virtual(1, 2, 0.5f, [&v](float x) { v = x; }).SetEase(Ease::Linear).SetDelay(0.5f); },
     {0, 1, 1.5f, 2, 2}},
    {"RestartLoopsStartOverFromTheBeginning",
     [](auto&, float& v) { return Tweens::Virtual(0, 1, 0.5f, [&v](float x) { v = x; }).SetEase(Ease::Linear).SetLoops(2); },
     {0.5f, 0, 0.5f, 1, 1}},
    {"MoveLinear",
     [](auto& tw, float& v) {
       auto& go = tw.Create("mover");
       return Tweens::Move(go.transform(), {4, 0, 0}, 1).SetEase(Ease::Linear).OnUpdate([&v, &go] { v = go.transform().position().x; });
     },
     {1, 2, 3, 4, 4}},  // OnUpdate runs in the completing frame too, with the end value
    {"MoveSpeedBased",
     [](auto& tw, float& v) {
       auto& go = tw.Create("mover");
       // The distance to (4, 0, 0) is 5, but v follows x alone: 4 units in 2 s, or 0.5 a frame.
       // Five frames make 1.25 s, so the move is still under way at the last sample.
       go.transform().localPosition = {0, 3, 0};
       return Tweens::Move(go.transform(), {4, 0, 0}, 2.5f).SetEase(Ease::Linear).SetSpeedBased().OnUpdate([&v, &go] {
         v = go.transform().position().x;
       });
     },
     {0.5f, 1, 1.5f, 2, 2.5f}},  // 5 units at 2.5 units per second: 2 s
    {"ScaleLinear",
     [](auto& tw, float& v) {
       auto& go = tw.Create("scaler");
       return Tweens::Scale(go.transform(), {3, 3, 1}, 0.5f).SetEase(Ease::Linear).OnUpdate([&v, &go] { v = go.transform().localScale.x; });
     },
     {2, 3, 3, 3, 3}},
};

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, FollowTheClock) {
  lc_test::TestWorld tw;
  float v = 0;
  GetParam().make(tw, v);
  std::vector<float> got;
  for (size_t i = 0; i < GetParam().perFrame.size(); ++i) {
    tw.Step(0.25);
    got.push_back(v);
  }
  ASSERT_EQ(got.size(), GetParam().perFrame.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], GetParam().perFrame[i], 1e-5f) << "frame " << i + 1;
  EXPECT_TRUE(tw.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Engine, Values, ::testing::ValuesIn(kValues), [](const auto& i) { return std::string(i.param.name); });

TEST(Tweens, MoveEndsQuietlyWhenItsObjectIsDestroyed) {
  lc_test::TestWorld tw;
  auto& go = tw.Create("mover");
  bool killed = false;
  auto t = Tweens::Move(go.transform(), {4, 0, 0}, 1).OnKill([&] { killed = true; });
  tw.Step(0.25);
  // Destroys the target a quarter of the way through; the steps that follow must end the tween
  // through OnKill without an error.
  tw.world().Destroy(go);
  tw.Step(0.25, 2);
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(killed);
  EXPECT_TRUE(tw.Errors().empty());
}

// ---------------------------------------------------------------------------------------------
// Re-entrancy

TEST(Tweens, ATweenStartedInsideACompletionStartsOnThatDueTime) {
  lc_test::TestWorld tw;
  std::vector<double> dues;
  // The outer completion due at 0.5 runs in the frame at 0.6, yet the inner call counts from 0.5
  // and is due at 0.75, not 0.85. The second, due at 1.0 and run at 1.2, gives 1.25.
  Tweens::DelayedCall(0.5f, [&] {
    Tweens::DelayedCall(0.25f, [&] { dues.push_back(*Tweens::CurrentDueTime()); });
  }).SetLoops(2);
  tw.Run(2, 0.3);  // frames at 0.3, 0.6, ...: every completion runs late
  EXPECT_EQ(dues, (std::vector<double>{0.75, 1.25}));
}

TEST(Tweens, ManyTweensStartedAndKilledFromCallbacksAreSafe) {
  lc_test::TestWorld tw;
  int fired = 0;
  std::vector<Tween> spawned;
  Tweens::DelayedCall(0.1f, [&] {
    for (auto& t : spawned) t.Kill();
    for (int i = 0; i < 50; ++i) spawned.push_back(Tweens::DelayedCall(0.05f, [&] { ++fired; }));
    // Counted from the loop's due time of 0.1, the new calls would be due at 0.15 and could fire
    // within the three steps; fired staying 0 shows that the kill reached them.
    Tweens::KillAll();  // kills the new ones and the loop itself, from inside its own callback
  }).SetLoops(-1);
  tw.Step(0.1, 3);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_TRUE(tw.Errors().empty());
}

}  // namespace
