// One simulated hour of a 2.0 s restart loop over 8 sources, frames of 8-50 ms with a 300 ms
// stall every minute, the mixer pulled in 256-frame device buffers between frames with the
// device look-ahead. Prints, for (a) starts stamped with the tween's due time and (b) starts
// at the frame's time, the largest distance between a restart and its grid position and the
// largest skew between the sources of one restart, in samples.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/tween.h"

using namespace platform;

namespace {

constexpr int kSources = 8;
constexpr double kPeriod = 2.0;
constexpr int kDeviceBuffer = 256;

// Plays the requested restarts after the tweens, at the frame's own time.
class FrameTimeStarter : public EngineSystem {
 public:
  std::vector<AudioSource*> due;
  void OnLateUpdate() override {
    for (auto* s : due) {
      s->SetTime(0);
      s->Play();
    }
    due.clear();
  }
};

struct Result {
  int64_t maxGrid = 0;
  int64_t maxSkew = 0;
  int64_t maxLate = 0;  // how late a command reached the mixer
  size_t restarts = 0;
  size_t starts = 0;
  double seconds = 0;
};

Result Run(bool stamped, double simSeconds) {
  Engine engine;  // a fresh engine: its mixer's clock starts at 0
  AudioEngine& audio = AudioEngine::Instance();
  AudioSystem system(AudioDriveMode::Device);
  engine.AddSystem(system);
  FrameTimeStarter starter;
  engine.AddSystem(starter);

  std::vector<float> tone(static_cast<size_t>(kPeriod * kAudioSampleRate) * 2);
  for (size_t i = 0; i < tone.size() / 2; ++i) tone[2 * i] = tone[2 * i + 1] = 0.05f * std::sin(i * 0.03);
  auto clip = std::make_shared<AudioClip>("loop", std::move(tone));
  std::vector<AudioSource*> sources;
  for (int i = 0; i < kSources; ++i) {
    auto& src = engine.world().CreateObject("beat").AddComponent<AudioSource>();
    src.SetClip(clip);
    sources.push_back(&src);
  }

  // restart k -> effective starts (frame - pos) of each source
  std::vector<std::vector<int64_t>> byRestart;
  Result r;
  audio.SetVoiceListener([&](const VoiceEvent& e, const VoiceLogTag& tag) {
    if (e.kind != VoiceEventKind::Start) return;
    if (static_cast<size_t>(tag.clip) >= byRestart.size()) byRestart.resize(tag.clip + 1);
    byRestart[tag.clip].push_back(e.frame - e.pos);
    r.maxLate = std::max<int64_t>(r.maxLate, e.pos);
    ++r.starts;
  });

  int restart = 0;
  auto loop = Tweens::DelayedCall(static_cast<float>(kPeriod), [&] {
                ++restart;
                for (int i = 0; i < kSources; ++i) sources[i]->SetVoiceLogTag({i, "loop", restart});
                if (stamped) {
                  for (auto* s : sources) {
                    s->SetTime(0);
                    s->Play();
                  }
                } else {
                  starter.due = sources;
                }
              }).SetLoops(-1);

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(0.008, 0.050);
  std::vector<float> buffer(2 * kDeviceBuffer);
  double nextStall = 60.0;
  const auto t0 = std::chrono::steady_clock::now();
  while (Time::unscaledTimeAsDouble() < simSeconds) {
    double dt = jitter(rng);
    if (Time::unscaledTimeAsDouble() + dt >= nextStall) {
      dt = 0.300;
      nextStall += 60.0;
    }
    // The device keeps pulling whole buffers while the frame is under way.
    const int64_t wallFrame = std::llround((Time::unscaledTimeAsDouble() + dt) * kAudioSampleRate);
    while (audio.mixer().clock() + kDeviceBuffer <= wallFrame) audio.mixer().Render(buffer.data(), kDeviceBuffer);
    engine.Step(dt);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  loop.Kill();
  audio.SetVoiceListener(nullptr);
  engine.RemoveSystem(starter);
  engine.RemoveSystem(system);

  // The grid: restart k is due at game time k * period, on the frame of the fixed mapping.
  const int64_t offset = audio.clockMap().offset();
  for (size_t k = 1; k < byRestart.size(); ++k) {
    auto& starts = byRestart[k];
    if (starts.empty()) continue;
    ++r.restarts;
    const int64_t ideal = std::llround(static_cast<double>(k) * kPeriod * kAudioSampleRate) + offset;
    for (int64_t s : starts) r.maxGrid = std::max<int64_t>(r.maxGrid, std::llabs(s - ideal));
    auto [lo, hi] = std::minmax_element(starts.begin(), starts.end());
    r.maxSkew = std::max<int64_t>(r.maxSkew, *hi - *lo);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Log::SetQuiet(true);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
  std::printf("audio_sync: %d sources, period %.1f s, %.0f s simulated, frames 8-50 ms, 300 ms stall every 60 s,\n"
              "            device buffers of %d frames, look-ahead %lld frames\n",
              kSources, kPeriod, seconds, kDeviceBuffer, static_cast<long long>(AudioEngine::kDeviceLookAhead));
  const Result a = Run(true, seconds);
  const Result b = Run(false, seconds);
  std::printf("%-34s %16s %16s\n", "", "(a) stamped", "(b) frame time");
  std::printf("%-34s %16zu %16zu\n", "restarts", a.restarts, b.restarts);
  std::printf("%-34s %16zu %16zu\n", "voice starts", a.starts, b.starts);
  std::printf("%-34s %16lld %16lld\n", "largest grid distance (samples)", static_cast<long long>(a.maxGrid),
              static_cast<long long>(b.maxGrid));
  std::printf("%-34s %16lld %16lld\n", "largest skew in a restart (samples)", static_cast<long long>(a.maxSkew),
              static_cast<long long>(b.maxSkew));
  std::printf("%-34s %16lld %16lld\n", "largest lateness caught up (samples)", static_cast<long long>(a.maxLate),
              static_cast<long long>(b.maxLate));
  std::printf("%-34s %16.2f %16.2f\n", "run time (s)", a.seconds, b.seconds);
  return 0;
}
