// The loop scheduler and the slot on the real stage, checked on the voice commands the mixer
// performed: restarts on the sample of their due time, joins in phase with the grid, loops
// per cycle, mutes, settings pause, restart and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "StageFixture.h"
#include "core/TimeMgr.h"
#include "platform/animator.h"
#include "platform/tween.h"
#include "ui/screens/ScreenCommon.h"

using platform::VoiceEventKind;
using VantorFramework::GeneralVariables;

namespace {
constexpr int64_t kLoop = 96000;  // Mode1: 2.0 s
// Frames that never line up with the 2 s grid, so every restart runs late in its frame.
constexpr double kOddFrame = 0.023;
}  // namespace

class SchedulerTest : public StageFixture {
 protected:
  /// Puts `beat` on slot `slot` now and returns the game time of the frame.
  double Drop(int slot, const char* beat) {
    Slot(slot).ApplyBeat(beat);
    return platform::Time::timeAsDouble();
  }

  /// From 10 s: beat_01 on slot 0 and beat_02 on slot 1 at t0, slot 1 muted at t0 + muteAfter.
  /// Returns t0.
  double TwoBeatsThenMuteTheSecond(double muteAfter) {
    StartStage();
    RunTo(10.0, kOddFrame);
    const double t0 = Drop(0, "beat_01");
    Drop(1, "beat_02");
    RunTo(t0 + muteAfter, kOddFrame);
    Events().onPauseBeat.Raise(&Slot(1));
    return t0;
  }
};

TEST_F(SchedulerTest, TheFirstBeatSetsTheGridAndRestartsLandOnTheirSample) {
  StartStage();
  RunTo(10.0, kOddFrame);
  const double t0 = Drop(0, "beat_01");
  ASSERT_EQ(Gameplay()->dictTweenBeatLoop.size(), 1u);
  RunTo(t0 + 7.0, kOddFrame);

  const auto starts = StartsOf(0);
  ASSERT_EQ(starts.size(), 4u) << "the add, then t0 + 2, + 4, + 6";
  for (size_t k = 0; k < starts.size(); ++k) {
    const double due = t0 + 2.0 * static_cast<double>(k);
    EXPECT_EQ(starts[k].e.stamp, due) << "restart " << k;
    EXPECT_EQ(starts[k].e.frame, FrameOf(due)) << "restart " << k;
    EXPECT_EQ(starts[k].e.pos, 0) << "restart " << k;
    EXPECT_EQ(starts[k].tag.beat, "beat_01");
    if (k > 0) {
      EXPECT_EQ(starts[k].e.frame - starts[k - 1].e.frame, kLoop);
    }
  }
  EXPECT_GE(tw->CountLines("GameplayMgr: 1 loop(s) running"), 4);
}

// Times in seconds after the first beat (cycle 1) was dropped on slot 0.
struct JoinCase {
  const char* name;
  const char* before;  // a cycle-2 beat dropped on slot 2 at `beforeAt`, or none
  double beforeAt;
  const char* beat;    // the beat that joins, on slot 1
  int cycle;
  double addAt;
  double clipStart;   // where the joined clip's position 0 lies: the pass it joins began there
  double nextReplay;  // where the loop it joins replays it from the start
  double pressAt = -1;  // when set, dropped as a drag drops: from a tween made then, in its update
};

class JoinTest : public SchedulerTest, public ::testing::WithParamInterface<JoinCase> {};

// Measured on the voice log without folding: a join a whole pass off lands as far off here.
TEST_P(JoinTest, AJoinStartsInThePassOfTheLoopItJoins) {
  const JoinCase c = GetParam();
  StartStage();
  RunTo(10.0, kOddFrame);
  const double t0 = Drop(0, "beat_01");
  if (c.before) {
    RunTo(t0 + c.beforeAt, kOddFrame);
    Drop(2, c.before);
  }
  double joinedAt = -1;
  if (c.pressAt >= 0) {
    RunTo(t0 + c.pressAt, kOddFrame);
    platform::Tweens::DelayedCall(10.f, {}).OnUpdate([&] {
      if (joinedAt < 0 && platform::Time::timeAsDouble() >= t0 + c.addAt - 1e-9) joinedAt = Drop(1, c.beat);
    });
    RunTo(t0 + c.addAt, kOddFrame);
    ASSERT_GE(joinedAt, 0);
  } else {
    RunTo(t0 + c.addAt, kOddFrame);
    joinedAt = Drop(1, c.beat);
  }
  EXPECT_EQ(Slot(1).cycleLoop, c.cycle);
  RunTo(t0 + c.nextReplay + 0.5, kOddFrame);

  const auto starts = StartsOf(1);
  ASSERT_GE(starts.size(), 2u);
  EXPECT_EQ(starts[0].e.stamp, joinedAt) << "a join starts at the frame's time";
  EXPECT_GT(starts[0].e.pos, 0);
  EXPECT_LE(std::abs(Origin(starts[0]) - FrameOf(t0 + c.clipStart)), 1) << "rounding of the single-precision phase only";
  EXPECT_EQ(starts[1].e.stamp, t0 + c.nextReplay);
  EXPECT_EQ(starts[1].e.frame, FrameOf(t0 + c.nextReplay));
  EXPECT_EQ(starts[1].e.pos, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, JoinTest,
    ::testing::Values(
        JoinCase{"Cycle1", nullptr, 0, "beat_02", 1, 3.3, 2.0, 4.0},
        // No cycle-2 loop yet: the phase comes from the running loop's elapsed time, and the
        // cycle's loop begins at the next restart. On an even boundary the pass runs out there...
        JoinCase{"Cycle2BeforeItsLoopBeginsOnAnEvenBoundary", nullptr, 0, "beat_08", 2, 3.3, 0.0, 4.0},
        // ... on an odd one the new loop replays it halfway through its pass.
        JoinCase{"Cycle2BeforeItsLoopBeginsOnAnOddBoundary", nullptr, 0, "beat_08", 2, 5.0, 4.0, 6.0},
        // Its own loop runs, begun on an odd boundary (6): a whole cycle-1 period from the grid
        // of the first loop folded by four seconds.
        JoinCase{"Cycle2OntoItsOwnLoopBegunOnAnOddBoundary", "beat_09", 5.0, "beat_08", 2, 7.3, 6.0, 10.0},
        // The same, dropped from a drag's tween begun before that loop: the tween updates after
        // the first loop and before the younger one, in the frame of the drop.
        JoinCase{"Cycle2DraggedOntoItsOwnLoopBegunDuringTheDrag", "beat_09", 5.0, "beat_08", 2, 7.3, 6.0, 10.0, 5.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, ANewCycleGetsItsLoopOnTheNextBoundaryAndKeepsItsOwnPeriod) {
  StartStage();
  RunTo(10.0, kOddFrame);
  const double t0 = Drop(0, "beat_01");
  RunTo(t0 + 3.3, kOddFrame);
  Drop(1, "beat_08");
  EXPECT_EQ(Gameplay()->dictTweenBeatLoop.count(2), 0u) << "no cycle-2 loop before the next restart";
  RunTo(t0 + 4.1, kOddFrame);
  EXPECT_EQ(Gameplay()->dictTweenBeatLoop.count(2), 1u);
  RunTo(t0 + 12.5, kOddFrame);

  std::vector<double> stamps;
  for (const auto& s : StartsOf(1)) {
    stamps.push_back(s.e.stamp);
    if (stamps.size() > 1) {
      EXPECT_EQ(s.e.frame, FrameOf(s.e.stamp));
      EXPECT_EQ(s.e.pos, 0);
    }
  }
  EXPECT_EQ(stamps.size(), 4u);
  ASSERT_GE(stamps.size(), 4u);
  EXPECT_EQ(stamps[1], t0 + 4.0) << "replayed from the start where its loop is created";
  EXPECT_EQ(stamps[2], t0 + 8.0);
  EXPECT_EQ(stamps[3], t0 + 12.0);
  EXPECT_TRUE(tw->CountLines("GameplayMgr: 2 loop(s) running") >= 1);
}

TEST_F(SchedulerTest, RemovingEveryBeatKillsTheLoopsAndTheNextBeatStartsANewGrid) {
  StartStage();
  RunTo(10.0, kOddFrame);
  Drop(0, "beat_01");
  RunTo(11.0, kOddFrame);
  Drop(1, "beat_08");
  RunTo(12.5, kOddFrame);
  Slot(0).RemoveBeat();
  Slot(1).RemoveBeat();
  EXPECT_TRUE(Gameplay()->dictTweenBeatLoop.empty());
  EXPECT_EQ(Gameplay()->CountSlotFilled(), 0);
  const size_t startsBefore = StartsOf(0).size() + StartsOf(1).size();
  RunTo(17.3, kOddFrame);
  EXPECT_EQ(StartsOf(0).size() + StartsOf(1).size(), startsBefore) << "no loop restarts an empty stage";
  EXPECT_EQ(EventsOf(0, VoiceEventKind::Stop).size(), 1u);
  EXPECT_EQ(EventsOf(1, VoiceEventKind::Stop).size(), 1u);

  const double t1 = Drop(2, "beat_03");
  RunTo(t1 + 2.5, kOddFrame);
  const auto starts = StartsOf(2);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].e.stamp, t1 + 2.0);
  EXPECT_EQ(starts[1].e.frame, FrameOf(t1 + 2.0));
}

TEST_F(SchedulerTest, AMutedSlotIsSkippedAtRestartsAndRejoinsAtTheCurrentPhase) {
  const double t0 = TwoBeatsThenMuteTheSecond(0.7);
  EXPECT_TRUE(Slot(1).IsPausing());
  EXPECT_EQ(Gameplay()->dictTweenBeatLoop.size(), 1u) << "muting leaves the loops running";
  RunTo(t0 + 5.1, kOddFrame);
  Events().onResumeBeat.Raise(&Slot(1));
  EXPECT_FALSE(Slot(1).IsPausing());
  RunTo(t0 + 6.5, kOddFrame);

  ASSERT_EQ(EventsOf(1, VoiceEventKind::Pause).size(), 1u);
  const auto s1 = StartsOf(1);
  // The add (superseded on its sample by the loop's first replay), the rejoin, then t0 + 6.
  ASSERT_EQ(s1.size(), 3u);
  EXPECT_EQ(s1[0].e.stamp, t0);
  EXPECT_NEAR(static_cast<double>(s1[1].e.pos) / kRate, 1.1, 0.03);
  EXPECT_LE(std::abs(Origin(s1[1]) - FrameOf(t0 + 4.0)), 1) << "back in phase";
  EXPECT_EQ(s1[2].e.frame, FrameOf(t0 + 6.0));
  EXPECT_EQ(StartsOf(0).size(), 4u) << "the other slot went on: t0, +2, +4, +6";
}

namespace {
/// Runs an action once from its OnUpdate: inside a frame, before the loops' updates, where a
/// tap on the option menu lands too.
class RunInUpdate : public platform::Component {
 public:
  std::function<void()> action;
  void OnUpdate() override {
    if (auto a = std::exchange(action, nullptr)) a();
  }
};
}  // namespace

TEST_F(SchedulerTest, AnUnmuteHandledBeforeTheLoopsUpdateStillLandsOnTheGrid) {
  const double t0 = TwoBeatsThenMuteTheSecond(0.7);
  RunTo(t0 + 5.1, kOddFrame);
  auto& runner = tw->Create("Runner").AddComponent<RunInUpdate>();
  runner.action = [this] { Events().onResumeBeat.Raise(&Slot(1)); };
  RunTo(t0 + 5.5, kOddFrame);
  ASSERT_FALSE(Slot(1).IsPausing());
  const auto s1 = StartsOf(1);
  ASSERT_EQ(s1.size(), 2u);
  EXPECT_LE(std::abs(Origin(s1[1]) - FrameOf(t0 + 4.0)), 1) << "the rejoin keeps the grid, not last frame's phase";
}

TEST_F(SchedulerTest, UnmutingTheOthersResumesEveryOtherSlotAlsoThoseMutedOneByOne) {
  StartStage();
  RunTo(10.0, kOddFrame);
  Drop(0, "beat_01");
  Drop(1, "beat_02");
  Drop(2, "beat_03");
  RunTo(10.5, kOddFrame);
  Events().onPauseBeat.Raise(&Slot(2));
  RunTo(10.8, kOddFrame);
  Events().onPauseOtherBeats.Raise(&Slot(0));
  EXPECT_FALSE(Slot(0).IsPausing());
  EXPECT_TRUE(Slot(1).IsPausing());
  EXPECT_TRUE(Slot(2).IsPausing());
  RunTo(12.5, kOddFrame);
  EXPECT_EQ(StartsOf(1).size(), 1u) << "muted slots are skipped at the restart at 12";
  EXPECT_EQ(StartsOf(0).size(), 2u);
  Events().onResumeOtherBeats.Raise(&Slot(0));
  EXPECT_FALSE(Slot(1).IsPausing());
  EXPECT_FALSE(Slot(2).IsPausing());
  RunTo(14.5, kOddFrame);
  for (int s : {1, 2}) {
    const auto starts = StartsOf(s);
    ASSERT_EQ(starts.size(), 3u) << "slot " << s;
    EXPECT_LE(std::abs(Origin(starts[1]) - FrameOf(12.0 + (StartsOf(0)[0].e.stamp - 10.0))), 1) << "slot " << s;
    EXPECT_EQ(starts[2].e.frame, StartsOf(0)[2].e.frame) << "slot " << s << " restarts with the others";
  }
}

TEST_F(SchedulerTest, TheSettingsPauseFreezesEverythingAndTheLoopsResumeInPhase) {
  const double t0 = TwoBeatsThenMuteTheSecond(0.4);
  RunTo(t0 + 1.3, kOddFrame);
  // What the settings popup does when it is shown, and when it is hidden 3 s of wall clock later.
  platform::Time::SetTimeScale(0);
  Gameplay()->PauseAllSlot();
  RunWall(3.0, kOddFrame);
  const double frozen = platform::Time::timeAsDouble();
  EXPECT_NEAR(frozen, t0 + 1.3, kOddFrame + 1e-9);
  platform::Time::SetTimeScale(1);
  Gameplay()->ResumeAllSlot();
  RunTo(t0 + 4.5, kOddFrame);

  const auto pauses = EventsOf(0, VoiceEventKind::Pause);
  const auto resumes = EventsOf(0, VoiceEventKind::Resume);
  ASSERT_EQ(pauses.size(), 1u);
  ASSERT_EQ(resumes.size(), 1u);
  EXPECT_EQ(resumes[0].e.pos, pauses[0].e.pos) << "the clip goes on where it stopped";
  EXPECT_GE(resumes[0].e.frame - pauses[0].e.frame, std::llround(2.9 * kRate)) << "silent while the popup was open";
  EXPECT_TRUE(EventsOf(1, VoiceEventKind::Resume).empty()) << "a muted slot stays silent after the popup closes";
  EXPECT_TRUE(Slot(1).IsPausing());
  const auto starts = StartsOf(0);
  ASSERT_EQ(starts.size(), 4u) << "add, resume, t0 + 2, t0 + 4";
  EXPECT_EQ(starts[2].e.stamp, t0 + 2.0);
  EXPECT_EQ(starts[2].e.frame - Origin(resumes[0]), kLoop) << "the restart after the popup is on the resumed clip's grid";
  EXPECT_EQ(starts[3].e.frame - starts[2].e.frame, kLoop);
}

// The popup opens in the frame where a restart is due, before the loops' update runs it.
TEST_F(SchedulerTest, ARestartRunInTheFrameThePopupOpensIsHeldWithTheOthers) {
  StartStage();
  RunTo(10.0, kOddFrame);
  const double t0 = Drop(0, "beat_01");
  RunTo(t0 + 1.99, kOddFrame);
  auto& runner = tw->Create("Runner").AddComponent<RunInUpdate>();
  runner.action = [] { screens::HoldClock(); };
  tw->Step(kOddFrame);
  ASSERT_GT(platform::Time::timeAsDouble(), t0 + 2.0) << "the restart at t0 + 2 is due in the frame the popup opened";
  EXPECT_FALSE(Slot(0).soundBeat->isPlaying()) << "silent while the popup is open";
  RunWall(1.0, kOddFrame);
  ASSERT_TRUE(screens::ReleaseClock());
  RunTo(t0 + 3.0, kOddFrame);
  Drop(1, "beat_02");
  RunTo(t0 + 3.3, kOddFrame);

  const int64_t a = Slot(0).soundBeat->timeSamples() % kLoop, b = Slot(1).soundBeat->timeSamples() % kLoop;
  EXPECT_LE(std::min(std::llabs(a - b), kLoop - std::llabs(a - b)), 2)
      << "a slot joining after the popup is in phase with the one restarted under it (samples " << a << ", " << b << ")";
}

TEST_F(SchedulerTest, ClosingTheSettingsLeavesASoundThatHadEndedForItsNextRestart) {
  StartStage();
  RunTo(10.0, kOddFrame);
  const double t0 = Drop(0, "beat_08");  // cycle 2: restarts every 4 s
  RunTo(t0 + 0.5, kOddFrame);
  Drop(1, "beat_02");  // cycle 1: its 2 s clip ends at t0 + 2, its loop begins at t0 + 4
  RunTo(t0 + 2.5, kOddFrame);
  ASSERT_FALSE(Slot(1).soundBeat->isPlaying());
  platform::Time::SetTimeScale(0);
  Gameplay()->PauseAllSlot();
  RunWall(1.0, kOddFrame);
  platform::Time::SetTimeScale(1);
  Gameplay()->ResumeAllSlot();
  RunTo(t0 + 4.5, kOddFrame);

  const auto starts = StartsOf(1);
  ASSERT_EQ(starts.size(), 2u) << "the join, then its cycle's first restart; nothing when the popup closed";
  EXPECT_EQ(starts[1].e.stamp, t0 + 4.0);
  const auto others = EventsOf(0, VoiceEventKind::Start);
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(starts[1].e.frame, others[1].e.frame) << "restarted with the cycle-2 slot";
  EXPECT_TRUE(EventsOf(1, VoiceEventKind::Resume).empty());
  EXPECT_EQ(EventsOf(0, VoiceEventKind::Resume).size(), 1u) << "the paused slot plays on";
}

TEST_F(SchedulerTest, RestartEmptiesEverySlotKillsTheLoopsAndClearsTheDrag) {
  StartStage();
  RunTo(10.0, kOddFrame);
  Drop(0, "beat_01");
  Drop(3, "beat_08");
  RunTo(12.5, kOddFrame);
  GeneralVariables::isDraggingBeat = true;
  Events().onRestart.Raise();
  EXPECT_FALSE(GeneralVariables::isDraggingBeat);
  EXPECT_TRUE(Gameplay()->dictTweenBeatLoop.empty());
  EXPECT_EQ(Gameplay()->CountSlotFilled(), 0);
  for (auto* slot : Gameplay()->Slots()) {
    EXPECT_TRUE(slot->isEmpty);
    EXPECT_FALSE(slot->beatGuyAnimator);
  }
  RunTo(16.5, kOddFrame);
  EXPECT_EQ(EventsOf(0, VoiceEventKind::Stop).size(), 1u);
  EXPECT_EQ(EventsOf(3, VoiceEventKind::Stop).size(), 1u);
  EXPECT_EQ(StartsOf(0).size(), 2u) << "nothing after the restart";
}

TEST_F(SchedulerTest, TheStageHasItsSlotsInRowOrderAndQuittingClearsIt) {
  StartStage();
  const auto slots = Gameplay()->Slots();
  ASSERT_GE(slots.size(), 7u);
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i]->slotIndex, static_cast<int>(i));
    EXPECT_TRUE(slots[i]->isEmpty);
    ASSERT_NE(platform::World::Current().Get(slots[i]->defaultGuy), nullptr) << "stand-by figure of slot " << i;
  }
  EXPECT_EQ(slots[0]->gameObject().GetComponent<platform::SortingGroup>()->sortingOrder, 0);
  EXPECT_EQ(slots.back()->gameObject().GetComponent<platform::SortingGroup>()->sortingOrder, 1);
  Slot(0).ApplyBeat("beat_01");
  RunTo(1.0);
  Gameplay()->QuitGame();
  EXPECT_TRUE(Gameplay()->Slots().empty());
  EXPECT_TRUE(Gameplay()->dictTweenBeatLoop.empty());
  RunTo(1.2);
  EXPECT_EQ(EventsOf(0, VoiceEventKind::Stop).size(), 1u);
  EXPECT_TRUE(tw->Errors().empty()) << tw->Errors().front();
}
