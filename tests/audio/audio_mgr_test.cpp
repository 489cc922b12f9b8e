// The audio manager on generated sound templates: levels, switches, emitters and pooled copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/AudioMgr.h"
#include "audio/TestScript.h"
#include "audio_test_util.h"
#include "core/GameMgr.h"
#include "data/PrefsMgr.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/prefs_store.h"
#include "resources/SimplePool.h"

// Runs AudioMgr inside a real engine with an offline audio system, on two generated clips and
// templates in a temporary folder, and checks mixer levels, voice starts, pooled copies and
// recorded samples. The fixture points Resources at that folder, and Mgr() builds the manager on
// first use. Starts are performed as the engine steps, so tests alternate calls with Step or Run
// and then look at starts_, which the voice listener fills. The audio engine, resource cache,
// pool, time scale and default preferences are shared by the whole process, so SetUp and TearDown
// must put them back or one test would disturb the next.
void RegisterGameComponents();

using namespace platform;
using namespace VantorFramework;

namespace {

// The manager is made lazily so that a test can change the files first, or do without it. Members
// are destroyed in reverse order, so engine_ outlives system_ and mgr_.
class AudioMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder; the
    // removal below clears what an aborted run may have left.
    root_ = std::filesystem::temp_directory_path() / ("lc_audio_mgr_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    // 4800 frames at 48 kHz last 0.1 s, the length on which the pool timings below rest.
    audio_test::WriteWav16(root_ / "Sounds/button_click.wav", 4800, [](int64_t i) { return i < 2400 ? 0.25f : 0.f; });
    // Two seconds of a constant 0.5, so any recorded sample shows the gain directly.
    audio_test::WriteWav16(root_ / "Music/bgmusic.wav", 96000, [](int64_t) { return 0.5f; });
    Write("Sounds/button_click.json",
          R"({"name": "button_click", "components": [{"type": "AudioSource", "clip": "Sounds/button_click", "output": "MainMixed/Sound"}]})");
    Write("Music/bgmusic.json",
          R"({"name": "bgmusic", "components": [{"type": "AudioSource", "clip": "Music/bgmusic", "loop": true, "output": "MainMixed/Music"}]})");
    std::filesystem::copy_file(std::filesystem::path(LC_ASSET_ROOT) / "MainMixed.json", root_ / "MainMixed.json");
    Resources::SetRoot(root_);
    Resources::ClearCache();
    RegisterAudioComponents();
    PrefsStore::SetDefault(std::make_unique<PrefsStore>(root_ / "prefs.sqlite"));
    AudioEngine::Instance().Reset(0);
    system_ = std::make_unique<AudioSystem>(AudioDriveMode::Offline);
    engine_.AddSystem(*system_);
    // The listener captures this, so TearDown has to clear it before the fixture goes away.
    AudioEngine::Instance().SetVoiceListener([this](const VoiceEvent& e, const VoiceLogTag& t) {
      if (e.kind == VoiceEventKind::Start) starts_.push_back({e, t});
    });
    engine_.Step(0.01);
  }
  void TearDown() override {
    // The preferences test points this at a component owned by engine_, which dies with the
    // fixture; a later test must not find it.
    GameMgr::instance = nullptr;
    mgr_.reset();
    AudioEngine::Instance().SetVoiceListener(nullptr);
    SimplePool::Reset();
    Time::SetTimeScale(1);
    engine_.RemoveSystem(*system_);
    PrefsStore::SetDefault(nullptr);
    Resources::ClearCache();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  AudioMgr& Mgr() {
    if (!mgr_) mgr_ = std::make_unique<AudioMgr>(nullptr);
    return *mgr_;
  }
  float Level(const char* name) {
    // An unlikely level, so a GetFloat that reports success without writing a value is noticed.
    float v = 12345;
    EXPECT_TRUE(Mgr().mainMixed->GetFloat(name, v));
    return v;
  }
  int ActiveCopies() {
    int n = 0;
    for (auto* go : engine_.world().Roots())
      if (go->activeSelf() && go->name().rfind("button_click (", 0) == 0) ++n;
    return n;
  }

  std::filesystem::path root_;
  Engine engine_;
  std::unique_ptr<AudioSystem> system_;
  std::unique_ptr<AudioMgr> mgr_;
  std::vector<std::pair<VoiceEvent, VoiceLogTag>> starts_;
};

}  // namespace

TEST_F(AudioMgrTest, LevelsInDecibelsHaveTheirOffEdge) {
  // Levels of -50 dB and below become -90, while -49.9 passes unchanged; 3 dB shows that gains
  // above zero are not clamped.
  struct Case {
    float in, out;
  } cases[] = {{-50.f, -90.f}, {-49.9f, -49.9f}, {3.f, 3.f}, {-75.f, -90.f}, {0.f, 0.f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.in);
    Mgr().MusicVolume(c.in);
    EXPECT_FLOAT_EQ(Level("MusicVolume"), c.out);
    Mgr().SoundVolume(c.in);
    EXPECT_FLOAT_EQ(Level("SoundVolume"), c.out);
  }
  // Switching sound off and on does not bring back the -20 dB set here: on means 0 dB.
  Mgr().SoundVolume(-20);
  Mgr().SoundOn(false);
  EXPECT_FLOAT_EQ(Level("SoundVolume"), -90.f);
  Mgr().SoundOn(true);
  EXPECT_FLOAT_EQ(Level("SoundVolume"), 0.f);
}

TEST_F(AudioMgrTest, TheMusicSwitchSilencesTheMusicGroupOnTheRender) {
  AudioEngine::Instance().StartRecording(root_ / "mix.wav");
  Mgr().PlaySound(SoundID::BackgroundMusicHome, true);
  engine_.Run(0.1, 0.01);
  Mgr().MusicOn(false);
  engine_.Run(0.1, 0.01);
  Mgr().MusicOn(true);
  engine_.Run(0.1, 0.01);
  // Recording has to stop before the file is read back.
  AudioEngine::Instance().StopRecording();
  auto mix = AudioClip::FromFile(root_ / "mix.wav", "mix");
  // The samples are interleaved stereo, so frame n has its left sample at 2 * n: 0.09 s is frame
  // 4320, index 8640. Each reading lies 10 ms before the end of its 0.1 s stretch, which leaves a
  // gain change time to settle.
  auto at = [&](double t) { return mix->data()[2 * std::llround(t * 48000)]; };
  EXPECT_NEAR(at(0.09), 0.5f, 1e-3f);
  // Exact zero asks for more than a plain -90 dB gain, which would leave 0.5 * 10^-4.5, about
  // 0.000016.
  EXPECT_EQ(at(0.19), 0.f);
  EXPECT_NEAR(at(0.29), 0.5f, 1e-3f);
}

TEST_F(AudioMgrTest, PreferenceSwitchesReachTheMixerOnlyWhileTheRootExists) {
  auto& holder = engine_.world().CreateObject("root");
  // Added to an inactive object, the component does not become GameMgr::instance by itself; the
  // test sets it by hand further down.
  holder.SetActive(false);
  auto& gm = holder.AddComponent<GameMgr>();
  PrefsMgr::IsSoundOn(false);  // no root yet: stored only
  EXPECT_FALSE(PrefsMgr::IsSoundOn());
  EXPECT_FLOAT_EQ(Level("SoundVolume"), 0.f);
  GameMgr::instance = &gm;
  gm.audioMgr = &Mgr();
  PrefsMgr::IsSoundOn(false);
  EXPECT_FLOAT_EQ(Level("SoundVolume"), -90.f);
  PrefsMgr::IsMusicOn(false);
  EXPECT_FLOAT_EQ(Level("MusicVolume"), -90.f);
  PrefsMgr::IsMusicOn(true);
  EXPECT_FLOAT_EQ(Level("MusicVolume"), 0.f);
  // gm lives in engine_ and outlasts mgr_, so the pointer is cleared before TearDown destroys the
  // manager.
  gm.audioMgr = nullptr;
}

TEST_F(AudioMgrTest, OverlappingClicksGetTheirOwnCopiesReturnedAfterTheClip) {
  Mgr().PlaySound(SoundID::ClickButton, false);
  engine_.Step(0.02);
  Mgr().PlaySound(SoundID::ClickButton, false);
  EXPECT_EQ(ActiveCopies(), 2);
  ASSERT_EQ(starts_.size(), 1u);  // the second start is performed at the end of this frame
  engine_.Step(0.02);
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_NE(starts_[0].first.voice, starts_[1].first.voice);
  EXPECT_EQ(starts_[0].second.beat, "Sounds/button_click");
  // The second copy is only 0.09 s old here, short of the clip's 0.1 s, so it is still active.
  engine_.Run(0.07, 0.01);  // 0.11 s after the first: it is back in the pool
  EXPECT_EQ(ActiveCopies(), 1);
  // A copy started while the game clock stands still waits for it to run again.
  engine_.Run(0.05, 0.01);
  EXPECT_EQ(ActiveCopies(), 0);
  Time::SetTimeScale(0);
  Mgr().PlaySound(SoundID::ClickButton, false);
  // Half a second of frames is five times the clip, yet with the time scale at 0 the copy is not
  // returned.
  engine_.Run(0.5, 0.01);
  EXPECT_EQ(ActiveCopies(), 1);
  Time::SetTimeScale(1);
  engine_.Run(0.12, 0.01);
  EXPECT_EQ(ActiveCopies(), 0);
}

TEST_F(AudioMgrTest, MusicWithIgnoreDuplicateRestartsTheOneEmitter) {
  Mgr().PlaySound(SoundID::BackgroundMusicHome, true);
  engine_.Run(0.5, 0.01);
  Mgr().PlaySound(SoundID::BackgroundMusicHome, true);
  engine_.Step(0.01);
  ASSERT_EQ(starts_.size(), 2u);
  // The same voice starts twice, the second time from position 0 rather than from where the music
  // had got to.
  EXPECT_EQ(starts_[0].first.voice, starts_[1].first.voice);
  EXPECT_EQ(starts_[1].first.pos, 0);
  EXPECT_TRUE(Mgr().GetAudioSource(SoundID::BackgroundMusicHome).isPlaying());
  Mgr().StopSound(SoundID::BackgroundMusicHome);
  EXPECT_FALSE(Mgr().GetAudioSource(SoundID::BackgroundMusicHome).isPlaying());
  EXPECT_THROW(Mgr().LoadAudioSync(nullptr), std::logic_error);
}

TEST_F(AudioMgrTest, MissingTemplateFailsConstructionAndMissingMixerFailsTheSetters) {
  // The manager has not been built yet in this test, so the constructor below is the first to ask
  // for the template.
  std::filesystem::remove(root_ / "Music/bgmusic.json");
  try {
    AudioMgr m(nullptr);
    FAIL() << "constructed";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Music/bgmusic"), std::string::npos) << e.what();
  }
  // Templates that name no group need no mixer.
  Write("Music/bgmusic.json", R"({"name": "bgmusic", "components": [{"type": "AudioSource", "clip": "Music/bgmusic"}]})");
  Write("Sounds/button_click.json",
        R"({"name": "button_click", "components": [{"type": "AudioSource", "clip": "Sounds/button_click"}]})");
  std::filesystem::remove(root_ / "MainMixed.json");
  // Without this the templates and mixer already loaded could be served from the cache instead of
  // the changed folder.
  Resources::ClearCache();
  AudioMgr m(nullptr);
  EXPECT_EQ(m.mainMixed, nullptr);
  EXPECT_THROW(m.MusicVolume(-10), std::logic_error);
  EXPECT_THROW(m.SoundOn(true), std::logic_error);
}

// A template could not name the developer component: it was never registered.
TEST_F(AudioMgrTest, ATemplateCanUseTestScriptAndItPlaysFromTheMiddle) {
  RegisterGameComponents();
  Write("Dev.json", R"({"name": "Dev", "components": [{"type": "AudioSource", "clip": "Sounds/button_click"},
                                                       {"type": "TestScript"}]})");
  auto prefab = Resources::LoadPrefab("Dev");
  ASSERT_NE(prefab, nullptr);
  auto& dev = Instantiate(*prefab);
  ASSERT_NE(dev.GetComponent<TestScript>(), nullptr);
  engine_.Step(0.01);
  // Drops any start caused by the first frame, so the single one expected below comes from
  // PlayAtMiddleSound.
  starts_.clear();
  dev.GetComponent<TestScript>()->PlayAtMiddleSound();
  engine_.Step(0.01);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].first.pos, 2400) << "half of the 4800-frame clip";
}
