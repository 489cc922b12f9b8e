// The mute, solo and restart flows heard in the rendered mix: the recording is compared with
// the clips placed where the grid says they must sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "StageFixture.h"

using platform::VoiceEventKind;

namespace {

/// Left channel of a 32-bit float stereo WAV written by the recorder.
std::vector<float> ReadLeft(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kHeader = 58;
  std::vector<float> left;
  for (size_t at = kHeader; at + 8 <= bytes.size(); at += 8) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    left.push_back(v);
  }
  return left;
}

/// Adds a clip's left channel to `mix`, its position 0 at mix index `origin`, over [from, to).
void Place(std::vector<float>& mix, const platform::AudioClip& clip, int64_t origin, int64_t from, int64_t to) {
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, static_cast<int64_t>(mix.size())); ++i) {
    const int64_t p = i - origin;
    if (p >= 0 && p < clip.samples()) mix[static_cast<size_t>(i)] += clip.data()[2 * p];
  }
}

double Rms(const std::vector<float>& a, int64_t from, int64_t to, const std::vector<float>* minus = nullptr) {
  double sum = 0;
  for (int64_t i = from; i < to; ++i) {
    const double d = a[static_cast<size_t>(i)] - (minus ? (*minus)[static_cast<size_t>(i)] : 0.f);
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace

class MixEvidenceTest : public StageFixture {};

TEST_F(MixEvidenceTest, AMutedCharacterIsAbsentFromTheMixUntilUnmutedAndThenBackInPhase) {
  StartStage();
  const auto wav = dataDir / "mix.wav";
  ASSERT_TRUE(platform::AudioEngine::Instance().StartRecording(wav));
  const int64_t wavStart = platform::AudioEngine::Instance().mixer().clock();
  RunTo(2.0, 0.019);
  Slot(0).ApplyBeat("beat_01");  // kit
  Slot(1).ApplyBeat("beat_03");  // bass
  const double t0 = platform::Time::timeAsDouble();
  auto& kit = *Slot(0).frequenceSounds[0];
  auto& bass = *Slot(1).frequenceSounds[0];
  RunTo(t0 + 2.6, 0.019);
  Events().onPauseBeat.Raise(&Slot(1));  // mute the bass
  RunTo(t0 + 3.1, 0.019);
  platform::Time::SetTimeScale(0);  // the settings popup opens ...
  Gameplay()->PauseAllSlot();
  RunWall(1.0, 0.019);
  platform::Time::SetTimeScale(1);  // ... and closes
  Gameplay()->ResumeAllSlot();
  RunWall(2.5, 0.019);
  Events().onResumeBeat.Raise(&Slot(1));  // unmute
  RunWall(2.7, 0.019);
  Events().onPauseOtherBeats.Raise(&Slot(1));  // solo the bass
  RunWall(2.2, 0.019);
  Events().onRestart.Raise();
  RunWall(1.0, 0.019);
  platform::AudioEngine::Instance().StopRecording();
  const auto out = ReadLeft(wav);
  ASSERT_GT(out.size(), static_cast<size_t>(12 * kRate));

  // Where each character was heard, per the performed commands, in recording frames.
  struct Span {
    int64_t from, to, origin;
  };
  auto spans = [&](int slot) {
    std::vector<Span> s;
    for (const auto& v : voices) {
      if (v.tag.slot != slot) continue;
      const int64_t at = v.e.frame - wavStart;
      if (!s.empty() && s.back().to < 0) s.back().to = at;
      if (v.e.kind == VoiceEventKind::Start || v.e.kind == VoiceEventKind::Resume) s.push_back({at, -1, at - v.e.pos});
    }
    if (!s.empty() && s.back().to < 0) s.back().to = static_cast<int64_t>(out.size());
    return s;
  };
  const auto kitSpans = spans(0), bassSpans = spans(1);
  const auto mutePause = EventsOf(1, VoiceEventKind::Pause);
  const auto kitPause = EventsOf(0, VoiceEventKind::Pause);
  const auto bassStops = EventsOf(1, VoiceEventKind::Stop);
  ASSERT_EQ(mutePause.size(), 1u) << "the mute";
  ASSERT_EQ(kitPause.size(), 2u) << "the popup, then the solo";
  ASSERT_EQ(bassStops.size(), 1u) << "the restart";
  const int64_t mute = mutePause[0].e.frame - wavStart, popupOpen = kitPause[0].e.frame - wavStart;
  const int64_t solo = kitPause[1].e.frame - wavStart, restart = bassStops[0].e.frame - wavStart;
  const auto bassResumes = EventsOf(1, VoiceEventKind::Resume);
  const auto kitResumes = EventsOf(0, VoiceEventKind::Resume);
  ASSERT_EQ(bassResumes.size(), 1u) << "only the unmute plays the bass again, not the popup's close";
  ASSERT_EQ(kitResumes.size(), 1u) << "the popup's close";
  const int64_t unmute = bassResumes[0].e.frame - wavStart, popupClose = kitResumes[0].e.frame - wavStart;
  EXPECT_GT(unmute - popupClose, 2 * 48000);

  std::vector<float> kitOnly(out.size(), 0.f), both(out.size(), 0.f), bassAlone(out.size(), 0.f);
  for (const auto& s : kitSpans) {
    Place(kitOnly, kit, s.origin, s.from, s.to);
    Place(both, kit, s.origin, s.from, s.to);
  }
  // The bass after the unmute is placed on the kit's grid, not where the log says it started:
  // matching the recording then proves it came back in phase.
  const int64_t gridOrigin = kitSpans.back().origin;
  for (const auto& s : bassSpans)
    if (s.from < mute) Place(both, bass, s.origin, s.from, s.to);
  for (int64_t k = -6; k <= 6; ++k) Place(both, bass, gridOrigin + k * 96000, unmute, solo);
  for (int64_t k = -6; k <= 6; ++k) Place(bassAlone, bass, gridOrigin + k * 96000, solo, restart);

  constexpr int64_t kGuard = 600;  // fades at cuts and mid-clip starts
  struct Window {
    const char* name;
    int64_t from, to;
    const std::vector<float>* expected;
  };
  const Window windows[] = {
      {"both before the mute", bassSpans.front().from + kGuard, mute - kGuard, &both},
      {"kit only after the mute", mute + kGuard, popupOpen - kGuard, &kitOnly},
      {"kit only after the popup closed", popupClose + kGuard, unmute - kGuard, &kitOnly},
      {"both, in phase, after the unmute", unmute + kGuard, solo - kGuard, &both},
      {"bass alone after the solo", solo + kGuard, restart - kGuard, &bassAlone},
  };
  const double bassLevel = Rms(bassAlone, solo + kGuard, restart - kGuard);
  ASSERT_GT(bassLevel, 1e-3) << "the bass is audible at all";
  for (const auto& w : windows) {
    ASSERT_GT(w.to - w.from, 4800) << w.name;
    EXPECT_LT(Rms(out, w.from, w.to, w.expected), 0.02 * bassLevel) << w.name;
  }
  EXPECT_GT(Rms(out, mute + kGuard, popupOpen - kGuard), 0.0);
  EXPECT_LT(Rms(out, popupOpen + kGuard, popupOpen + 48000 - kGuard), 1e-6) << "silence while the popup is open";
  EXPECT_LT(Rms(out, restart + kGuard, static_cast<int64_t>(out.size())), 1e-6) << "silence after the restart";
}
