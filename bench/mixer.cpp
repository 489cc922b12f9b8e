// 12 looping stereo voices of 48 kHz 16-bit clips (what the game ships) mixed for 60 s of
// audio: CPU time per second of audio for our mixer called directly (also with the clips as
// float, how it stored them before), for our mixer and for SDL2_mixer both driven by SDL's
// disk driver (unpaced, to /dev/null) on SDL's audio thread; and the latency from a play
// command to its first sample on the SDL device (dummy driver).
//
// Figures (a shared machine under load, three runs of the best of seven; mixing = ours or theirs
// minus the driver alone; int16 clips, what the game ships):
//   2.5 s clips: SDL2_mixer / ours 2.9-3.5 with the driver, 3.9-5.3 for the mixing alone;
//                Render direct 0.17-0.24 ms per s of audio
//   10 s clips:  SDL2_mixer / ours 2.7-3.0 with the driver, 3.4-4.1 for the mixing alone;
//                Render direct 0.21-0.34 ms per s of audio
// Render costs about twice as much on SDL's audio thread as called in a loop; SDL2_mixer is
// measured on that same thread, so the ratios compare like with like.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#ifdef LC_HAVE_SDL2_MIXER
#include <SDL_mixer.h>
#endif

#include "platform/engine/audio/audio_engine.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/sdl/audio_device.h"

using namespace platform;

namespace {

constexpr int kVoices = 12;
constexpr double kAudioSeconds = 60.0;
// Large buffers keep the driver's own cost per second small next to the mixing.
constexpr int kBuffer = 2048;
constexpr int kRepeats = 7;  // the best of seven runs: the machine is shared

template <class Fn>
double Best(Fn&& run) {
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) best = std::min(best, run());
  return best;
}

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// 12 different stereo tones in 16 bits, quiet enough that the limiter stays idle.
std::vector<std::vector<int16_t>> Tones(double seconds) {
  std::vector<std::vector<int16_t>> out;
  for (int v = 0; v < kVoices; ++v) {
    std::vector<int16_t> d(static_cast<size_t>(seconds * kAudioSampleRate) * 2);
    const double f = 110.0 * (1 + v * 0.25);
    for (size_t i = 0; i < d.size() / 2; ++i) {
      d[2 * i] = static_cast<int16_t>(std::lround(32767 * 0.05 * std::sin(2 * M_PI * f * i / kAudioSampleRate)));
      d[2 * i + 1] = static_cast<int16_t>(std::lround(32767 * 0.05 * std::cos(2 * M_PI * f * i / kAudioSampleRate)));
    }
    out.push_back(std::move(d));
  }
  return out;
}

// The same samples as float, as a 16-bit WAV file loaded for an F32 device holds them.
std::vector<float> AsFloat(const std::vector<int16_t>& d) {
  std::vector<float> f(d.size());
  for (size_t i = 0; i < d.size(); ++i) f[i] = d[i] * kPcm16Scale;
  return f;
}

void StartVoices(Mixer& m, const std::vector<std::shared_ptr<const AudioClip>>& clips) {
  VoiceParams p;
  p.loop = true;
  p.volume = 0.8f;
  for (int v = 0; v < kVoices; ++v) m.Start(m.AllocateVoice(), m.clock(), 0, clips[v], 0, p, false);
}

double OursDirect(const std::vector<std::shared_ptr<const AudioClip>>& clips) {
  Mixer m;
  StartVoices(m, clips);
  std::vector<float> buf(2 * kBuffer);
  const int64_t total = static_cast<int64_t>(kAudioSeconds * kAudioSampleRate);
  const double c0 = ThreadCpu();
  for (int64_t done = 0; done < total; done += kBuffer) m.Render(buf.data(), kBuffer);
  return (ThreadCpu() - c0) / kAudioSeconds;
}

// Measures the CPU time of SDL's audio thread from the first to the last callback.
struct CallbackMeter {
  std::atomic<int64_t> frames{0};
  double cpuStart = -1, cpuEnd = 0;
  int64_t target = static_cast<int64_t>(kAudioSeconds * kAudioSampleRate);
  std::atomic<bool> done{false};
  void Tick(int n) {
    if (cpuStart < 0) cpuStart = ThreadCpu();
    if (frames.fetch_add(n) + n >= target && !done) {
      cpuEnd = ThreadCpu();
      done = true;
    }
  }
  double PerSecond() const { return (cpuEnd - cpuStart) / kAudioSeconds; }
  void Wait() const {
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

struct OursThroughSdl {
  Mixer* mixer;  // nullptr: silence, the cost of the driver alone
  CallbackMeter meter;
  static void Callback(void* self, uint8_t* stream, int len) {
    auto* o = static_cast<OursThroughSdl*>(self);
    const int frames = len / 8;
    if (o->mixer) {
      o->mixer->Render(reinterpret_cast<float*>(stream), frames);
    } else {
      std::memset(stream, 0, static_cast<size_t>(len));
    }
    o->meter.Tick(frames);
  }
};

double OursDisk(const std::vector<std::shared_ptr<const AudioClip>>& clips, bool silence = false) {
  Mixer m;
  StartVoices(m, clips);
  OursThroughSdl o{silence ? nullptr : &m, {}};
  setenv("SDL_AUDIODRIVER", "disk", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  SDL_AudioSpec want{}, have{};
  want.freq = kAudioSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBuffer;
  want.callback = &OursThroughSdl::Callback;
  want.userdata = &o;
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!dev) return -1;
  SDL_PauseAudioDevice(dev, 0);
  o.meter.Wait();
  SDL_CloseAudioDevice(dev);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return o.meter.PerSecond();
}

#ifdef LC_HAVE_SDL2_MIXER
CallbackMeter* gSdlMixerMeter = nullptr;
void PostMix(void*, Uint8*, int len) { gSdlMixerMeter->Tick(len / 8); }

double SdlMixerDisk(std::vector<std::vector<float>>& tones) {  // SDL2_mixer mixes in the device's format
  CallbackMeter meter;
  gSdlMixerMeter = &meter;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  if (Mix_OpenAudio(kAudioSampleRate, AUDIO_F32SYS, 2, kBuffer) != 0) {
    std::printf("SDL2_mixer: %s\n", Mix_GetError());
    return -1;
  }
  Mix_AllocateChannels(16);
  std::vector<Mix_Chunk*> chunks;
  Mix_Pause(-1);
  for (int v = 0; v < kVoices; ++v) {
    chunks.push_back(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(tones[v].data()),
                                       static_cast<Uint32>(tones[v].size() * sizeof(float))));
    Mix_VolumeChunk(chunks.back(), static_cast<int>(MIX_MAX_VOLUME * 0.8));
    Mix_PlayChannel(v, chunks.back(), -1);
  }
  Mix_SetPostMix(&PostMix, nullptr);
  Mix_Resume(-1);
  meter.Wait();
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto* c : chunks) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return meter.PerSecond();
}
#endif

// Play commands on the engine with the SDL device on the dummy driver, at about 60 frames a
// second; the first sample of each is heard when its device buffer is handed over.
void Latency() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  sdl::AudioDevice device;
  if (!device.Open()) {
    std::printf("latency: no SDL audio device\n");
    return;
  }
  engine.AddSystem(device);
  std::vector<float> click(4800 * 2, 0.1f);
  auto clip = std::make_shared<AudioClip>("click", std::move(click));
  auto& src = engine.world().CreateObject("click").AddComponent<AudioSource>();
  src.SetClip(clip);
  std::vector<int64_t> firstFrames;
  AudioEngine::Instance().SetVoiceListener([&](const VoiceEvent& e, const VoiceLogTag&) {
    if (e.kind == VoiceEventKind::Start) firstFrames.push_back(e.frame);
  });
  std::vector<std::pair<int64_t, int64_t>> buffers;  // (first frame, handed over at ns)
  std::vector<int64_t> issuedAt;
  auto last = std::chrono::steady_clock::now();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> frameMs(8, 25);
  for (int frame = 0; frame < 400; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(frameMs(rng)));
    const auto now = std::chrono::steady_clock::now();
    engine.Step(std::chrono::duration<double>(now - last).count());
    last = now;
    if (frame >= 20 && frame % 4 == 0) {
      issuedAt.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count());
      src.Stop();
      src.Play();
    }
    for (int64_t f, ns; device.PopBufferTiming(f, ns);) buffers.emplace_back(f, ns);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  engine.Step(0.05);
  for (int64_t f, ns; device.PopBufferTiming(f, ns);) buffers.emplace_back(f, ns);
  double sum = 0, worst = 0;
  int n = 0;
  const double bufferFrames = device.bufferFrames();
  for (size_t i = 0; i < firstFrames.size() && i < issuedAt.size(); ++i) {
    const int64_t f = firstFrames[i];
    auto it = std::upper_bound(buffers.begin(), buffers.end(), std::make_pair(f, INT64_MAX));
    if (it == buffers.begin()) continue;
    --it;
    const double heardNs = static_cast<double>(it->second) + (f - it->first) * 1e9 / kAudioSampleRate;
    const double ms = (heardNs - static_cast<double>(issuedAt[i])) / 1e6;
    sum += ms;
    worst = std::max(worst, ms);
    ++n;
  }
  AudioEngine::Instance().SetVoiceListener(nullptr);
  engine.RemoveSystem(device);
  device.Close();
  std::printf("latency on the SDL device (driver %s, %d-frame buffers): play to first sample mean %.2f ms, "
              "max %.2f ms over %d plays;\n  budget: look-ahead %.2f ms + one buffer %.2f ms = %.2f ms\n",
              device.driver().c_str(), device.bufferFrames(), n ? sum / n : 0.0, worst, n,
              AudioEngine::kDeviceLookAhead * 1000.0 / kAudioSampleRate, bufferFrames * 1000.0 / kAudioSampleRate,
              (AudioEngine::kDeviceLookAhead + bufferFrames) * 1000.0 / kAudioSampleRate);
}

}  // namespace

int main() {
  Log::SetQuiet(true);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::printf("mixer: %d looping stereo voices, 48 kHz, %.0f s of audio, %d-frame buffers, best of %d runs\n", kVoices,
              kAudioSeconds, kBuffer, kRepeats);
  // Clips of a game loop's length, and long ones that stream from memory rather than cache.
  for (double clipSeconds : {2.5, 10.0}) {
    std::printf("-- clips of %.1f s\n", clipSeconds);
    auto tones16 = Tones(clipSeconds);
    std::vector<std::vector<float>> tones;
    std::vector<std::shared_ptr<const AudioClip>> clips, floatClips;
    for (auto& t : tones16) {
      tones.push_back(AsFloat(t));
      clips.push_back(std::make_shared<AudioClip>("tone", t));
      floatClips.push_back(std::make_shared<AudioClip>("tone", tones.back()));
    }
    const double directFloat = Best([&] { return OursDirect(floatClips); });
    std::printf("ours, Render called directly, float clips: %7.3f ms CPU per s of audio\n", directFloat * 1e3);
    const double direct = Best([&] { return OursDirect(clips); });
    std::printf("ours, Render called directly:     %7.3f ms CPU per s of audio (%.3f%% of one core)\n", direct * 1e3,
                direct * 100);
    const double driver = Best([&] { return OursDisk(clips, true); });
    std::printf("SDL's disk driver alone (silence): %6.3f ms CPU per s of audio\n", driver * 1e3);
    const double oursFloat = Best([&] { return OursDisk(floatClips); });
    std::printf("ours, on SDL's disk driver, float clips: %7.3f ms CPU per s of audio; mixing %.3f ms\n",
                oursFloat * 1e3, (oursFloat - driver) * 1e3);
    const double ours = Best([&] { return OursDisk(clips); });
    std::printf("ours, on SDL's disk driver:       %7.3f ms CPU per s of audio (%.3f%% of one core); mixing %.3f ms\n",
                ours * 1e3, ours * 100, (ours - driver) * 1e3);
#ifdef LC_HAVE_SDL2_MIXER
    const double theirs = Best([&] { return SdlMixerDisk(tones); });
    std::printf("SDL2_mixer, on SDL's disk driver: %7.3f ms CPU per s of audio (%.3f%% of one core); mixing %.3f ms\n",
                theirs * 1e3, theirs * 100, (theirs - driver) * 1e3);
    if (ours > driver && theirs > driver)
      std::printf("ratio SDL2_mixer / ours: %.2f with the driver, %.2f for the mixing alone\n", theirs / ours,
                  (theirs - driver) / (ours - driver));
    if (oursFloat > driver && theirs > driver)
      std::printf("ratio SDL2_mixer / ours with float clips: %.2f with the driver, %.2f for the mixing alone\n",
                  theirs / oursFloat, (theirs - driver) / (oursFloat - driver));
#else
    std::printf("SDL2_mixer: not installed (libsdl2-mixer-dev); comparison skipped\n");
#endif
  }
  Latency();
  return 0;
}
