#pragma once
// The real "Home" scene on a headless engine with offline audio and pointer dispatch: the
// start-up runs, the stage is built for a chosen mode, and every voice command the mixer
// performs is kept for the test to read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentTypes.h"
#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/SceneMgr.h"
#include "data/PrefsMgr.h"
#include "data/GameDataMgr.h"
#include "gameplay/GameplayMgr.h"
#include "gameplay/SlotBeatController.h"
#include "platform/app.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"
#include "support/game_test.h"

/// One voice command as performed, with what the voice log says about it.
struct Voice {
  platform::VoiceEvent e;
  platform::VoiceLogTag tag;
};

class StageFixture : public lc_test::GameTest {
 protected:
  static constexpr double kRate = platform::kAudioSampleRate;

  void SetUp() override {
    lc_test::GameTest::SetUp();
    platform::AttachPresentation(tw->engine());
    platform::RenderSystem::SetEnabled(false);
    platform::AudioEngine::Instance().Reset(0);
    audio = std::make_unique<platform::AudioSystem>(platform::AudioDriveMode::Offline);
    tw->engine().AddSystem(*audio);
    platform::AudioEngine::Instance().SetVoiceListener(
        [this](const platform::VoiceEvent& e, const platform::VoiceLogTag& t) { voices.push_back({e, t}); });
  }

  void TearDown() override {
    if (::testing::Test::HasFailure() && std::getenv("LC_DUMP_LOG"))
      for (const auto& l : tw->LogLines()) std::fprintf(stderr, "%s %s\n", l.isError ? "E" : " ", l.text.c_str());
    platform::AudioEngine::Instance().SetVoiceListener(nullptr);
    platform::AudioEngine::Instance().StopRecording();
    tw->engine().RemoveSystem(*audio);
    audio.reset();
    platform::DetachPresentation(tw->engine());
    platform::RenderSystem::SetEnabled(true);
    lc_test::GameTest::TearDown();
  }

  /// Loads "Home", lets the start-up and the scheduler's subscription happen, selects `mode`
  /// and builds the stage.
  void StartStage(ModePlay mode = ModePlay::Mode1) {
    platform::SceneManager::LoadScene("Home");
    for (auto* root : platform::World::Current().Roots())
      if (root->name().rfind("Canvas", 0) == 0 && !root->activeSelf()) root->SetActive(true);
    RunTo(0.75);  // past the start-up gate, whose switch to home clears the stage
    ASSERT_NE(Game(), nullptr) << FirstError();
    ASSERT_NE(Game()->gameEvents, nullptr) << FirstError();
    ASSERT_NE(Gameplay(), nullptr) << FirstError();
    ASSERT_EQ(Game()->gameEvents->onAddNewBeat.Count(), 1u) << "the scheduler subscribes 0.1 s after its first frame";
    // The tutorial of a first gameplay would stop the game clock until closed.
    VantorFramework::PrefsMgr::SetValue<bool>(VantorFramework::PrefKeyDeclare::FirstEnterGameplay, false);
    VantorFramework::GeneralVariables::modeSelected = mode;
    ASSERT_NE(Game()->sceneMgr, nullptr);
    Game()->sceneMgr->LoadGameplay();
    ASSERT_FALSE(Gameplay()->Slots().empty()) << FirstError();
  }

  std::string FirstError() const {
    const auto errors = tw->Errors();
    return errors.empty() ? std::string("no error logged") : errors.front();
  }

  VantorFramework::GameMgr* Game() const { return VantorFramework::GameMgr::instance; }
  GameplayMgr* Gameplay() const { return Game() ? Game()->gameplayMgr.get() : nullptr; }
  SlotBeatController& Slot(int index) const { return *Gameplay()->Slots().at(static_cast<size_t>(index)); }
  VantorFramework::GameEvents& Events() const { return *Game()->gameEvents; }

  /// Steps frames of `dt` until the game clock reaches `t` (the last frame ends on it).
  void RunTo(double t, double dt = lc_test::TestWorld::kFrame) {
    while (platform::Time::timeAsDouble() < t - 1e-9) tw->Step(std::min(dt, t - platform::Time::timeAsDouble()));
  }
  /// Steps wall-clock seconds (the game clock may stand still meanwhile).
  void RunWall(double seconds, double dt = lc_test::TestWorld::kFrame) { tw->Run(seconds, dt); }

  /// Starts (and resumes) of one slot, in order.
  std::vector<Voice> StartsOf(int slot) const {
    std::vector<Voice> out;
    for (const auto& v : voices)
      if (v.tag.slot == slot && (v.e.kind == platform::VoiceEventKind::Start || v.e.kind == platform::VoiceEventKind::Resume))
        out.push_back(v);
    return out;
  }
  std::vector<Voice> EventsOf(int slot, platform::VoiceEventKind kind) const {
    std::vector<Voice> out;
    for (const auto& v : voices)
      if (v.tag.slot == slot && v.e.kind == kind) out.push_back(v);
    return out;
  }
  /// Output frame of game time `t` while the clock has run without standing still.
  int64_t FrameOf(double t) const { return platform::AudioEngine::Instance().clockMap().FrameFor(t); }
  /// The frame where the voice's clip position 0 lies: its grid origin.
  static int64_t Origin(const Voice& v) { return v.e.frame - v.e.pos; }

  /// Screen position of a world point through the main camera.
  platform::Vec2 ScreenOf(platform::Vec3 world) const {
    const auto p = Game()->mainCamera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  /// Screen position of a point on a slot's character (one unit above its feet).
  platform::Vec2 ScreenOfSlot(int index) const {
    const auto p = Slot(index).transform().position();
    return ScreenOf({p.x, p.y + 1.0f, 0});
  }

  std::unique_ptr<platform::AudioSystem> audio;
  std::vector<Voice> voices;
};
