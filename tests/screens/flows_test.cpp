/*
 * Drives the launched game with injected presses, drags and keys, then checks which screens are
 * up, where beats landed, what plays and what is stored. The tests start from the loading scene,
 * most of them with the first-gameplay tutorial switched off, and step the test world after input
 * so that the game can act on it. Screens are looked up by name through the popup manager, while
 * slots, sound sources, mixer levels and the clock are read directly. Some tests keep a finger
 * down across several steps to look at a drag before it is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ScreensFixture.h"
#include "audio/AudioMgr.h"
#include "core/GameEvents.h"
#include "data/GameDataMgr.h"
#include "data/PrefsMgr.h"
#include "platform/physics2d.h"
#include "ui/screens/KeyShortcuts.h"

using namespace platform;
using VantorFramework::GeneralVariables;
using VantorFramework::PrefKeyDeclare;
using VantorFramework::PrefsMgr;

namespace {
// A sound with no entry, or with an entry whose source is null, counts as not playing, so callers
// can ask about a sound that was never started.
bool Playing(VantorFramework::AudioMgr& audio, SoundID id) {
  auto it = audio.dictAudiosource.find(id);
  return it != audio.dictAudiosource.end() && it->second && it->second->isPlaying();
}
}  // namespace

// Follows the start-up in three stages: at 0.5 s the loading scene is still active, at 0.8 s the
// home scene is loaded but covered by the loading object, and at 1.4 s the home screen is up with
// its music.
TEST_F(ScreensTest, FreshStartShowsHomeAfterTheGateWithMusicAndFirstPlayCleared) {
  SceneManager::LoadScene("Loading");
  tw->Run(0.5);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Loading");
  tw->Run(0.3);
  ASSERT_EQ(SceneManager::ActiveSceneName(), "Home");
  ASSERT_NE(VantorFramework::GameMgr::instance, nullptr);
  ASSERT_NE(Game().popupMgr, nullptr) << FirstError();
  // Read before the gate ends, so the later check shows that the flag is cleared during the final
  // stage and not by loading the scene.
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_EQ(Shown(UIName::UIHome), nullptr);
  EXPECT_TRUE(screens::IsActive(Game().popupMgr->ObjectLoading));

  tw->Run(0.6);
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  EXPECT_EQ(Shown(UIName::UIGameplay), nullptr);
  EXPECT_FALSE(screens::IsActive(Game().popupMgr->ObjectLoading));
  EXPECT_TRUE(Playing(*Game().audioMgr, SoundID::BackgroundMusicHome));
  EXPECT_TRUE(tw->Errors().empty()) << FirstError();
}

// Goes through the five modes in one launch, returning home between them, because reuse of the
// palette buttons only shows across several visits.
TEST_F(ScreensTest, EachModeButtonOpensItsOwnPaletteAndButtonsAreReused) {
  LaunchWithoutTutorial();
  std::set<uint32_t> buttonObjects;
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode + 1));
    EnterMode(mode);
    EXPECT_EQ(GeneralVariables::modeSelected, static_cast<ModePlay>(mode));
    EXPECT_FALSE(Playing(*Game().audioMgr, SoundID::BackgroundMusicHome));
    auto& ui = Gameplay();
    const auto& ids = ModeBeats(static_cast<ModePlay>(mode));
    auto& content = screens::Object(ui.trContentBeats)->transform();
    // Child order must match the mode's beat order: child i is the button registered for `ids[i]`,
    // and its icon is the one the catalogue gives for that beat.
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* button = content.GetChild(static_cast<int>(i));
      EXPECT_EQ(ui.ButtonOf(ids[i]), button->gameObject().id());
      auto* icon = button->Find("icon")->gameObject().GetComponent<Image>();
      ASSERT_TRUE(icon->sprite);
      EXPECT_EQ(icon->sprite, Game().gameDataMgr->dictDataBeat.at(ids[i]).iconOnPath.empty()
                                  ? nullptr
                                  : VantorFramework::UltilsFuntion::LoadSpriteFromPath(Game().gameDataMgr->dictDataBeat.at(ids[i]).iconOnPath));
      buttonObjects.insert(button->gameObject().id().index);
    }
    TapPart(*Shown(UIName::UIGameplay), "bt_home");
    ASSERT_NE(Shown(UIName::UIHome), nullptr);
    EXPECT_TRUE(Playing(*Game().audioMgr, SoundID::BackgroundMusicHome));
  }
  // The set gathers object indices over all five modes. Ten in total means that later modes took
  // the buttons of the first; a fresh set of ten for each visit would have made it larger.
  EXPECT_EQ(buttonObjects.size(), 10u);
  EXPECT_TRUE(tw->Errors().empty()) << FirstError();
}

TEST_F(ScreensTest, AModeWithFewerBeatsHidesTheSurplusAndOneWithMoreShowsThemAgain) {
  LaunchWithoutTutorial();
  auto& beats = Game().gameDataMgr->dictModePlayBeats;
  // The list is cut in the loaded catalogue before mode 2 is first opened, so its palette is
  // filled from six beats while the first mode still has made ten buttons.
  beats[ModePlay::Mode2].resize(6);
  EnterMode(0);
  auto& content = screens::Object(Gameplay().trContentBeats)->transform();
  ASSERT_EQ(content.childCount(), 10);
  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  EnterMode(1);
  EXPECT_EQ(content.childCount(), 10);
  // The surplus buttons are switched off, not destroyed: the child count stays at ten, children 0
  // to 5 are active and 6 to 9 are not. Only the six in use remain in `dictButtonBeats`.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(content.GetChild(i)->gameObject().activeSelf(), i < 6) << i;
  EXPECT_EQ(Gameplay().dictButtonBeats.size(), 6u);
  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  EnterMode(2);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(content.GetChild(i)->gameObject().activeSelf()) << i;
}

// A successful drop must also leave no drag behind, so the dragging flag, the object that follows
// the finger and its tween are checked along with the slot and the button.
TEST_F(ScreensTest, ADropOnAnEmptySlotPlacesTheBeatAndMarksItsButton) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const std::string id = BeatOf(ModePlay::Mode1, false);
  DropBeat(id, 2);
  EXPECT_FALSE(Slots()[2]->isEmpty);
  EXPECT_EQ(Slots()[2]->id, id);
  EXPECT_TRUE(OffShown(id));
  EXPECT_FALSE(GeneralVariables::isDraggingBeat);
  EXPECT_FALSE(screens::IsActive(Gameplay().rectBeatDraging));
  EXPECT_FALSE(Gameplay().tweenDragging.IsActive());
}

TEST_F(ScreensTest, PressesThatStartNoDrag) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const auto& ids = ModeBeats(ModePlay::Mode1);
  std::vector<std::string> free;
  for (auto& id : ids)
    if (!Game().gameDataMgr->dictDataBeat.at(id).isLockByAds) free.push_back(id);
  const std::string locked = BeatOf(ModePlay::Mode1, true);
  // Puts the first free beat on stage, which makes its button the "already on stage" case below.
  // The test needs at least three unlocked beats in the mode, as `free[2]` is used later.
  DropBeat(free[0], 0);

  struct Case {
    const char* what;
    std::string beat;
  };
  for (const Case& c : {Case{"a beat already on stage", free[0]}, Case{"a locked beat", locked}}) {
    SCOPED_TRACE(c.what);
    // `Hold` does not release, so the missing drag is seen while the finger is still down and not
    // merely after a drop has ended it.
    Hold(BeatButton(c.beat), Over(*Slots()[1]));
    EXPECT_FALSE(GeneralVariables::isDraggingBeat);
    EXPECT_EQ(Gameplay().draggingBeat(), "");
    Release(Over(*Slots()[1]));
    EXPECT_TRUE(Slots()[1]->isEmpty);
  }

  // A second finger on another beat while one drag runs.
  Hold(BeatButton(free[1]), Over(*Slots()[1]));
  ASSERT_EQ(Gameplay().draggingBeat(), free[1]);
  // Pointer 1 presses another button while pointer 0 holds its beat. The drag must stay with the
  // first beat, and lifting pointer 1 must not end it; only the release of pointer 0 fills slot 1.
  Input::InjectPress(1, BeatButton(free[2]));
  tw->Step(lc_test::TestWorld::kFrame, 2);
  EXPECT_EQ(Gameplay().draggingBeat(), free[1]);
  EXPECT_FALSE(OffShown(free[2]));
  Input::InjectRelease(1, BeatButton(free[2]));
  tw->Step();
  Release(Over(*Slots()[1]));
  EXPECT_EQ(Slots()[1]->id, free[1]);
  EXPECT_TRUE(Slots()[2]->isEmpty);
}

TEST_F(ScreensTest, MissedDropsReturnTheBeat) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const auto& ids = ModeBeats(ModePlay::Mode1);
  std::vector<std::string> free;
  for (auto& id : ids)
    if (!Game().gameDataMgr->dictDataBeat.at(id).isLockByAds) free.push_back(id);
  DropBeat(free[0], 3);
  // A collider that is not a slot, in the gap between two back-row slots.
  auto& wall = tw->Create("NotASlot");
  // The box is 0.4 high around y 3.0, so it reaches down to 2.8. The empty point at y 2.2 shares
  // its x but lies clear of it, which keeps the two cases apart.
  wall.transform().localPosition = {-0.62f, 3.0f, 0};
  wall.AddComponent<BoxCollider2D>().size = {0.2f, 0.4f};
  const Vec3 wallScreen = Game().mainCamera->WorldToScreenPoint({-0.62f, 3.0f, 0});
  const Vec3 emptyScreen = Game().mainCamera->WorldToScreenPoint({-0.62f, 2.2f, 0});

  struct Case {
    const char* what;
    Vec2 at;
  };
  for (const Case& c : {Case{"a filled slot", Over(*Slots()[3])}, Case{"empty space", {emptyScreen.x, emptyScreen.y}},
                        Case{"a collider without a slot", {wallScreen.x, wallScreen.y}}}) {
    SCOPED_TRACE(c.what);
    // A zero-length ray tests the single point used for empty space. If a collider lay there, that
    // case would no longer be a miss, so the test stops.
    ASSERT_FALSE(Physics2D::Raycast({-0.62f, 2.2f}, {1, 0}, 0));
    Drag(BeatButton(free[1]), c.at);
    EXPECT_FALSE(OffShown(free[1]));
    EXPECT_FALSE(GeneralVariables::isDraggingBeat);
    EXPECT_FALSE(screens::IsActive(Gameplay().rectBeatDraging));
    // The one filled slot is the beat dropped before the loop. It keeps its own id, so a drop on a
    // filled slot neither replaces the beat nor adds a second one.
    EXPECT_EQ(Game().gameplayMgr->CountSlotFilled(), 1);
    EXPECT_EQ(Slots()[3]->id, free[0]);
  }
}

TEST_F(ScreensTest, OptionMenuMarksFollowTheMuteState) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const std::string a = ModeBeats(ModePlay::Mode1)[0], b = ModeBeats(ModePlay::Mode1)[1];
  DropBeat(a, 0);
  DropBeat(b, 1);
  auto& ui = Gameplay();
  // Looks up the "on" child at each call, so the same lambda reads the current mark before and
  // after every tap.
  auto onOf = [&](ComponentRef<Button>& bt) { return bt->transform().Find("on")->gameObject().activeSelf(); };

  Tap(Over(*Slots()[0]));
  ASSERT_TRUE(screens::IsActive(ui.goMenuOption));
  EXPECT_EQ(GeneralVariables::slotSelected.get(), Slots()[0]);
  EXPECT_FALSE(onOf(ui.bt_pauseCurrentSound));
  EXPECT_FALSE(onOf(ui.bt_pauseOtherSound));
  // The menu sits below the tapped character.
  const Vec2 menuAt = screens::Object(ui.goMenuOption)->transform().position().xy();
  const Vec3 slotAt = Game().mainCamera->WorldToScreenPoint(Slots()[0]->transform().position());
  // A smaller y is lower on the screen. The slot's position is at the character's feet, so the
  // menu has to lie below those and not just below the tapped point.
  EXPECT_LT(menuAt.y, slotAt.y);

  // The two buttons act on different slots: this one pauses slot 1 and leaves the selected slot 0
  // to the next button, so each mark is checked with the slot it stands for.
  TapPart(*Shown(UIName::UIGameplay), "bt_pauseother");
  EXPECT_TRUE(onOf(ui.bt_pauseOtherSound));
  EXPECT_TRUE(Slots()[1]->IsPausing());
  TapPart(*Shown(UIName::UIGameplay), "bt_pausecurrent");
  EXPECT_TRUE(onOf(ui.bt_pauseCurrentSound));
  EXPECT_TRUE(Slots()[0]->IsPausing());

  // Opening again: "mute this" shows the muted character, "mute others" always starts unmarked.
  Tap(Over(*Slots()[0]));
  EXPECT_TRUE(onOf(ui.bt_pauseCurrentSound));
  EXPECT_FALSE(onOf(ui.bt_pauseOtherSound));
  TapPart(*Shown(UIName::UIGameplay), "bt_pausecurrent");
  EXPECT_FALSE(onOf(ui.bt_pauseCurrentSound));
  EXPECT_FALSE(Slots()[0]->IsPausing());

  // This button does more than hide the menu: the selected character leaves the stage and its
  // beat's button is freed, while the other beat stays marked as placed. The world runs 0.6 s
  // before the result is read.
  TapPart(*Shown(UIName::UIGameplay), "bt_closemenu");
  tw->Run(0.6);
  EXPECT_FALSE(screens::IsActive(ui.goMenuOption));
  EXPECT_TRUE(Slots()[0]->isEmpty);
  EXPECT_FALSE(OffShown(a));
  EXPECT_TRUE(OffShown(b));
}

TEST_F(ScreensTest, RestartClearsEveryOffAndClosesTheMenu) {
  LaunchWithoutTutorial();
  EnterMode(0);
  auto& ui = Gameplay();
  // Even with nothing placed.
  ui.ShowMenuOption();
  TapPart(*Shown(UIName::UIGameplay), "bt_restart");
  EXPECT_FALSE(screens::IsActive(ui.goMenuOption));

  const auto& ids = ModeBeats(ModePlay::Mode1);
  DropBeat(ids[0], 0);
  DropBeat(ids[1], 4);
  Tap(Over(*Slots()[4]));
  ASSERT_TRUE(screens::IsActive(ui.goMenuOption));
  TapPart(*Shown(UIName::UIGameplay), "bt_restart");
  EXPECT_FALSE(screens::IsActive(ui.goMenuOption));
  // Goes over every button of the mode and not only the two used, so a mark left on any beat would
  // be found.
  for (auto& [id, button] : ui.dictButtonBeats) EXPECT_FALSE(OffShown(id)) << id;
  EXPECT_EQ(Game().gameplayMgr->CountSlotFilled(), 0);
}

// Opens the settings in the middle of a drag and compares the clip's position with the game clock
// before, during and after the hold, since a slot that drifted from the clock would fall out of
// the loop.
TEST_F(ScreensTest, SettingsOverGameplayHoldTheSlotsAndADragThenResumeInPhase) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const auto& ids = ModeBeats(ModePlay::Mode1);
  DropBeat(ids[0], 0);
  tw->Run(0.7);
  auto* source = Slots()[0]->soundBeat.get();
  ASSERT_TRUE(source && source->isPlaying());

  Hold(BeatButton(ids[1]), Over(*Slots()[1]));
  ASSERT_EQ(Gameplay().draggingBeat(), ids[1]);
  // Shown through the popup manager because pointer 0 is busy with the drag.
  Game().popupMgr->ShowPopup(UIName::PopupSetting, CanvasType::CanvasPopupGameplay);
  tw->Step();
  EXPECT_EQ(Time::timeScale(), 0.f);
  EXPECT_FALSE(source->isPlaying());
  const float heldAt = source->time();
  // Taken after the time scale has reached zero, so the half second run below must leave both this
  // clock and the clip's position unchanged.
  const double clock = Time::timeAsDouble();
  const Vec3 followerAt = screens::Object(Gameplay().rectBeatDraging)->transform().position();
  // The finger moves while the game is held. The dragged object must stay where it was, yet the
  // drag itself must survive, so that it can finish after the popup closes.
  Input::InjectMove(0, Over(*Slots()[2]));
  tw->Run(0.5);
  EXPECT_EQ(Time::timeAsDouble(), clock);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_NEAR(source->time(), heldAt, 1e-4);
  EXPECT_EQ(screens::Object(Gameplay().rectBeatDraging)->transform().position().x, followerAt.x);
  EXPECT_TRUE(GeneralVariables::isDraggingBeat);

  // The drag holds the mouse, so the popup is closed from a second finger.
  const Vec2 close = Centre(Part(*Shown(UIName::PopupSetting), "bt_close"));
  Input::InjectPress(1, close);
  tw->Step();
  Input::InjectRelease(1, close);
  tw->Step();
  EXPECT_EQ(Shown(UIName::PopupSetting), nullptr);
  // The popup has already gone here; one more step runs before the time scale and the source are
  // read.
  tw->Step();
  EXPECT_EQ(Time::timeScale(), 1.f);
  EXPECT_TRUE(source->isPlaying());
  // Neither the clock nor the clip moved while held, so the slot is where the loop expects it.
  EXPECT_NEAR(source->time(), heldAt + (Time::timeAsDouble() - clock), 0.03);
  Release(Over(*Slots()[2]));
  EXPECT_EQ(Slots()[2]->id, ids[1]);
}

// The fake ad network keeps the reward callback instead of running it, so the test can look at the
// beat between the request and the reward, and can deliver a reward late.
TEST_F(ScreensTest, AnUnlockLastsUntilHomeAndBack) {
  LaunchWithoutTutorial();
  auto& ads = InstallFakeAds();
  EnterMode(0);
  const std::string locked = BeatOf(ModePlay::Mode1, true);
  EXPECT_TRUE(AdsShown(locked));
  Tap(BeatButton(locked));
  ASSERT_EQ(ads.rewardRequests, 1);
  // Asking for the ad must not unlock anything; the mark goes only once the reward callback has
  // run.
  EXPECT_TRUE(AdsShown(locked));
  ads.pendingReward();
  EXPECT_FALSE(AdsShown(locked));
  DropBeat(locked, 5);
  EXPECT_EQ(Slots()[5]->id, locked);

  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  EnterMode(0);
  // Leaving for home drops the unlock, so the mark is back, and the drop that worked on the last
  // visit now leaves the slot empty.
  EXPECT_TRUE(AdsShown(locked));
  DropBeat(locked, 5);
  EXPECT_TRUE(Slots()[5]->isEmpty);
  // A reward that arrives for an earlier visit unlocks nothing now.
  Tap(BeatButton(locked));
  // Copied out, so that it is the callback of this visit which runs after the stage has been left
  // and entered again.
  auto stale = ads.pendingReward;
  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  EnterMode(0);
  stale();
  EXPECT_TRUE(AdsShown(locked));
}

TEST_F(ScreensTest, TheTutorialShowsOnTheFirstGameplayOnlyAndStopsTheClock) {
  // Uses plain `Launch`, because `LaunchWithoutTutorial` writes the very preference that this test
  // watches.
  Launch();
  EnterMode(0);
  auto* tutorial = Shown(UIName::PopupTutorial);
  ASSERT_NE(tutorial, nullptr);
  EXPECT_EQ(Time::timeScale(), 0.f);
  // The preference is already cleared while the tutorial is open, so it does not depend on the
  // player closing it.
  EXPECT_FALSE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstEnterGameplay));
  TapPart(*tutorial, "bt_close");
  tw->Step();
  EXPECT_EQ(Time::timeScale(), 1.f);
  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  EnterMode(1);
  EXPECT_EQ(Shown(UIName::PopupTutorial), nullptr);
  EXPECT_EQ(Time::timeScale(), 1.f);
}

TEST_F(ScreensTest, SwitchesPersistAndActOnTheMixerAtOnce) {
  LaunchWithoutTutorial();
  auto* home = Shown(UIName::UIHome);
  TapPart(*home, "bt_setting");
  auto* setting = Shown(UIName::PopupSetting);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(Time::timeScale(), 0.f);
  auto level = [&](const char* p) {
    // Starts at 1, a value that no check expects, so a failed read cannot pass for the muted level
    // of -90 or the full level of 0.
    float v = 1;
    EXPECT_TRUE(Game().audioMgr->mainMixed->GetFloat(p, v));
    return v;
  };
  auto shows = [&](const char* bt, const char* child) { return Part(Part(*setting, bt).gameObject(), child).gameObject().activeSelf(); };
  TapPart(*setting, "bt_music");
  EXPECT_FALSE(PrefsMgr::IsMusicOn());
  EXPECT_FLOAT_EQ(level("MusicVolume"), -90);
  EXPECT_TRUE(shows("bt_music", "off"));
  EXPECT_FALSE(shows("bt_music", "on"));
  TapPart(*setting, "bt_sound");
  EXPECT_FALSE(PrefsMgr::IsSoundOn());
  EXPECT_FLOAT_EQ(level("SoundVolume"), -90);
  TapPart(*setting, "bt_close");
  EXPECT_EQ(Time::timeScale(), 1.f);

  // The settings are opened a second time but `setting` is not looked up again: the test relies on
  // the popup reusing its object, and checks that the marks match the stored switches.
  TapPart(*home, "bt_setting");
  EXPECT_TRUE(shows("bt_music", "off"));
  EXPECT_TRUE(shows("bt_sound", "off"));
  TapPart(*setting, "bt_music");
  EXPECT_TRUE(PrefsMgr::IsMusicOn());
  EXPECT_FLOAT_EQ(level("MusicVolume"), 0);
  EXPECT_TRUE(shows("bt_music", "on"));
  // Home from the settings over home keeps a single home screen.
  TapPart(*setting, "bt_home");
  EXPECT_EQ(Shown(UIName::PopupSetting), nullptr);
  EXPECT_EQ(Time::timeScale(), 1.f);
  // Counts the active children of the home canvas. A second home screen opened over the first
  // would give 2, which `Shown` alone would not reveal.
  int homes = 0;
  for (auto* c : {&screens::Object(Game().popupMgr->trCanvasHome)->transform()})
    for (int i = 0; i < c->childCount(); ++i) homes += c->GetChild(i)->gameObject().activeSelf() ? 1 : 0;
  EXPECT_EQ(homes, 1);
}

TEST_F(ScreensTest, StoredSwitchesApplyToTheMixerAtLaunch) {
  // Written before the launch, so the mixer level can only come from the stored value. `music`
  // starts at 0, the level for music on, so an untouched variable would fail the check.
  PrefsMgr::IsMusicOn(false);
  Launch();
  float music = 0;
  ASSERT_TRUE(Game().audioMgr->mainMixed->GetFloat("MusicVolume", music));
  EXPECT_FLOAT_EQ(music, -90);
}

TEST_F(ScreensTest, EscapeClosesThePopupThenTheMenuThenLeavesGameplayButNeverQuits) {
  LaunchWithoutTutorial();
  // Press and release go in separate steps, so each call is a complete key press and the next one
  // counts as new.
  auto escape = [&] {
    Input::InjectKey(KeyCode::Escape, true);
    tw->Step();
    Input::InjectKey(KeyCode::Escape, false);
    tw->Step();
  };
  // With only the home screen up there is nothing to close, so the key must leave it in place and
  // must not ask the application to quit.
  escape();
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  EXPECT_FALSE(Application::quitRequested());
  EnterMode(0);
  DropBeat(ModeBeats(ModePlay::Mode1)[0], 0);
  Tap(Over(*Slots()[0]));
  // Stacks the settings over the open character menu on the gameplay screen. The three presses
  // that follow must take off one layer each: popup, then menu, then the stage.
  EXPECT_TRUE(KeyShortcuts::Press('s'));
  ASSERT_NE(Shown(UIName::PopupSetting), nullptr);
  escape();
  EXPECT_EQ(Shown(UIName::PopupSetting), nullptr);
  EXPECT_TRUE(screens::IsActive(Gameplay().goMenuOption));
  escape();
  EXPECT_FALSE(screens::IsActive(Gameplay().goMenuOption));
  EXPECT_NE(Shown(UIName::UIGameplay), nullptr);
  escape();
  EXPECT_NE(Shown(UIName::UIHome), nullptr);
  // The number key works from the home screen that the last escape returned to, and selects the
  // mode of that number.
  EXPECT_TRUE(KeyShortcuts::Press('3'));
  EXPECT_EQ(GeneralVariables::modeSelected, ModePlay::Mode3);
  EXPECT_FALSE(Application::quitRequested());
}
