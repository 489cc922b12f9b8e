#pragma once
// A headless launch of the real game: the loading scene, the main scene from assets/, a private
// settings store, the network reachable, offline audio, and pointer helpers that press UI parts
// and stage slots where a finger would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/game_test.h"
#include "ads/AdsMgr.h"
#include "core/ComponentTypes.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "data/GameDataMgr.h"
#include "data/PrefsMgr.h"
#include "util/UltilsFuntion.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "resources/SimplePool.h"
#include "ui/PopupMgr.h"
#include "ui/screens/ScreenCommon.h"
#include "ui/screens/UIGameplay.h"
#include "util/TransformExtension.h"

/// An ad network that shows nothing and hands out rewards when the test says so.
class FakeRewardAds : public BaseAds {
 public:
  std::function<void()> pendingReward;
  int rewardRequests = 0;
  void ShowRewardvideo(AdditionAdsType, std::function<void()> done) override {
    ++rewardRequests;
    pendingReward = std::move(done);
  }
  void ShowInterstitial(AdditionAdsType, std::function<void()>) override {}
};

class ScreensTest : public lc_test::GameTest {
 protected:
  void SetUp() override {
    lc_test::GameTest::SetUp();
    platform::Application::SetHeadless(true);
    using VantorFramework::GeneralVariables;
    GeneralVariables::slotSelected = {};
    GeneralVariables::modeSelected = ModePlay::Mode1;
    platform::Input::Reset();
    platform::Screen::SetSize(540, 1260);
    platform::RenderSystem::SetEnabled(false);
    platform::AttachPresentation(tw->engine());
    audio = std::make_unique<platform::AudioSystem>(platform::AudioDriveMode::Offline);
    tw->engine().AddSystem(*audio);
  }

  void TearDown() override {
    tw->engine().RemoveSystem(*audio);
    audio.reset();
    platform::DetachPresentation(tw->engine());
    lc_test::GameTest::TearDown();
    platform::RenderSystem::SetEnabled(true);
  }

  std::string FirstError() const {
    auto errors = tw->Errors();
    return errors.empty() ? "" : errors.front();
  }
  VantorFramework::GameMgr& Game() { return *VantorFramework::GameMgr::instance; }

  /// The loading scene, its wait and the start-up gate: home is up afterwards.
  void Launch() {
    platform::SceneManager::LoadScene("Loading");
    tw->Run(1.3);
    ASSERT_NE(VantorFramework::GameMgr::instance, nullptr);
    ASSERT_NE(Game().sceneMgr, nullptr) << FirstError();
  }

  /// Skips the first-gameplay tutorial in tests that are not about it.
  void LaunchWithoutTutorial() {
    Launch();
    VantorFramework::PrefsMgr::SetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay, false);
  }

  platform::GameObject* Shown(UIName name) {
    auto& popups = *Game().popupMgr;
    if (!popups.CheckPopupActive(name)) return nullptr;
    return VantorFramework::SimplePool::GetLastActiveobj(popups.FindInfo(name)->uiPrefab);
  }
  UIGameplay& Gameplay() { return *Shown(UIName::UIGameplay)->GetComponent<UIGameplay>(); }
  platform::Transform& Part(platform::GameObject& screen, const char* name) {
    auto* t = VantorFramework::TransformExtension::FindTransformRecursive(screen.transform(), name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
  }

  /// Screen centre of a UI part after the latest layout.
  platform::Vec2 Centre(const platform::Transform& t) {
    platform::Canvas::LayoutNow();
    auto r = platform::GetScreenRect(t).Bounds();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  /// Screen point over a slot's character (one unit above its feet).
  platform::Vec2 Over(SlotBeatController& slot) {
    auto p = slot.transform().position();
    auto s = Game().mainCamera->WorldToScreenPoint({p.x, p.y + 0.9f, p.z});
    return {s.x, s.y};
  }
  void Tap(platform::Vec2 at) {
    platform::Input::InjectPress(0, at);
    tw->Step();
    platform::Input::InjectRelease(0, at);
    tw->Step(lc_test::TestWorld::kFrame, 2);
  }
  void TapPart(platform::GameObject& screen, const char* name) { Tap(Centre(Part(screen, name))); }
  /// Presses at `from`, moves to `to` over a few frames and holds there (no release).
  void Hold(platform::Vec2 from, platform::Vec2 to) {
    platform::Input::InjectPress(0, from);
    tw->Step(lc_test::TestWorld::kFrame, 2);
    for (int i = 1; i <= 4; ++i) {
      platform::Input::InjectMove(0, from + (to - from) * (i / 4.f));
      tw->Step();
    }
  }
  void Release(platform::Vec2 at) {
    platform::Input::InjectRelease(0, at);
    tw->Step(lc_test::TestWorld::kFrame, 3);
  }
  void Drag(platform::Vec2 from, platform::Vec2 to) {
    Hold(from, to);
    Release(to);
  }
  platform::Vec2 BeatButton(const std::string& id) {
    return Centre(screens::Object(Gameplay().ButtonOf(id))->transform());
  }
  void DropBeat(const std::string& id, int slot) { Drag(BeatButton(id), Over(*Slots().at(slot))); }
  std::vector<SlotBeatController*> Slots() { return Game().gameplayMgr->Slots(); }
  bool OffShown(const std::string& id) {
    auto* b = screens::Object(Gameplay().ButtonOf(id));
    return screens::IsActive(VantorFramework::TransformExtension::FindTransformRecursive(b->transform(), "off")->gameObject().id());
  }
  bool AdsShown(const std::string& id) {
    auto* b = screens::Object(Gameplay().ButtonOf(id));
    return screens::IsActive(VantorFramework::TransformExtension::FindTransformRecursive(b->transform(), "ads")->gameObject().id());
  }
  const std::vector<std::string>& ModeBeats(ModePlay m) { return Game().gameDataMgr->dictModePlayBeats.at(m); }
  /// The first beat of the mode that is (or is not) locked in the catalogue.
  std::string BeatOf(ModePlay m, bool locked) {
    for (auto& id : ModeBeats(m))
      if (Game().gameDataMgr->dictDataBeat.at(id).isLockByAds == locked) return id;
    ADD_FAILURE() << "no such beat";
    return {};
  }
  /// Enters gameplay by pressing the home screen's mode button.
  void EnterMode(int index) {
    auto* home = Shown(UIName::UIHome);
    ASSERT_NE(home, nullptr);
    TapPart(*home, ("mode" + std::to_string(index + 1)).c_str());
    ASSERT_NE(Shown(UIName::UIGameplay), nullptr);
    tw->Run(0.3);
  }
  FakeRewardAds& InstallFakeAds() {
    auto fake = std::make_unique<FakeRewardAds>();
    auto& ref = *fake;
    Game().adsMgr->dictAdsNetwork[AdsNetwork::Applovin] = std::move(fake);
    return ref;
  }

  std::unique_ptr<platform::AudioSystem> audio;
};
