// Sources on the stepped engine with offline rendering: stamped starts, seeks, tween restarts,
// the game clock standing still, the voice log and the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "audio_test_util.h"
#include "support/disk_full.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/tween.h"

using namespace platform;
using audio_test::RampClip;

namespace {

// Plays sources on an engine stepped by hand and compares the voice events and files that result
// with frames computed from the clock. A call such as Play takes effect only when a later step
// renders it, so the tests step once more before they read the log. Events reach `log_` through
// the listener the fixture installs. Audio frames follow unscaled time at 48000 a second, while
// tweens follow the scaled game clock, and several tests rest on that difference.
struct Logged {
  VoiceEvent e;
  VoiceLogTag tag;
};

class AudioWorld : public ::testing::Test {
 protected:
  // AudioEngine is reached through a shared instance, so Reset(0) comes first, before the system
  // is built and the listener is set, and each test counts its frames from zero.
  void SetUp() override {
    AudioEngine::Instance().Reset(0);
    system_ = std::make_unique<AudioSystem>(AudioDriveMode::Offline);
    engine_.AddSystem(*system_);
    AudioEngine::Instance().SetVoiceListener([this](const VoiceEvent& e, const VoiceLogTag& t) { log_.push_back({e, t}); });
  }
  // The listener captures this fixture, so it is cleared before the members die. The recording,
  // the voice log and the time scale are also shared state: a test that leaves early on a failed
  // ASSERT would otherwise pass them on to the next one.
  void TearDown() override {
    AudioEngine::Instance().SetVoiceListener(nullptr);
    AudioEngine::Instance().StopRecording();
    AudioEngine::Instance().StopVoiceLog();
    Time::SetTimeScale(1);
    engine_.RemoveSystem(*system_);
  }
  AudioSource& Source(const char* name, std::shared_ptr<const AudioClip> clip) {
    auto& src = engine_.world().CreateObject(name).AddComponent<AudioSource>();
    src.SetClip(std::move(clip));
    return src;
  }
  // Frames of 8 to 50 ms, deterministic.
  void Jitter(double seconds, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ms(8, 50);
    // Measured in unscaled time because callers also run this with the time scale at 0, where game
    // time would never reach the end. The last step may overshoot by up to 50 ms.
    const double end = Time::unscaledTimeAsDouble() + seconds;
    while (Time::unscaledTimeAsDouble() < end) engine_.Step(ms(rng) / 1000.0);
  }
  std::vector<Logged> Starts() const {
    std::vector<Logged> s;
    for (auto& l : log_)
      if (l.e.kind == VoiceEventKind::Start) s.push_back(l);
    return s;
  }

  Engine engine_;
  // A pointer, so that the system can be built in SetUp after the Reset.
  std::unique_ptr<AudioSystem> system_;
  std::vector<Logged> log_;
};

}  // namespace

TEST_F(AudioWorld, PlayStampedWithTheFrameTimeStartsOnItsSample) {
  auto& src = Source("a", RampClip(48000));
  const double frames[] = {0.016, 0.0333, 0.05, 0.011, 0.0271};
  std::vector<int64_t> expected;
  for (double dt : frames) {
    engine_.Step(dt);
    src.Stop();
    src.Play();
    // The steps add up to uneven times: after 0.016 and 0.0333 the clock is at 0.0493 s, which is
    // 2366.4 frames, so the second start is due on frame 2366.
    expected.push_back(std::llround(Time::timeAsDouble() * 48000));
  }
  // The last Play has been issued but not rendered; this step brings its event.
  engine_.Step(0.02);
  auto starts = Starts();
  ASSERT_EQ(starts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(starts[i].e.frame, expected[i]);
    EXPECT_EQ(starts[i].e.pos, 0);
    // With no tag set, the event carries slot -1 and the beat "ramp", not the object's name "a".
    EXPECT_EQ(starts[i].tag.slot, -1);
    EXPECT_EQ(starts[i].tag.beat, "ramp");
  }
}

// The random steps rarely end on a multiple of 0.5 s, yet each start must carry the tween's due
// time and not the time of the step that ran the callback. Both sources restart in one callback,
// so the log holds them in pairs: entries 4 and 5 are restart 3, on frame 72000.
TEST_F(AudioWorld, TweenRestartsLandOnTheGridAndTogether) {
  auto& a = Source("a", RampClip(48000));
  auto& b = Source("b", RampClip(30000));
  auto loop = Tweens::DelayedCall(0.5f, [&] {
                for (AudioSource* s : {&a, &b}) {
                  s->SetTime(0);
                  s->Play();
                }
              }).SetLoops(-1);
  Jitter(20.0);
  loop.Kill();
  auto starts = Starts();
  // Twenty seconds hold 40 restarts of two sources; 39 leaves room for one at the very end.
  ASSERT_GE(starts.size(), 2u * 39);
  for (size_t i = 0; i + 1 < starts.size(); i += 2) {
    const int64_t k = static_cast<int64_t>(i / 2) + 1;
    EXPECT_EQ(starts[i].e.frame, 24000 * k) << "restart " << k;
    EXPECT_EQ(starts[i + 1].e.frame, starts[i].e.frame) << "restart " << k;
    EXPECT_DOUBLE_EQ(starts[i].e.stamp, 0.5 * static_cast<double>(k));
  }
}

TEST_F(AudioWorld, SeekAndPlayJoinsAtTheClipPositionAndTimeFollows) {
  auto& src = Source("a", RampClip(5 * 48000));
  engine_.Run(0.3, 1.0 / 60);
  src.SetTime(1.25f);
  src.Play();
  const int64_t at = std::llround(Time::timeAsDouble() * 48000);
  engine_.Run(0.5, 1.0 / 60);
  auto starts = Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].e.frame, at);
  EXPECT_EQ(starts[0].e.pos, 60000);
  // 1.25 s is sample 60000, and the position then advances by one for each frame since the start:
  // about 84000 after half a second.
  EXPECT_EQ(src.timeSamples(), 60000 + std::llround(Time::timeAsDouble() * 48000) - at);
  // Pause keeps the position, Play resumes there.
  src.Pause();
  const int64_t paused = src.timeSamples();
  engine_.Run(0.2, 1.0 / 60);
  EXPECT_EQ(src.timeSamples(), paused);
  EXPECT_FALSE(src.isPlaying());
  src.Play();
  engine_.Step(0.01);
  ASSERT_EQ(log_.back().e.kind, VoiceEventKind::Resume);
  EXPECT_EQ(log_.back().e.pos, paused);
}

TEST_F(AudioWorld, AClipThatEndsStopsPlaying) {
  auto& src = Source("a", RampClip(4800));
  engine_.Step(0.01);
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  // The clip lasts 0.1 s and starts at 0.01. This run ends at 0.10, with 0.01 s still to play; the
  // next one ends at 0.12, past the end.
  engine_.Run(0.09, 0.01);
  EXPECT_TRUE(src.isPlaying());
  engine_.Run(0.02, 0.01);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(src.timeSamples(), 0);
}

TEST_F(AudioWorld, TheGridSurvivesTheGameClockStandingStill) {
  auto& beat = Source("beat", RampClip(48000));
  auto& click = Source("click", RampClip(4800));
  auto& bed = Source("bed", RampClip(48000));
  bed.SetLoop(true);
  beat.SetVoiceLogTag({0, "beat", 0});
  click.SetVoiceLogTag({-1, "click", 0});
  auto loop = Tweens::DelayedCall(0.5f, [&] { beat.Play(); }).SetLoops(-1);
  engine_.Step(0.01);
  bed.Play();
  Jitter(1.2, 3);
  Time::SetTimeScale(0);
  const double pauseWall = Time::unscaledTimeAsDouble();
  Jitter(0.3, 4);
  const int64_t bedBefore = bed.timeSamples();
  click.Play();  // a click in the popup: heard at once, from its start
  // Game time stands still here, so the expected frame comes from the unscaled clock, which the
  // audio follows.
  const int64_t clickAt = std::llround(Time::unscaledTimeAsDouble() * 48000);
  Jitter(0.4, 5);
  EXPECT_GT(bed.timeSamples(), bedBefore);  // the audio keeps running while the game clock stands
  const double pausedFor = Time::unscaledTimeAsDouble() - pauseWall;
  Time::SetTimeScale(1);
  Jitter(2.0, 6);
  loop.Kill();

  std::vector<int64_t> beats;
  bool clickSeen = false;
  for (auto& l : Starts()) {
    if (l.tag.beat == "click") {
      clickSeen = true;
      EXPECT_EQ(l.e.frame, clickAt);
      EXPECT_EQ(l.e.pos, 0);
    }
    if (l.tag.beat == "beat") beats.push_back(l.e.frame);
  }
  EXPECT_TRUE(clickSeen);
  // About 3.2 s of game time pass in the two running stretches, enough for beats at 0.5, 1.0 and
  // so on up to 3.0.
  ASSERT_GE(beats.size(), 6u);
  EXPECT_EQ(beats[0], 24000);
  EXPECT_EQ(beats[1], 48000);
  // After the stop the restarts keep their 0.5 s spacing exactly, shifted by the stop's length.
  for (size_t i = 2; i + 1 < beats.size(); ++i) EXPECT_EQ(beats[i + 1] - beats[i], 24000) << i;
  // Without the stop the third beat would fall on frame 72000. What it is late by must match the
  // measured stop to within one step of at most 50 ms, plus a millisecond.
  const double shift = static_cast<double>(beats[2] - 72000) / 48000;
  EXPECT_GE(shift, pausedFor - 0.051);
  EXPECT_LE(shift, pausedFor + 0.051);
}

TEST_F(AudioWorld, OfflineRenderLosesNoSampleAndTheRecordingHoldsIt) {
  const auto file = std::filesystem::temp_directory_path() / "lc_audio_record_test.wav";
  ASSERT_TRUE(AudioEngine::Instance().StartRecording(file));
  auto clip = RampClip(9600);
  auto& src = Source("a", clip);
  engine_.Step(0.1);
  src.Play();
  Jitter(3.0, 9);
  const int64_t rendered = AudioEngine::Instance().mixer().clock();
  // Rounded once from the total time: were each uneven step rounded on its own, the errors could
  // add up and the clock drift from this value.
  EXPECT_EQ(rendered, std::llround(Time::unscaledTimeAsDouble() * 48000));
  AudioEngine::Instance().StopRecording();
  auto back = AudioClip::FromFile(file, "rec");
  ASSERT_EQ(back->samples(), rendered);
  // The 0.1 s step before Play renders 4800 silent frames, so clip sample i lies at 4800 + i in
  // the file. The fade-in is left out of the comparison below, as it alters the samples.
  for (int64_t i = 0; i < 4800; ++i) ASSERT_EQ(back->data()[2 * i], 0.f) << i;
  for (int64_t i = Mixer::kFadeFrames; i < 9600; ++i) ASSERT_EQ(back->data()[2 * (4800 + i)], clip->data()[2 * i]) << i;
  std::filesystem::remove(file);
}

TEST_F(AudioWorld, VoiceLogWritesOneJsonLinePerPerformedCommand) {
  const auto file = std::filesystem::temp_directory_path() / "lc_audio_voice_log_test.jsonl";
  ASSERT_TRUE(AudioEngine::Instance().StartVoiceLog(file));
  auto& src = Source("a", RampClip(48000));
  // Slot, beat and clip, copied into each line of the log.
  src.SetVoiceLogTag({4, "beat_07", 1});
  engine_.Step(0.25);
  src.Play();
  engine_.Step(0.25);
  src.Pause();
  engine_.Step(0.25);
  src.Play();
  src.Stop();  // on the same sample: only the stop is performed
  engine_.Step(0.25);
  src.Play();
  engine_.Step(0.25);
  src.Stop();
  engine_.Step(0.25);
  AudioEngine::Instance().StopVoiceLog();
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Six calls give five lines, since the second Play leaves no trace. The stop after it reports
  // 12000, the position kept by the pause, and the next start is back at 0 because Stop rewinds.
  const std::vector<std::string> expected = {
      R"({"frame": 12000, "stamp": 0.25, "event": "start", "slot": 4, "beat": "beat_07", "clip": 1, "pos": 0})",
      R"({"frame": 24000, "stamp": 0.5, "event": "pause", "slot": 4, "beat": "beat_07", "clip": 1, "pos": 12000})",
      R"({"frame": 36000, "stamp": 0.75, "event": "stop", "slot": 4, "beat": "beat_07", "clip": 1, "pos": 12000})",
      R"({"frame": 48000, "stamp": 1, "event": "start", "slot": 4, "beat": "beat_07", "clip": 1, "pos": 0})",
      R"({"frame": 60000, "stamp": 1.25, "event": "stop", "slot": 4, "beat": "beat_07", "clip": 1, "pos": 12000})",
  };
  EXPECT_EQ(lines, expected);
  std::filesystem::remove(file);
}

namespace {
// Reads a little-endian number from its highest byte down: bytes 1, 2, 0, 0 give 513. The cast
// matters where char is signed, as a byte of 0x80 or more would otherwise set all the bits above
// it.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
}  // namespace

TEST_F(AudioWorld, ARecordingOnAFullDiskStopsAndStaysAValidWavOfWhatItHolds) {
  const auto file = std::filesystem::temp_directory_path() / "lc_audio_record_full_test.wav";
  auto clip = RampClip(96000);
  {
    // One second of frames fits, and 5 bytes of the next: a frame cut in the middle.
    lc_test::DiskFullAt full(58 + 48000 * 8 + 5);
    ASSERT_TRUE(AudioEngine::Instance().StartRecording(file));
    Source("a", clip).Play();
    // Runs past the one second that fits. The clip lasts two, so the sound is still going when the
    // space runs out.
    Jitter(2.0);
  }
  EXPECT_FALSE(AudioEngine::Instance().recording());
  const std::string failure = AudioEngine::Instance().TakeWriteFailure();
  EXPECT_NE(failure.find(file.string()), std::string::npos) << failure;
  EXPECT_NE(failure.find("the file holds its first 1.000 s"), std::string::npos) << failure;
  EXPECT_TRUE(AudioEngine::Instance().TakeWriteFailure().empty()) << "reported once";

  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // The 5 stray bytes are gone: 58 of header and 384000 of frames remain. The two sizes in the
  // header must agree with that, 384050 at offset 4, which leaves out the first 8 bytes, and
  // 384000 at offset 54, just before the samples.
  ASSERT_EQ(bytes.size(), 58u + 48000 * 8);
  EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(U32At(bytes, 54), 48000u * 8);
  auto back = AudioClip::FromFile(file, "rec");
  ASSERT_EQ(back->samples(), 48000);
  EXPECT_GT(back->data()[2 * 47999], 0.f) << "the sound, up to the last whole frame";
  std::filesystem::remove(file);
}

TEST_F(AudioWorld, AVoiceLogOnAFullDiskKeepsOnlyWholeLines) {
  const auto file = std::filesystem::temp_directory_path() / "lc_audio_voice_log_full_test.jsonl";
  {
    lc_test::DiskFullAt full(250);  // two lines and a part of the third
    ASSERT_TRUE(AudioEngine::Instance().StartVoiceLog(file));
    auto& src = Source("a", RampClip(48000));
    // Up to twelve events, far more than 250 bytes can hold, so the limit is hit midway and later
    // lines must not be added after the cut.
    for (int i = 0; i < 6; ++i) {
      src.Play();
      engine_.Step(0.25);
      src.Stop();
      engine_.Step(0.25);
    }
  }
  AudioEngine::Instance().StopVoiceLog();
  EXPECT_NE(AudioEngine::Instance().TakeWriteFailure().find("the voice log " + file.string()), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LE(text.size(), 250u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  std::filesystem::remove(file);
}
