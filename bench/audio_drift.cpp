// A sound card whose crystal runs off the wall clock: +5 %, -5 %, +200 ppm and -200 ppm, one
// simulated hour each. Two beats restart every 2.0 s (a tween loop stamping each restart with
// its due time, as the stage does), a button sound plays every 10 s at the frame's time; frames
// of 8-50 ms with a 300 ms stall every minute; the device pulls 256-frame buffers at its own
// rate. The frame durations come either from the window's audio-following clock (fed with the
// device's callbacks) or from the wall clock (the mapping before it). Prints, for each:
//   - the largest lateness of a restart, in samples (goal 0), for restarts away from a stall,
//     and the largest among those a stall delayed (caught up on the grid by the mixer);
//   - the largest distance of a restart from its grid, in samples (goal 0);
//   - the largest play-to-first-sample latency of the button sound: from the frame that played
//     it to the end of the device buffer holding its first sample (goal: the look-ahead plus
//     one buffer).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/sdl/audio_clock.h"
#include "platform/tween.h"

using namespace platform;

namespace {

constexpr double kPeriod = 2.0;
constexpr int kBuffer = 256;
constexpr int kClickSlot = 9;

struct Result {
  int64_t late = 0;        // restarts away from a stall
  int64_t lateStall = 0;   // restarts a stall delayed
  int64_t grid = 0;
  double latency = 0;      // seconds
  size_t restarts = 0;
  size_t clicks = 0;
  double runSeconds = 0;
};

std::shared_ptr<AudioClip> Tone(double seconds) {
  std::vector<float> s(static_cast<size_t>(seconds * kAudioSampleRate) * 2);
  for (size_t i = 0; i < s.size() / 2; ++i) s[2 * i] = s[2 * i + 1] = 0.05f * static_cast<float>(std::sin(i * 0.03));
  return std::make_shared<AudioClip>("tone", std::move(s));
}

Result Run(double drift, bool follow, double simSeconds) {
  Engine engine;  // a fresh engine: its mixer's clock starts at 0
  AudioEngine& audio = AudioEngine::Instance();
  AudioSystem system(AudioDriveMode::Device);
  engine.AddSystem(system);
  const auto loopClip = Tone(kPeriod);
  AudioSource* beats[2];
  for (auto*& b : beats) {
    b = &engine.world().CreateObject("beat").AddComponent<AudioSource>();
    b->SetClip(loopClip);
  }
  auto& click = engine.world().CreateObject("click").AddComponent<AudioSource>();
  click.SetClip(Tone(0.1));

  const double deviceRate = kAudioSampleRate * (1.0 + drift);
  struct Callback {
    int64_t first;
    double at;
  };
  std::vector<Callback> callbacks;
  std::vector<double> pressedAt;
  std::vector<bool> nearStall;
  int64_t firstRestart = -1;
  Result r;
  audio.SetVoiceListener([&](const VoiceEvent& e, const VoiceLogTag& tag) {
    if (e.kind != VoiceEventKind::Start) return;
    if (tag.slot == kClickSlot) {
      auto it = std::upper_bound(callbacks.begin(), callbacks.end(), e.frame, [](int64_t f, const Callback& c) { return f < c.first; });
      const double handed = std::prev(it)->at + kBuffer / deviceRate;
      r.latency = std::max(r.latency, handed - pressedAt[static_cast<size_t>(tag.clip)]);
      ++r.clicks;
      return;
    }
    const int64_t start = e.frame - e.pos;  // where the clip's start lies on the output
    if (firstRestart < 0) firstRestart = start - static_cast<int64_t>(tag.clip) * std::llround(kPeriod * kAudioSampleRate);
    const int64_t ideal = firstRestart + static_cast<int64_t>(tag.clip) * std::llround(kPeriod * kAudioSampleRate);
    r.grid = std::max<int64_t>(r.grid, std::llabs(start - ideal));
    int64_t& late = nearStall[static_cast<size_t>(tag.clip) - 1] ? r.lateStall : r.late;
    late = std::max(late, e.pos);
    r.restarts += tag.slot == 0;
  });

  double wall = 0, lastStall = -1;
  int restart = 0;
  auto loop = Tweens::DelayedCall(static_cast<float>(kPeriod), [&] {
                ++restart;
                nearStall.push_back(lastStall >= 0 && wall - lastStall < 0.5);
                for (int i = 0; i < 2; ++i) {
                  beats[i]->SetVoiceLogTag({i, "beat", restart});
                  beats[i]->SetTime(0);
                  beats[i]->Play();
                }
              }).SetLoops(-1);

  sdl::AudioFollowingClock clock(kAudioSampleRate, kBuffer);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> frameMs(0.008, 0.050);
  std::uniform_real_distribution<double> callbackJitter(0.0, 0.0005);
  std::vector<float> out(2 * kBuffer);
  int64_t nextCallback = 0;
  double nextStall = 60.0, nextClick = 5.0, previous = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (wall < simSeconds) {
    double frame = frameMs(rng);
    if (wall + frame >= nextStall) {
      frame = 0.300;
      lastStall = wall;
      nextStall += 60.0;
    }
    wall += frame;
    // The device's callbacks up to the start of the next frame, each a little late.
    for (;;) {
      const double at = static_cast<double>(nextCallback) * kBuffer / deviceRate + callbackJitter(rng);
      if (at > wall) break;
      callbacks.push_back({audio.mixer().clock(), at});
      audio.mixer().Render(out.data(), kBuffer);
      clock.OnBuffer(audio.mixer().clock(), at);
      ++nextCallback;
    }
    const double dt = follow ? clock.NextFrame(wall) : std::min(0.25, wall - previous);
    previous = wall;
    if (wall >= nextClick) {
      nextClick += 10.0;
      click.SetVoiceLogTag({kClickSlot, "click", static_cast<int>(pressedAt.size())});
      pressedAt.push_back(wall);
      click.Stop();
      click.Play();
    }
    engine.Step(dt);
  }
  r.runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  loop.Kill();
  audio.SetVoiceListener(nullptr);
  engine.RemoveSystem(system);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Log::SetQuiet(true);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
  const double lookAheadMs = AudioEngine::kDeviceLookAhead * 1000.0 / kAudioSampleRate;
  std::printf("audio_drift: %.0f s simulated per row; two beats restarting every %.1f s, a button sound every 10 s;\n"
              "             frames 8-50 ms, a 300 ms stall every 60 s; device buffers of %d frames; look-ahead %.1f ms\n",
              seconds, kPeriod, kBuffer, lookAheadMs);
  std::printf("             latency goal: look-ahead + one buffer = %.1f ms\n\n", lookAheadMs + kBuffer * 1000.0 / kAudioSampleRate);
  std::printf("%-10s %-15s %9s %14s %16s %10s %13s %8s\n", "device", "frame clock", "restarts", "late (samples)",
              "stall-late (smp)", "grid (smp)", "latency (ms)", "run (s)");
  struct Row {
    const char* name;
    double drift;
  };
  for (const Row& row : {Row{"+5 %", 0.05}, Row{"-5 %", -0.05}, Row{"+200 ppm", 200e-6}, Row{"-200 ppm", -200e-6}}) {
    for (bool follow : {true, false}) {
      const Result r = Run(row.drift, follow, seconds);
      std::printf("%-10s %-15s %9zu %14lld %16lld %10lld %13.1f %8.1f\n", row.name, follow ? "audio output" : "wall (before)",
                  r.restarts, static_cast<long long>(r.late), static_cast<long long>(r.lateStall), static_cast<long long>(r.grid),
                  r.latency * 1000.0, r.runSeconds);
    }
  }
  return 0;
}
