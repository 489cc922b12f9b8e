// What the player sees of the ad stand-ins and of the stage's own notices: house placeholders
// with no ad-unit id on screen (it goes to the log), the rewarded video's preview of the very
// character it unlocks, the word on closing it early, and the stage telling that Sound is off
// and that the crew is full.
#include <gtest/gtest.h>

#include <memory>

#include "ScreensFixture.h"
#include "platform/services/ad_overlay.h"
#include "ui/HousePlaceholders.h"
#include "ui/screens/KeyShortcuts.h"

using namespace platform;

namespace {
// Opens a mode on the real screens, then calls the placeholder, banner and popup services directly
// and compares what appears on screen with what was asked for. Every test launches the game and
// enters the mode before anything else is shown, and steps frames so that the objects can appear,
// change or go away. Overlays are found in the current world by name, toasts through the popup
// manager's map from text to object id, and the log through the lines the test world has captured.
std::vector<std::string> TextsUnder(const GameObject& root) {
  std::vector<Text*> texts;
  root.GetComponentsInChildren(texts, false);
  std::vector<std::string> out;
  for (auto* t : texts) out.push_back(t->text);
  return out;
}
// The full-screen tests search for this id on screen and in the log; the banner test uses it as
// the label, which becomes part of the strip's object name.
constexpr const char* kUnit = "0000000000000a03";
}  // namespace

class HousePlaceholdersTest : public ScreensTest {
 protected:
  // Matches the start of the text only, as rfind from position 0 cannot match further in. A toast
  // leaves this map when it returns to the pool, so ask while it is still up.
  bool Toasted(const std::string& prefix) {
    for (auto& [text, id] : Game().popupMgr->dictPopupTexts)
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Finds the part anywhere in a line, among all lines captured so far and not just those of the
  // last step.
  bool Logged(const std::string& part) {
    for (const auto& l : tw->LogLines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// One run of the full-screen test: the kind handed to the service and the wording that kind must
// produce.
struct KindCase {
  const char* kind;
  const char* shows;  // a text the house design puts on screen
};

class FullScreenDesignTest : public HousePlaceholdersTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FullScreenDesignTest, ShowsTheHouseDesignAndKeepsTheIdInTheLog) {
  LaunchWithoutTutorial();
  EnterMode(0);
  // Set for all three kinds, although only the rewarded video is expected to speak of unlocking.
  house::SetRewardSubject(BeatOf(ModePlay::Mode1, true));
  bool closed = false;
  services::ShowFullScreenPlaceholder("Second network", GetParam().kind, kUnit, 5, [&](bool) { closed = true; });
  tw->Step();
  auto* overlay = World::Current().Find("AdPlaceholder");
  ASSERT_NE(overlay, nullptr);
  bool shows = false;
  for (const auto& text : TextsUnder(*overlay)) {
    EXPECT_EQ(text.find(kUnit), std::string::npos) << "the ad-unit id is on screen: " << text;
    // The service is given the name "Second network", so this word on screen would mean the
    // provider's name was shown to the player.
    EXPECT_EQ(text.find("network"), std::string::npos) << text;
    // One matching text is enough here, while the two checks above must hold for each text.
    shows = shows || text.find(GetParam().shows) != std::string::npos;
  }
  EXPECT_TRUE(shows) << "no \"" << GetParam().shows << "\" on the placeholder";
  EXPECT_TRUE(Logged(kUnit));
  // Half a second more than the 5 second countdown, so it ends by itself with no press on the
  // close button.
  tw->Run(5.5);
  EXPECT_TRUE(closed) << "the countdown still ends it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullScreenDesignTest,
                         ::testing::Values(KindCase{"interstitial", "Tip"}, KindCase{"app-open ad", "Tip"},
                                           KindCase{"rewarded video", "Unlock"}));

TEST_F(HousePlaceholdersTest, TheRewardedVideoPreviewsItsCharacterAndAnEarlyCloseSaysWhatWasMissed) {
  LaunchWithoutTutorial();
  EnterMode(0);
  const std::string beat = BeatOf(ModePlay::Mode1, true);
  house::SetRewardSubject(beat);
  // Starts as true so that the false expected below can only have come from the callback.
  bool watched = true;
  // With 30 seconds on the countdown, the video is still far from its end when Back is pressed
  // after half a second.
  services::ShowFullScreenPlaceholder("First network", "rewarded video", kUnit, 30, [&](bool w) { watched = w; });
  tw->Run(0.5);
  auto* preview = World::Current().Find("AdPreview");
  ASSERT_NE(preview, nullptr) << "no preview of the character";
  // The very character: its template's skeleton, dancing, with its own loop playing.
  std::vector<SkeletonAnimation*> anims;
  preview->GetComponentsInChildren(anims, false);
  // Asserted because anims[0] is read next; exactly one also rules out a second character in the
  // preview.
  ASSERT_EQ(anims.size(), 1u);
  EXPECT_NE(anims[0]->gameObject().name().find(beat), std::string::npos) << anims[0]->gameObject().name();
  ASSERT_NE(anims[0]->state()->GetCurrent(0), nullptr);
  std::vector<AudioSource*> sources;
  preview->GetComponentsInChildren(sources, false);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_TRUE(sources[0]->isPlaying());
  EXPECT_TRUE(sources[0]->loop());

  KeyShortcuts::Back();  // the close button, early
  tw->Step(lc_test::TestWorld::kFrame, 2);
  EXPECT_FALSE(watched);
  EXPECT_EQ(World::Current().Find("AdPreview"), nullptr) << "the preview outlived its video";
  EXPECT_TRUE(Toasted("Watch the video to the end to unlock"));
}

TEST_F(HousePlaceholdersTest, TheBannerInvitesToAnotherMode) {
  LaunchWithoutTutorial();
  EnterMode(0);
  // More banners than there are modes: none of them invites to the mode being played.
  for (int shown = 0; shown < 6; ++shown) {
    auto state = std::make_shared<services::BannerState>();
    state->label = kUnit;
    // The test sets these flags itself, so the strip appears without any ad network having loaded
    // it.
    state->visible = state->loaded = true;
    services::CreateBannerStrip(state);
    tw->Step(lc_test::TestWorld::kFrame, 2);
    auto* banner = World::Current().Find("AdBanner:" + std::string(kUnit));
    ASSERT_NE(banner, nullptr);
    const auto texts = TextsUnder(*banner);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Try ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].find("Sunny Pop"), std::string::npos) << "banner " << shown << " invites to the mode being played";
    // The strip goes away in the frames after this flag is set. Each round reuses the same label
    // and so the same object name, and a leftover strip could be found in place of the next one.
    state->destroyed = true;
    tw->Step(lc_test::TestWorld::kFrame, 2);
  }
}

TEST_F(HousePlaceholdersTest, TheStageSaysSoundIsOffAndWhenTheCrewIsFull) {
  LaunchWithoutTutorial();
  // Switched off before the mode is entered, so the stage has to show the state it starts with;
  // switching it on later checks that an open stage follows the change.
  VantorFramework::PrefsMgr::IsSoundOn(false);
  EnterMode(0);
  auto& screen = *Shown(UIName::UIGameplay);
  tw->Step();
  EXPECT_TRUE(Part(screen, "soundOff").gameObject().activeSelf());
  DropBeat("beat_01", 3);
  EXPECT_TRUE(Toasted("Sound is off"));
  VantorFramework::PrefsMgr::IsSoundOn(true);
  tw->Step();
  EXPECT_FALSE(Part(screen, "soundOff").gameObject().activeSelf());

  auto& hint = *Part(screen, "txt_hint").gameObject().GetComponent<Text>();
  EXPECT_EQ(hint.text, "Drag a beat onto a crew member");
  int slot = 0;
  for (const auto& id : ModeBeats(ModePlay::Mode1))
    if (slot < 7 && !Game().gameDataMgr->dictDataBeat.at(id).isLockByAds && id != "beat_01") {
      // Slot 3 already holds beat_01, so it is passed over: the loop fills 0, 1, 2, then 4, 5, 6,
      // which makes seven with the one dropped earlier.
      if (slot == 3) ++slot;
      if (slot < 7) Slots().at(slot++)->ApplyBeat(id);
    }
  tw->Step();
  // Stops here if the mode had fewer than six other beats free of the ad lock, since the hint
  // would then have no reason to change.
  ASSERT_EQ(Game().gameplayMgr->CountSlotFilled(), 7);
  EXPECT_EQ(hint.text.rfind("Your crew is full", 0), 0u) << hint.text;
}

TEST_F(HousePlaceholdersTest, AToastShownFromThePoolStandsWhereTheFirstStood) {
  LaunchWithoutTutorial();
  EnterMode(0);
  // Looks the toast up by its exact text, and at() throws if it is not showing. The layout is
  // forced first so that the rectangle read is current.
  auto box = [&](const std::string& text) {
    auto id = Game().popupMgr->dictPopupTexts.at(text);
    auto* go = World::Current().Get(id);
    Canvas::LayoutNow();
    return GetScreenRect(*go->transform().Find("box")).Bounds();
  };
  Game().popupMgr->ShowPopupText("first", CanvasType::CanvasPopupGeneral);
  tw->Step();
  const Rect first = box("first");
  tw->Run(3.5);  // it goes back to the pool
  // An empty map shows that the first toast has ended before the second is requested, so the two
  // are never up together and nothing shifts the second one.
  ASSERT_TRUE(Game().popupMgr->dictPopupTexts.empty());
  Game().popupMgr->ShowPopupText("second", CanvasType::CanvasPopupGeneral);
  tw->Step();
  const Rect second = box("second");
  EXPECT_NEAR(second.x, first.x, 0.5f);
  EXPECT_NEAR(second.y, first.y, 0.5f);
  // On a screen 1000 pixels high, the box would have to start above 600.
  EXPECT_GT(first.y, Screen::height() * 0.6f) << "toasts sit above the stage, clear of the palette";
}
