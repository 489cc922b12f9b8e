// Faults a player met in the window, each reproduced through the real screens: a cycle-2 beat
// dragged across its cycle's first restart, popups that stop the clock but not the sound,
// soloing a muted character, keys acting beneath a full-screen ad, and the character menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "ScreensFixture.h"
#include "platform/engine/audio/audio_engine.h"
#include "core/GameEvents.h"
#include "platform/services/ad_overlay.h"
#include "platform/services/consent_standin.h"
#include "ui/screens/KeyShortcuts.h"

using namespace platform;
using VantorFramework::GeneralVariables;

namespace {
constexpr int64_t kPass2 = 2 * 120000;  // Mode2: 2.5 s loops, a cycle-2 pass is two of them

struct Voice {
  VoiceEvent e;
  VoiceLogTag tag;
};
}  // namespace

class PlayerFaultsTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    AudioEngine::Instance().Reset(0);
    AudioEngine::Instance().SetVoiceListener([this](const VoiceEvent& e, const VoiceLogTag& t) { voices.push_back({e, t}); });
  }
  void TearDown() override {
    AudioEngine::Instance().SetVoiceListener(nullptr);
    ScreensTest::TearDown();
  }
  std::vector<Voice> StartsOf(int slot) const {
    std::vector<Voice> out;
    for (const auto& v : voices)
      if (v.tag.slot == slot && v.e.kind == VoiceEventKind::Start) out.push_back(v);
    return out;
  }
  void RunTo(double t) {
    while (Time::timeAsDouble() < t - 1e-9) tw->Step(std::min(lc_test::TestWorld::kFrame, t - Time::timeAsDouble()));
  }
  AudioSource* SoundOf(int slot) { return Slots().at(slot)->soundBeat.get(); }
  bool Open(ObjectId id) { return screens::IsActive(id); }

  std::vector<Voice> voices;
};

// beat_19 (cycle 2) is pressed before the cycle-2 loop exists, so its drag ticker runs before
// that loop's update every frame; dropped after the loop was made it read the cycle-1 loop's
// elapsed time and joined a whole period off. Measured against the loop it joins, unfolded.
struct LateDrop {
  const char* name;
  double releaseAt;  // seconds after the first beat; the cycle-2 loop is made at 2.5
  bool inRestartFrame;
};

class CycleTwoDropTest : public PlayerFaultsTest, public ::testing::WithParamInterface<LateDrop> {};

TEST_P(CycleTwoDropTest, JoinsTheLoopOfItsOwnCycleOnItsGrid) {
  const LateDrop c = GetParam();
  LaunchWithoutTutorial();
  EnterMode(1);
  std::erase(Gameplay().beatsLock, std::string("beat_19"));
  const double t0 = Time::timeAsDouble();
  Slots().at(0)->ApplyBeat("beat_11");
  RunTo(t0 + 1.0);
  Slots().at(1)->ApplyBeat("beat_20");  // cycle 2: its loop is made at the next restart
  RunTo(t0 + 2.3);
  Hold(BeatButton("beat_19"), Over(*Slots().at(2)));
  ASSERT_TRUE(GeneralVariables::isDraggingBeat);
  if (c.inRestartFrame) {
    RunTo(t0 + c.releaseAt - 0.005);
    Input::InjectRelease(0, Over(*Slots().at(2)));
    tw->Step(0.01);  // the frame of the cycle-1 restart handles the drop
  } else {
    RunTo(t0 + c.releaseAt);
    Release(Over(*Slots().at(2)));
  }
  ASSERT_FALSE(Slots().at(2)->isEmpty);
  ASSERT_TRUE(Game().gameplayMgr->dictTweenBeatLoop.contains(2));
  const double mark2 = t0 + 2.5;  // the cycle-2 loop begins at the first loop's first restart
  RunTo(mark2 + 5.5);

  const auto joined = StartsOf(2);
  ASSERT_GE(joined.size(), 2u);
  const int64_t loopStart = AudioEngine::Instance().clockMap().FrameFor(mark2);
  const int64_t intoLoop = joined[0].e.frame - loopStart;
  ASSERT_GT(intoLoop, 0);
  ASSERT_LT(intoLoop, kPass2);
  EXPECT_LE(std::llabs(joined[0].e.pos - intoLoop), 1) << "joined " << joined[0].e.pos - intoLoop << " frames off its loop";
  // Replayed with the other cycle-2 character at that loop's next restart.
  const auto other = StartsOf(1);
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(joined[1].e.frame, loopStart + kPass2);
  EXPECT_EQ(joined[1].e.pos, 0);
  EXPECT_TRUE(std::any_of(other.begin(), other.end(), [&](const Voice& v) { return v.e.frame == joined[1].e.frame; }));
}

INSTANTIATE_TEST_SUITE_P(Drops, CycleTwoDropTest,
                         ::testing::Values(LateDrop{"AfterTheLoopWasMade", 2.6, false},
                                           LateDrop{"InTheFrameOfACycleOneRestart", 5.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A popup that stops the clock stops the sounds with it, and they play on when it closes.
class ClockPopupTest : public PlayerFaultsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClockPopupTest, PausesTheStageAndResumesItInPhase) {
  LaunchWithoutTutorial();
  EnterMode(0);
  DropBeat("beat_01", 3);
  ASSERT_FALSE(Slots().at(3)->isEmpty);
  tw->Run(0.5);
  ASSERT_TRUE(SoundOf(3)->isPlaying());
  TapPart(*Shown(UIName::UIGameplay), GetParam());
  ASSERT_EQ(Time::timeScale(), 0);
  tw->Run(3.0);  // longer than the pass: an unpaused sound would have ended
  EXPECT_FALSE(SoundOf(3)->isPlaying()) << "the sound plays on under a stopped clock";
  KeyShortcuts::Back();
  tw->Step();
  ASSERT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(SoundOf(3)->isPlaying()) << "silent after the popup closed";
  EXPECT_TRUE(std::any_of(voices.begin(), voices.end(), [](const Voice& v) { return v.tag.slot == 3 && v.e.kind == VoiceEventKind::Resume; }));
}

INSTANTIATE_TEST_SUITE_P(Popups, ClockPopupTest, ::testing::Values("bt_tutorial", "bt_setting"));

TEST_F(PlayerFaultsTest, SoloingAMutedCharacterMakesItHeard) {
  LaunchWithoutTutorial();
  EnterMode(0);
  DropBeat("beat_01", 3);
  DropBeat("beat_02", 4);
  Tap(Over(*Slots().at(3)));
  auto& menu = screens::Object(Gameplay().goMenuOption)->transform();
  ASSERT_TRUE(Open(Gameplay().goMenuOption));
  TapPart(*Shown(UIName::UIGameplay), "bt_pausecurrent");
  ASSERT_TRUE(Slots().at(3)->IsPausing());
  TapPart(*Shown(UIName::UIGameplay), "bt_pauseother");
  tw->Step();
  EXPECT_FALSE(Slots().at(3)->IsPausing());
  EXPECT_TRUE(SoundOf(3)->isPlaying());
  EXPECT_TRUE(Slots().at(4)->IsPausing());
  EXPECT_FALSE(screens::IsActive(screens::Child(Part(menu.gameObject(), "bt_pausecurrent").gameObject().id(), "on")))
      << "the mute-this switch still shows muted";
}

TEST_F(PlayerFaultsTest, KeysDoNothingUnderAFullScreenAdButEscapeClosesIt) {
  LaunchWithoutTutorial();
  bool closed = false, watched = true;
  services::ShowFullScreenPlaceholder("house", "interstitial", "unit", 30, [&](bool w) {
    closed = true;
    watched = w;
  });
  tw->Step();
  EXPECT_FALSE(KeyShortcuts::Press('3'));
  tw->Step();
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  EXPECT_EQ(Shown(UIName::UIGameplay), nullptr) << "a mode opened beneath the ad";
  EXPECT_FALSE(KeyShortcuts::Press('S'));
  tw->Step();
  EXPECT_EQ(Shown(UIName::PopupSetting), nullptr);
  EXPECT_TRUE(KeyShortcuts::Back());
  tw->Step();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(watched);
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  EXPECT_TRUE(KeyShortcuts::Press('3')) << "keys act again once the ad is gone";
}

TEST_F(PlayerFaultsTest, KeysDoNothingUnderTheConsentForm) {
  LaunchWithoutTutorial();
  services::ConsentStandIn consent{ServiceSettings{}};
  // The stand-in answers on its worker: the form is handed over through a promise.
  std::promise<std::shared_ptr<consent::ConsentForm>> loaded;
  auto ready = loaded.get_future();
  consent.LoadForm([&](std::shared_ptr<consent::ConsentForm> f, std::optional<consent::FormError>) { loaded.set_value(std::move(f)); });
  for (int i = 0; i < 400 && ready.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready; ++i) tw->Step();
  ASSERT_EQ(ready.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const auto form = ready.get();
  ASSERT_NE(form, nullptr);
  form->Show([](std::optional<consent::FormError>) {});
  tw->Step();
  ASSERT_NE(World::Current().Find("ConsentForm"), nullptr);
  EXPECT_FALSE(KeyShortcuts::Press('3'));
  EXPECT_FALSE(KeyShortcuts::Back()) << "the form offers no close";
  tw->Step();
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  EXPECT_EQ(Shown(UIName::UIGameplay), nullptr);
  EXPECT_NE(World::Current().Find("ConsentForm"), nullptr);
}

TEST_F(PlayerFaultsTest, TheMenuSitsInsideTheScreenClearOfEveryCharacter) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const auto ids = ModeBeats(ModePlay::Mode1);
  for (int s = 0; s < 7; ++s) Slots().at(s)->ApplyBeat(ids.at(static_cast<size_t>(s)));
  tw->Run(0.2);
  for (int s : {0, 3, 6}) {
    SCOPED_TRACE("slot " + std::to_string(s));
    Tap(Over(*Slots().at(s)));
    ASSERT_TRUE(Open(Gameplay().goMenuOption));
    const Rect box = GetScreenRect(screens::Object(Gameplay().goMenuOption)->transform()).Bounds();
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.width, Screen::width());
    EXPECT_GE(box.y, 0);
    for (int other = 0; other < 7; ++other) {
      const Vec3 feet = Slots().at(other)->transform().position();
      for (float up : {0.0f, 0.9f, 1.8f}) {
        const Vec3 p = Game().mainCamera->WorldToScreenPoint({feet.x, feet.y + up, 0});
        EXPECT_FALSE(box.Contains({p.x, p.y})) << "covers slot " << other << " at " << up;
      }
    }
    // Under its own character.
    const Vec3 own = Game().mainCamera->WorldToScreenPoint(Slots().at(s)->transform().position());
    EXPECT_LT(box.y + box.height, own.y);
    Tap({1, 1});
  }
}

TEST_F(PlayerFaultsTest, APressOutsideClosesTheMenuAndAPressOnItNeverSwipes) {
  LaunchWithoutTutorial();
  EnterMode(0);
  DropBeat("beat_01", 3);
  auto& ui = Gameplay();
  const Vec3 sand3 = Game().mainCamera->WorldToScreenPoint({0, 3.8f, 0});
  const Vec2 sand{sand3.x, sand3.y};
  const Vec2 empty = Over(*Slots().at(0));
  const Vec2 palette = BeatButton("beat_05");
  for (const Vec2 at : {sand, empty, palette}) {
    Tap(Over(*Slots().at(3)));
    ASSERT_TRUE(Open(ui.goMenuOption));
    Input::InjectPress(0, at);
    tw->Step();
    EXPECT_FALSE(Open(ui.goMenuOption)) << "still open after a press at " << at.x << "," << at.y;
    Input::InjectRelease(0, at);
    tw->Step(lc_test::TestWorld::kFrame, 3);
  }
  // The menu lies below its character: a press on it right after the tap is no swipe.
  Tap(Over(*Slots().at(3)));
  ASSERT_TRUE(Open(ui.goMenuOption));
  TapPart(*Shown(UIName::UIGameplay), "bt_pausecurrent");
  tw->Run(0.6);
  EXPECT_FALSE(Slots().at(3)->isEmpty) << "the press on the menu removed the character";
  EXPECT_TRUE(Slots().at(3)->IsPausing());
}
