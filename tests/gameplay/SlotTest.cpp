// The slot's own rules on the real stage: clip indices of joins and restarts, the swipe and
// the tap, the stand-by figure after a removal, and the pacing mark of the drop interstitial.
#include <gtest/gtest.h>

#include "StageFixture.h"
#include "core/TimeMgr.h"
#include "platform/animator.h"

using platform::VoiceEventKind;
using VantorFramework::GeneralVariables;

namespace {
// A character with three clips, for the folding of clip indices.
constexpr const char* kThreeClips = R"({
  "name": "beat_three",
  "components": [
    {"type": "SkeletonAnimation", "skeleton": "Characters/beat_07/skeleton",
     "material": "Characters/CharacterMaterial", "animation": "Idle_1", "loop": true},
    {"type": "SlotConfig", "cycleLoop": 1,
     "frequenceSounds": ["Beats/Mode1/beat_07_0", "Beats/Mode1/beat_07_1", "Beats/Mode1/beat_01_0"]},
    {"type": "AudioSource", "clip": "Beats/Mode1/beat_07_0"}
  ]})";
}  // namespace

class SlotTest : public StageFixture {
 protected:
  // Registers the test character under its own id in the running game's data, so it needs a
  // started stage and has to come before the ApplyBeat that names it: an id missing from the data
  // makes ApplyBeat throw.
  void AddThreeClipBeat() {
    DataBeat beat;
    beat.id = "beat_three";
    beat.guyPrefab = platform::Prefab::FromJson(kThreeClips, "Test/beat_three");
    Game()->gameDataMgr->dictDataBeat[beat.id] = beat;
  }
  // Reads track 0 of the character's animation. The slot must hold a beat, since an emptied slot
  // has no animator to dereference.
  float TrackTime(int slot) {
    return Slot(slot).beatGuyAnimator->state()->GetCurrent(0)->trackTime;
  }
};

struct ClipCase {
  const char* beat;
  int lastRestartIndex;  // the clip index the last restart of any slot started
  // The last restart's index modulo the beat's clip count: 4 over three clips gives 1.
  int joinedClip;
  // True where the join takes clip 1, so the animation has to skip the stretch that belongs to
  // clip 0.
  bool animPastClip0;
  // One past the joined clip, wrapped at the clip count: 1 of two clips wraps to 0, 1 of three
  // goes on to 2.
  int nextRestartClip;
};

class ClipIndexTest : public SlotTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipIndexTest, AJoinFoldsTheLastRestartsClipIndexIntoItsOwnClips) {
  const ClipCase c = GetParam();
  StartStage();
  AddThreeClipBeat();
  RunTo(2.0);
  Slot(0).ApplyBeat("beat_01");
  RunTo(2.5);
  // Set after slot 0's drop, which writes this global itself through its immediate replay, and
  // before the join that reads it.
  GeneralVariables::currentIndexClipBeat = c.lastRestartIndex;
  Slot(1).ApplyBeat(c.beat);
  // Read in the frame of the join, while it still holds the phase that join used, about 0.5 s
  // here.
  const float phase = GeneralVariables::timeBeatPlaying;
  const float clip0 = Slot(1).frequenceSounds[0]->length();
  // One animation track spans the clips in order, so joining clip 1 at phase 0.5 with a 2 s clip 0
  // means track time 2.5.
  EXPECT_FLOAT_EQ(TrackTime(1), c.animPastClip0 ? phase + clip0 : phase);
  // Far enough to pass the restart at 4.0 and short of the one at 6.0, hence exactly two starts:
  // the join and one restart.
  RunTo(4.3);
  const auto starts = StartsOf(1);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].tag.clip, c.joinedClip);
  // The sound starts where the loop it joins has got to (slot 0's, begun at 2.0), whichever
  // clip it holds before: one sample for the single-precision phase.
  EXPECT_NEAR(static_cast<double>(Origin(starts[0])), static_cast<double>(FrameOf(2.0)), 1.0);
  EXPECT_EQ(starts[1].tag.clip, c.nextRestartClip);
  EXPECT_EQ(starts[1].e.pos, 0);
  EXPECT_EQ(Slot(1).soundBeat->clip(), Slot(1).frequenceSounds[static_cast<size_t>(c.nextRestartClip)]);
}

INSTANTIATE_TEST_SUITE_P(Indices, ClipIndexTest,
                         ::testing::Values(ClipCase{"beat_07", 1, 1, true, 0}, ClipCase{"beat_07", 0, 0, false, 1},
                                           ClipCase{"beat_three", 4, 1, true, 2}, ClipCase{"beat_01", 3, 0, false, 0}),
                         [](const auto& info) {
                           // The index is part of the name because beat_07 appears twice and test
                           // names must be unique.
                           return std::string(info.param.beat) + "_after" + std::to_string(info.param.lastRestartIndex);
                         });

TEST_F(SlotTest, TheFirstBeatIsReplayedAtOnceWithTheNextClip) {
  StartStage();
  RunTo(1.0);
  // With two clips, index 1 makes the join take clip 1; the loop created by this first beat then
  // replays at once with clip 0 and leaves 0 in the global.
  GeneralVariables::currentIndexClipBeat = 1;
  Slot(2).ApplyBeat("beat_07");
  EXPECT_FLOAT_EQ(TrackTime(2), 0.f) << "replayed from the start of clip 0";
  EXPECT_EQ(GeneralVariables::currentIndexClipBeat, 0);
  RunTo(1.2);
  const auto starts = StartsOf(2);
  ASSERT_EQ(starts.size(), 1u) << "the join and the replay fall on one sample; the replay wins";
  EXPECT_EQ(starts[0].tag.clip, 0) << "joined with clip 1, replayed with clip (1 + 1) mod 2";
  EXPECT_EQ(starts[0].e.pos, 0);
}

TEST_F(SlotTest, AMutedSlotKeepsItsClipIndexAndUnmutingTakesTheLastRestarts) {
  StartStage();
  RunTo(1.0);
  GeneralVariables::currentIndexClipBeat = 0;
  Slot(0).ApplyBeat("beat_07");  // joins with clip 0, replayed at once with clip 1; clip 0 at 3, clip 1 at 5
  Slot(1).ApplyBeat("beat_10");  // joins with clip 1; its next pass would be clip 0
  RunTo(1.5);
  Slot(1).PauseBeat();
  // This index already points at the next clip to play: having joined with clip 1 of two, the slot
  // holds (1 + 1) mod 2 = 0.
  const int kept = Slot(1).currentIndexSound;
  EXPECT_EQ(kept, 0);
  // Passes slot 0's restarts at 3 and 5, so the global index ends at 1 and differs from the kept
  // 0. Only then can the clip started by the unmute show which of the two was used.
  RunTo(5.5);
  EXPECT_EQ(Slot(1).currentIndexSound, kept) << "restarts skip a muted slot";
  EXPECT_EQ(GeneralVariables::currentIndexClipBeat, 1) << "slot 0's restart at 5 started clip 1";
  Slot(1).ResumeBeat();
  RunTo(5.6);
  const auto starts = StartsOf(1);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].tag.clip, 1) << "the clip of the last restart, not the kept index";
  EXPECT_EQ(Slot(1).soundBeat->clip(), Slot(1).frequenceSounds[1]);
}

TEST_F(SlotTest, AnUnmuteOntoTheClipItsSourceDoesNotHoldStartsAtTheLoopsPhase) {
  StartStage();
  RunTo(1.0);
  GeneralVariables::currentIndexClipBeat = 0;
  Slot(0).ApplyBeat("beat_07");  // clip 1 from 1.0, clip 0 from 3.0
  Slot(1).ApplyBeat("beat_10");  // joins with clip 1
  RunTo(1.5);
  Slot(1).PauseBeat();
  RunTo(3.5);
  // Guards the premise: the muted slot was skipped at 3.0, so its source still holds clip 1 while
  // the last restart played clip 0. The unmute therefore has to swap the clip and still seek into
  // it.
  ASSERT_EQ(Slot(1).soundBeat->clip(), Slot(1).frequenceSounds[1]);
  Slot(1).ResumeBeat();
  RunTo(3.6);
  const Voice unmute = StartsOf(1).back();
  EXPECT_EQ(unmute.tag.clip, 0) << "the clip of the last restart";
  // Unmuted at 3.5, the clip must begin about 0.5 s in, which puts its position 0 at the restart
  // of 3.0. One sample is allowed for rounding.
  EXPECT_NEAR(static_cast<double>(Origin(unmute)), static_cast<double>(FrameOf(3.0)), 1.0);
}

struct SwipeCase {
  const char* name;
  double moveAfter;  // seconds after the press
  float dy;          // world units, negative is down
  bool removed;
};

class SwipeTest : public SlotTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeTest, ADownwardSwipeWithinHalfASecondRemovesTheCharacter) {
  const SwipeCase c = GetParam();
  StartStage();
  RunTo(1.0);
  Slot(4).ApplyBeat("beat_02");
  RunTo(1.5);
  const platform::Vec2 from = ScreenOfSlot(4);
  const auto pos = Slot(4).transform().position();
  // The end point is dy away from a spot one unit above the slot's position, so a dy of -0.9 ends
  // 0.1 above that position.
  const platform::Vec2 to = ScreenOf({pos.x, pos.y + 1.0f + c.dy, 0});
  platform::Input::InjectPress(0, from);
  // The press gets a frame of its own, so the swipe's time runs from it and not from the move.
  tw->Step();
  RunTo(platform::Time::timeAsDouble() + c.moveAfter);
  platform::Input::InjectMove(0, to);
  tw->Step();
  tw->Step();
  // Checked with the finger still down: the move alone has to remove the character, without
  // waiting for the release.
  EXPECT_EQ(Slot(4).isEmpty, c.removed) << c.name;
  EXPECT_EQ(Gameplay()->CountSlotFilled(), c.removed ? 0 : 1) << c.name;
  platform::Input::InjectRelease(0, to);
  tw->Step();
  RunTo(platform::Time::timeAsDouble() + 0.3);
  EXPECT_EQ(EventsOf(4, VoiceEventKind::Stop).size(), c.removed ? 1u : 0u) << c.name;
  EXPECT_EQ(Slot(4).isEmpty, c.removed) << c.name << ": releasing changes nothing";
}

// Each refused case breaks one condition of the first: too late, wrong direction, too short. The
// names hold spaces and dots, which test names can't, so they serve only in failure messages.
INSTANTIATE_TEST_SUITE_P(Swipes, SwipeTest,
                         ::testing::Values(SwipeCase{"down 0.9 at 0.2 s", 0.2, -0.9f, true},
                                           SwipeCase{"down 0.9 at 0.6 s", 0.6, -0.9f, false},
                                           SwipeCase{"up 0.9 at 0.2 s", 0.2, 0.9f, false},
                                           SwipeCase{"down 0.7 at 0.2 s", 0.2, -0.7f, false}));

TEST_F(SlotTest, ATapOnAFilledSlotSelectsItAndATapOnAnEmptyOneDoesNot) {
  StartStage();
  RunTo(1.0);
  // The selection is a global, so it is cleared for the null check below to mean that these taps
  // selected nothing.
  GeneralVariables::slotSelected = {};
  // Slot 3 is tapped empty here and filled further down, so the same spot on the screen gives both
  // outcomes.
  for (int slot : {5, 3}) {
    platform::Input::InjectPress(0, ScreenOfSlot(slot));
    tw->Step();
    platform::Input::InjectRelease(0, ScreenOfSlot(slot));
    tw->Step();
  }
  EXPECT_EQ(GeneralVariables::slotSelected.get(), nullptr);
  Slot(3).ApplyBeat("beat_03");
  platform::Input::InjectPress(0, ScreenOfSlot(3));
  tw->Step();
  platform::Input::InjectRelease(0, ScreenOfSlot(3));
  tw->Step();
  EXPECT_EQ(GeneralVariables::slotSelected.get(), &Slot(3));
  EXPECT_FALSE(Slot(3).isEmpty) << "a tap is not a swipe";
}

TEST_F(SlotTest, RemovingPlaysRemoveThenAnIdleAndResettingDoesNeither) {
  StartStage();
  RunTo(1.0);
  Slot(0).ApplyBeat("beat_01");
  Slot(1).ApplyBeat("beat_02");
  // Looks the stand-by figure up through the world and dereferences it unchecked, which is why
  // slot 0's figure is asserted first.
  auto animatorOf = [](SlotBeatController& s) {
    return platform::World::Current().Get(s.defaultGuy)->GetComponent<platform::Animator>();
  };
  ASSERT_NE(platform::World::Current().Get(Slot(0).defaultGuy), nullptr) << FirstError();
  RunTo(1.5);
  Slot(0).RemoveBeat();
  ASSERT_NE(animatorOf(Slot(0))->currentState(), nullptr);
  EXPECT_EQ(animatorOf(Slot(0))->currentState()->name, "Remove");
  EXPECT_TRUE(animatorOf(Slot(0))->gameObject().activeSelf());
  RunTo(2.05);
  // A starts-with test: any of the idle states will do, as long as "Remove" has given way to one
  // 0.55 s after the removal.
  EXPECT_EQ(animatorOf(Slot(0))->currentState()->name.rfind("Idle_", 0), 0u);
  EXPECT_GE(animatorOf(Slot(0))->speed, 1.f);
  EXPECT_LE(animatorOf(Slot(0))->speed, 1.2f);

  const auto* before = animatorOf(Slot(1))->currentState();
  const int resets = tw->CountLines("reset slot");
  Slot(1).ResetSlot();
  EXPECT_EQ(tw->CountLines("reset slot"), resets + 1);
  EXPECT_EQ(animatorOf(Slot(1))->currentState(), before) << "a reset plays no animation";
  EXPECT_TRUE(Slot(1).isEmpty);
  // Two beats were dropped and RemoveBeat took the count to 1. ResetSlot empties slot 1 but leaves
  // the count there, so a caller that resets a slot can't rely on the count following.
  EXPECT_EQ(Gameplay()->CountSlotFilled(), 1) << "a reset raises no event";
}

TEST_F(SlotTest, MutingGivesTheMutedLookAndFreezesTheAnimation) {
  StartStage();
  RunTo(1.0);
  Slot(0).ApplyBeat("beat_01");
  auto& anim = *Slot(0).beatGuyAnimator;
  // The look before muting is pinned first, so the checks after ResumeBeat show a return to it.
  EXPECT_EQ(anim.material().GetFloat("_FillPhase"), 0.f);
  Slot(0).PauseBeat();
  EXPECT_EQ(anim.material().GetFloat("_FillPhase"), 0.5f);
  EXPECT_EQ(anim.timeScale(), 0.f);
  Slot(0).ResumeBeat();
  EXPECT_EQ(anim.material().GetFloat("_FillPhase"), 0.f);
  EXPECT_EQ(anim.timeScale(), 1.f);
}

TEST_F(SlotTest, TheFirstBeatMarksTheDropInterstitialClockAndLaterOnesKeepItWhileTheKeyIsOff) {
  StartStage();
  RunTo(3.0);
  // A value no game time can have, so the next check can pass only if the drop wrote the mark.
  VantorFramework::TimeMgr::lastTimeShowInterDragItem = -1;
  Slot(0).ApplyBeat("beat_01");
  EXPECT_FLOAT_EQ(VantorFramework::TimeMgr::lastTimeShowInterDragItem, platform::Time::time());
  // Coarse frames cover the 67 s quickly; the second drop comes at 70, so a rewritten mark could
  // not be mistaken for the 3.0 of the first.
  RunTo(70.0, 0.25);
  Slot(1).ApplyBeat("beat_02");
  EXPECT_FLOAT_EQ(VantorFramework::TimeMgr::lastTimeShowInterDragItem, 3.0f) << "IsShowInterDragItem is off by default";
}

TEST_F(SlotTest, AnUnknownBeatIsRefusedAndLeavesTheSlotEmpty) {
  StartStage();
  RunTo(1.0);
  EXPECT_THROW(Slot(0).ApplyBeat("beat_99"), std::out_of_range);
  // The exception has to leave before the slot is marked filled or counted, or a failed drop would
  // block the slot.
  EXPECT_TRUE(Slot(0).isEmpty);
  EXPECT_EQ(Gameplay()->CountSlotFilled(), 0);
}
