// The audio engine belongs to its Engine: two engines in a row, one cached mixer asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio_test_util.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "support/test_dir.h"

using namespace platform;

namespace {

// Checks that audio state does not leak from one Engine to the next within a process. The first
// engine plays, records and logs voice events inside its own scope; the second must then start
// silent with a new id and a zero clock. The AudioMixer asset outlives both, so its groups have to
// work against whichever mixer is current. Sound is judged by Peak, which taps the output while it
// steps the engine.
constexpr double kDt = 1.0 / 60;

AudioSource& Looping(Engine& engine, AudioMixerGroup* group) {
  auto& src = engine.world().CreateObject("music").AddComponent<AudioSource>();
  src.SetClip(audio_test::MakeClip(4800, [](int64_t) { return 0.25f; }, "level"));
  src.SetLoop(true);
  src.SetOutputAudioMixerGroup(group);
  return src;
}

// The loudest left sample `seconds` of frames bring, from the engine's output.
float Peak(Engine& engine, double seconds) {
  float peak = 0;
  AudioEngine::Instance().SetOutputTap([&](const float* p, size_t frames) {
    for (size_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(p[2 * i]));
  });
  engine.Run(seconds, kDt);
  // The tap writes to the local `peak` by reference, so it must be gone before this function
  // returns.
  AudioEngine::Instance().SetOutputTap(nullptr);
  return peak;
}

TEST(EngineAudio, EachEngineStartsAFreshOneAndTheCachedMixerFollowsIt) {
  Resources::SetRoot(LC_ASSET_ROOT);
  const auto dir = lc_test::FreshTestDir("lc_engine_audio");
  // Held outside the block so that the asset survives the first engine and the second Load can be
  // compared with it.
  std::shared_ptr<AudioMixer> cached;
  uint64_t firstId = 0;
  int firstEvents = 0;
  {
    Engine engine;
    AudioSystem system(AudioDriveMode::Offline);
    engine.AddSystem(system);
    AudioEngine& audio = AudioEngine::Instance();
    firstId = audio.id();
    audio.SetVoiceListener([&](const VoiceEvent&, const VoiceLogTag&) { ++firstEvents; });
    ASSERT_TRUE(audio.StartRecording(dir / "first.wav"));
    cached = Resources::Load<AudioMixer>("MainMixed");
    ASSERT_TRUE(cached);
    Looping(engine, cached->FindGroup("Music")).Play();
    // The clip is a constant 0.25, so a peak above 0.2 needs more than 80 percent of its level to
    // arrive.
    EXPECT_GT(Peak(engine, 0.5), 0.2f);
    EXPECT_GT(firstEvents, 0);
    ASSERT_TRUE(audio.recording());
  }  // the recording and the voice still playing end here, with the engine
  // Taken after the scope closes, so events reported during teardown count as the first engine's.
  const int firstHeard = firstEvents;

  Engine engine;
  AudioSystem system(AudioDriveMode::Offline);
  engine.AddSystem(system);
  AudioEngine& audio = AudioEngine::Instance();
  EXPECT_NE(audio.id(), firstId);
  EXPECT_EQ(audio.mixer().clock(), 0);
  EXPECT_FALSE(audio.recording());
  EXPECT_EQ(Peak(engine, 0.2), 0.f) << "a voice of the first engine plays on";
  // Half a second at 48000 frames of 8 bytes is 192000 bytes; the header takes the file above
  // that.
  EXPECT_GT(std::filesystem::file_size(dir / "first.wav"), 48000u * 8 / 2) << "the first recording was not finished";

  auto mixer = Resources::Load<AudioMixer>("MainMixed");
  ASSERT_EQ(mixer, cached) << "the asset comes from the cache";
  AudioMixerGroup* music = mixer->FindGroup("Music");
  // Its groups hold groups of this mixer now: a new group takes none of their indices.
  std::vector<int> indices;
  for (auto& g : mixer->groups()) indices.push_back(g->index());
  const int other = audio.mixer().AllocateGroup(0);
  EXPECT_EQ(std::count(indices.begin(), indices.end(), other), 0);
  for (int i : indices) EXPECT_GT(i, 0);

  ASSERT_TRUE(mixer->SetFloat("MusicVolume", -80));
  Looping(engine, music).Play();
  engine.Run(0.1, kDt);  // past the volume ramp
  EXPECT_EQ(Peak(engine, 0.3), 0.f) << "the exposed parameter does not reach this engine's mixer";
  ASSERT_TRUE(mixer->SetFloat("MusicVolume", 0));
  engine.Run(0.1, kDt);
  EXPECT_GT(Peak(engine, 0.3), 0.2f);
  EXPECT_EQ(firstEvents, firstHeard) << "the first engine's voice listener hears the second";
  engine.RemoveSystem(system);
  std::filesystem::remove_all(dir);
}

}  // namespace
