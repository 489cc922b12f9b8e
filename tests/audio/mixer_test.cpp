// The mixer on its own: sample positions, late commands, fades, limiter, groups, clip lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_util.h"
#include "platform/engine/audio/audio_engine.h"

using namespace platform;
using audio_test::FirstNonZero;
using audio_test::MakeClip;
using audio_test::RampClip;
using audio_test::RenderLeft;

namespace {

std::vector<VoiceEvent> Events(Mixer& m) {
  std::vector<VoiceEvent> out;
  m.Collect([&](const VoiceEvent& e) { out.push_back(e); });
  return out;
}

auto Constant(float v, int64_t frames) {
  return MakeClip(frames, [v](int64_t) { return v; });
}

float MaxStep(const std::vector<float>& v, size_t from, size_t to) {
  float m = 0;
  for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
  return m;
}

}  // namespace

struct StampCase {
  double stamp;
  int64_t frame;
};

TEST(Mixer, StampStartsOnTheSampleOfItsTime) {
  const StampCase cases[] = {
      {0.25, 12000},
      {1.0 / 3.0, 16000},
      {7.00001, 336000},
      {44739.25, 2147484000},   // above 2^31 frames
      {90000.5, 4320024000},
  };
  auto clip = RampClip(4000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    AudioClockMap map(0);
    map.BeginFrame(0.0, 0);
    ASSERT_EQ(map.FrameFor(c.stamp), c.frame);
    Mixer m(c.frame - 1000);
    m.SetVoiceEvents(true);
    const int v = m.AllocateVoice();
    m.Start(v, map.FrameFor(c.stamp), c.stamp, clip, 0, {}, false, 7);
    auto left = RenderLeft(m, 3000, 256);
    EXPECT_EQ(FirstNonZero(left), 1000);
    // A start from silence fades in; after the fade every frame is the clip's own.
    EXPECT_EQ(left[1000 + Mixer::kFadeFrames], clip->data()[2 * Mixer::kFadeFrames]);
    auto ev = Events(m);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].frame, c.frame);
    EXPECT_EQ(ev[0].pos, 0);
    EXPECT_EQ(ev[0].stamp, c.stamp);
    EXPECT_EQ(ev[0].tag, 7u);
  }
}

TEST(Mixer, LateStartIsAdvancedByItsLatenessAndStaysOnTheGrid) {
  auto clip = RampClip(20000);
  Mixer onTime, late;
  onTime.Start(onTime.AllocateVoice(), 1000, 0, clip, 0, {}, false);
  auto a = RenderLeft(onTime, 4000);
  late.SetVoiceEvents(true);
  auto b = RenderLeft(late, 1500);
  late.Start(late.AllocateVoice(), 1000, 0, clip, 0, {}, false);
  auto rest = RenderLeft(late, 2500);
  b.insert(b.end(), rest.begin(), rest.end());
  auto ev = Events(late);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].frame, 1500);
  EXPECT_EQ(ev[0].pos, 500);
  // After the short fade-in the late voice is sample for sample the on-time one.
  for (int i = 1500 + Mixer::kFadeFrames; i < 4000; ++i) ASSERT_EQ(b[i], a[i]) << i;
  EXPECT_EQ(FirstNonZero(b), 1500);
}

TEST(Mixer, SeekAndPlayJoinsAtTheExactClipPosition) {
  auto clip = RampClip(30000);
  Mixer m;
  m.SetVoiceEvents(true);
  m.Start(m.AllocateVoice(), 480, 0.01, clip, 12345, {}, false);
  auto left = RenderLeft(m, 3000);
  EXPECT_EQ(FirstNonZero(left), 480);
  for (int k = Mixer::kFadeFrames; k < 2000; ++k) ASSERT_EQ(left[480 + k], clip->data()[2 * (12345 + k)]) << k;
  auto ev = Events(m);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].pos, 12345);
  EXPECT_EQ(ev[0].frame, 480);
}

TEST(Mixer, RestartOnOneSampleCrossFadesWithoutAClick) {
  Mixer m;
  const int v = m.AllocateVoice();
  auto ramp = RampClip(10000);
  m.Start(v, 0, 0, Constant(0.5f, 10000), 0, {}, false);
  m.Start(v, 2000, 0, ramp, 0, {}, false);
  auto left = RenderLeft(m, 4000);
  EXPECT_EQ(left[1999], 0.5f);
  EXPECT_LT(MaxStep(left, 1990, 2200), 0.5f / Mixer::kFadeFrames + 1e-4f);
  for (int k = Mixer::kFadeFrames; k < 2000; ++k) ASSERT_EQ(left[2000 + k], ramp->data()[2 * k]) << k;
}

// Which starts fade in: all but a replay from the top on the frame the voice's clip ran out,
// which continues the loop sample for sample.
struct StartCase {
  const char* what;
  int64_t firstEnd;  // frame the first clip (1000 frames from frame 0) is replaced; -1: none
  int64_t due;
  int64_t pos;
  bool exact;
};

TEST(Mixer, OnlyALoopBoundaryReplayStartsUnfaded) {
  const StartCase cases[] = {
      {"cold start from the top", -1, 500, 0, false},
      {"replay on the frame the clip ran out", 1000, 1000, 0, true},
      {"replay one frame after the clip ran out", 1000, 1001, 0, false},
      {"replay before the clip ran out", 1000, 900, 0, false},
      {"start mid-clip on the boundary", 1000, 1000, 300, false},
  };
  auto first = Constant(0.5f, 1000);
  auto second = Constant(0.25f, 3000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer m;
    const int v = m.AllocateVoice();
    if (c.firstEnd >= 0) m.Start(v, 0, 0, first, 0, {}, false);
    m.Start(v, c.due, 0, second, c.pos, {}, false);
    auto left = RenderLeft(m, 2000, 256);
    if (c.exact) {
      EXPECT_EQ(left[c.due - 1], 0.5f);
      EXPECT_EQ(left[c.due], 0.25f);
    } else {
      EXPECT_LT(left[c.due], 0.25f / Mixer::kFadeFrames * 1.01f + (c.due < c.firstEnd ? 0.5f : 0.f));
      EXPECT_LT(MaxStep(left, c.due, c.due + Mixer::kFadeFrames), 0.25f / Mixer::kFadeFrames * 1.01f + 1e-6f);
    }
    EXPECT_EQ(left[c.due + Mixer::kFadeFrames], 0.25f);
  }
}

TEST(Mixer, StopAndPauseFadeOutAndReportThePosition) {
  for (bool pause : {false, true}) {
    Mixer m;
    m.SetVoiceEvents(true);
    const int v = m.AllocateVoice();
    m.Start(v, 100, 0, Constant(0.5f, 10000), 0, {}, false);
    if (pause) {
      m.Pause(v, 1100, 0);
    } else {
      m.Stop(v, 1100, 0);
    }
    auto left = RenderLeft(m, 3000);
    EXPECT_EQ(left[1099], 0.5f);
    EXPECT_LT(left[1100], 0.5f);
    EXPECT_GT(left[1100], 0.f);
    EXPECT_EQ(left[1100 + Mixer::kFadeFrames], 0.f);
    EXPECT_LT(MaxStep(left, 1090, 1300), 0.5f / Mixer::kFadeFrames + 1e-4f);
    auto ev = Events(m);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].kind, pause ? VoiceEventKind::Pause : VoiceEventKind::Stop);
    EXPECT_EQ(ev[1].frame, 1100);
    EXPECT_EQ(ev[1].pos, 1000);
  }
}

TEST(Mixer, AStopFollowedByTheVoicesReleaseIsPerformedAndLoggedWithItsTag) {
  Mixer m;
  m.SetVoiceEvents(true);
  const int v = m.AllocateVoice();
  m.Start(v, 100, 0, Constant(0.5f, 10000), 0, {}, false, 7);
  m.Stop(v, 1100, 0, 7);
  m.FreeVoice(v);
  ASSERT_EQ(m.AllocateVoice(), v);
  m.Start(v, 1100, 0, Constant(0.25f, 10000), 0, {}, false, 9);  // the next owner, same sample
  RenderLeft(m, 3000);
  auto ev = Events(m);
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[1].kind, VoiceEventKind::Stop);
  EXPECT_EQ(ev[1].tag, 7u);
  EXPECT_EQ(ev[1].frame, 1100);
  EXPECT_EQ(ev[2].kind, VoiceEventKind::Start);
  EXPECT_EQ(ev[2].tag, 9u);
}

TEST(Mixer, CommandsOfOneVoiceKeepTheirOrderWhateverTheirStamps) {
  // A stop stamped earlier than the play issued before it must not leave the voice playing.
  Mixer m;
  const int v = m.AllocateVoice();
  m.Start(v, 2000, 0, Constant(0.5f, 10000), 0, {}, false);
  m.Stop(v, 1000, 0);
  auto left = RenderLeft(m, 4000);
  EXPECT_EQ(FirstNonZero(left), -1);
}

// A start inside its clip (a join, an unmute, a start that came late) begins mid-waveform: it
// must rise from silence over the fade, or it clicks, and then play the clip exactly.
TEST(Mixer, AStartInsideItsClipRisesFromSilenceOverItsFirstFrames) {
  struct Case {
    const char* what;
    int64_t pos;      // clip position asked for
    int64_t renderedBefore;  // frames already rendered when the start (due at 1000) is sent
    bool loop;
  };
  const Case cases[] = {
      {"seek and play", 30000, 0, false},
      {"late start", 0, 1700, false},
      {"looping voice joined mid-loop", 47000, 0, true},
  };
  const float level = 0.5f;
  auto clip = Constant(level, 48000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer m;
    auto out = RenderLeft(m, c.renderedBefore);
    VoiceParams p;
    p.loop = c.loop;
    m.Start(m.AllocateVoice(), 1000, 0, clip, c.pos, p, false);
    auto rest = RenderLeft(m, 6000 - c.renderedBefore);
    out.insert(out.end(), rest.begin(), rest.end());
    const int64_t first = FirstNonZero(out);
    ASSERT_EQ(first, std::max<int64_t>(1000, c.renderedBefore));
    EXPECT_LE(out[first], level / Mixer::kFadeFrames * 1.01f);
    EXPECT_LE(MaxStep(out, first, first + Mixer::kFadeFrames), level / Mixer::kFadeFrames * 1.01f);
    for (int64_t i = first + 1; i < first + Mixer::kFadeFrames; ++i) ASSERT_GE(out[i], out[i - 1]) << i;
    for (int64_t i = first + Mixer::kFadeFrames; i < first + 4000; ++i) ASSERT_EQ(out[i], level) << i;
  }
}

TEST(Mixer, LoopingVoiceWrapsSeamlessly) {
  auto clip = RampClip(1000);
  Mixer m;
  VoiceParams p;
  p.loop = true;
  m.Start(m.AllocateVoice(), 0, 0, clip, 0, p, false);
  auto left = RenderLeft(m, 3500, 333);
  for (int i = Mixer::kFadeFrames; i < 3500; ++i) ASSERT_EQ(left[i], clip->data()[2 * (i % 1000)]) << i;
}

TEST(Mixer, LimiterKeepsAFullStageBelowFullScaleAndLeavesQuietMixesUntouched) {
  auto sine = MakeClip(48000, [](int64_t i) { return static_cast<float>(std::sin(i * 2 * M_PI * 220 / 48000)); });
  Mixer full;
  for (int i = 0; i < 12; ++i) full.Start(full.AllocateVoice(), 0, 0, sine, 0, {}, false);
  auto loud = RenderLeft(full, 48000);
  float peak = 0;
  for (float s : loud) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 0.9500001f);
  EXPECT_GT(peak, 0.9f);

  auto quiet = MakeClip(48000, [](int64_t i) { return 0.4f * static_cast<float>(std::sin(i * 0.01)); });
  Mixer m;
  m.Start(m.AllocateVoice(), 0, 0, quiet, 0, {}, false);
  auto out = RenderLeft(m, 48000);
  for (int i = Mixer::kFadeFrames; i < 48000; ++i) ASSERT_EQ(out[i], quiet->data()[2 * i]) << i;
}

// Once the limiter has acted and the mix falls back below its threshold, the gain must return
// to exactly one: near unity its release steps would otherwise round away and leave the rest of
// the session a hair quieter, and every block in the limiter's per-sample loop.
TEST(Mixer, AfterLimitingAQuietMixPassesBitForBitAgain) {
  const int64_t loud = 4800;  // 0.1 s at twice the threshold, then 3 s well below it
  auto clip = MakeClip(loud + 3 * 48000, [&](int64_t i) {
    return i < loud ? 1.9f : 0.4f * static_cast<float>(std::sin(i * 0.01));
  });
  Mixer m;
  m.Start(m.AllocateVoice(), 0, 0, clip, 0, {}, false);
  auto out = RenderLeft(m, loud + 3 * 48000);
  EXPECT_LE(out[loud / 2], 0.95f);
  EXPECT_NE(out[loud + 100], clip->data()[2 * (loud + 100)]);  // still releasing
  // The release takes a little over a second to fall below a millionth.
  for (int64_t i = loud + 2 * 48000; i < loud + 3 * 48000; ++i) ASSERT_EQ(out[i], clip->data()[2 * i]) << i;
}

TEST(Mixer, GroupVolumesAreDecibelsRampedAndNested) {
  Mixer m;
  const int master = m.AllocateGroup(0);
  const int music = m.AllocateGroup(master);
  m.SetGroupVolume(master, -6.0206f, false);
  VoiceParams p;
  p.group = music;
  m.Start(m.AllocateVoice(), 0, 0, Constant(0.8f, 48000), 0, p, false);
  auto before = RenderLeft(m, 1000);
  EXPECT_NEAR(before[500], 0.4f, 1e-5f);
  m.SetGroupVolume(music, -20.f);
  auto ramp = RenderLeft(m, 1000);
  // A ramp takes exactly kRampFrames: still above its target on the frame before, there after.
  EXPECT_GT(ramp[Mixer::kRampFrames - 2], 0.04f + 1e-4f);
  for (int i = Mixer::kRampFrames; i < 1000; ++i) ASSERT_NEAR(ramp[i], 0.04f, 1e-5f) << i;
  for (int i = 1; i < Mixer::kRampFrames; ++i) ASSERT_LT(ramp[i], ramp[i - 1]) << i;
  EXPECT_LT(MaxStep(ramp, 0, 400), 0.01f);
  m.SetGroupVolume(music, -90.f);
  auto off = RenderLeft(m, 1000);
  EXPECT_EQ(off[Mixer::kRampFrames], 0.f);
}

TEST(Mixer, ClipsAreReleasedOnlyOnceTheAudioSideNoLongerReadsThem) {
  Mixer m;
  const int v = m.AllocateVoice();
  std::weak_ptr<const AudioClip> weak;
  {
    auto clip = Constant(0.1f, 48000);
    weak = clip;
    m.Start(v, 100, 0, clip, 0, {}, false);
  }
  m.Collect();
  EXPECT_FALSE(weak.expired());  // queued, not yet seen by the audio side
  RenderLeft(m, 1000);
  m.Collect();
  EXPECT_FALSE(weak.expired());  // playing
  m.Stop(v, 1950, 0);
  RenderLeft(m, 1000);
  m.Collect();
  EXPECT_FALSE(weak.expired());  // its fading tail still reads it
  RenderLeft(m, 1000);
  m.Collect();
  EXPECT_TRUE(weak.expired());
}

TEST(Mixer, RecordingGetsExactlyTheRenderedFrames) {
  Mixer m;
  m.SetRecording(true);
  auto clip = RampClip(5000);
  m.Start(m.AllocateVoice(), 10, 0, clip, 0, {}, false);
  std::vector<float> rendered, recorded;
  std::vector<float> buf(2 * 700);
  for (int i = 0; i < 10; ++i) {
    m.Render(buf.data(), 700);
    rendered.insert(rendered.end(), buf.begin(), buf.end());
  }
  const int64_t lost = m.DrainRecorded([&](const float* p, size_t frames) { recorded.insert(recorded.end(), p, p + 2 * frames); });
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(recorded, rendered);
}
