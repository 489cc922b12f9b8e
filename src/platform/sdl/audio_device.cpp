// SDL2 audio output for the engine's mixer.
#include "platform/sdl/audio_device.h"

#include <SDL.h>

#include <chrono>

#include "platform/engine/audio/spsc.h"
#include "platform/log.h"

namespace platform::sdl {

// Feeds SDL's audio callback from the engine's mixer and reports when each buffer was pulled. The
// callback pushes every buffer's timing into two rings, one read by PopBufferTiming and one by
// PopPosition, so draining one leaves the other's entries in place. Opening tries SDL's current
// driver first and then the dummy one; OnFrameEnd makes the same switch when a running device
// stops.
struct AudioDevice::Timing {
  audio_detail::SpscRing<std::pair<int64_t, int64_t>> ring{1024};
  audio_detail::SpscRing<std::pair<int64_t, int64_t>> positions{1024};
};

AudioDevice::AudioDevice() : AudioSystem(AudioDriveMode::Device), timing_(std::make_unique<Timing>()) {}

// Closing first ends the callbacks, which reach mixer_ and timing_ through a raw pointer to this
// object, before the members are destroyed.
AudioDevice::~AudioDevice() { Close(); }

void AudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<AudioDevice*>(self);
  // The length is in bytes: with two float channels a frame takes 8, so 2048 bytes are 256 frames.
  const int frames = len / static_cast<int>(sizeof(float) * kAudioChannels);
  // Read before rendering, so it is the buffer's first frame: 48000 here with 256 frames reports
  // an end of 48256.
  const int64_t first = d->mixer_->clock();
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  d->mixer_->Render(reinterpret_cast<float*>(stream), frames);
  d->timing_->ring.Push({first, now});
  d->timing_->positions.Push({first + frames, now});
}

bool AudioDevice::OpenWith(const char* driverName) {
  if (driverName) {
    // Switching drivers shuts down the current one, so callers must have no device open here.
    SDL_AudioQuit();
    if (SDL_AudioInit(driverName) != 0) return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kAudioChannels;
  want.samples = kBufferFrames;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  if (!EnsureAttached()) return false;  // no engine: nothing to play
  mixer_ = &AudioEngine::Instance().mixer();
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  bufferFrames_ = have.samples;
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "?";
  // SDL opens devices paused; callbacks start only now, with mixer_ already set.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool AudioDevice::Open() {
  if (device_) return true;
  if (!initialised_) {
    // Without a working driver SDL fails here; the dummy driver below still starts.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    initialised_ = true;
  }
  if (SDL_WasInit(SDL_INIT_AUDIO) && OpenWith(nullptr)) return true;
  // Copied before the dummy attempt, which can overwrite SDL's error text.
  const std::string why = SDL_GetError();
  if (OpenWith("dummy")) {
    Log::Info("audio: no output device (" + why + "); running silently on the dummy driver");
    return true;
  }
  Log::Error("audio: cannot open even the dummy audio driver: " + std::string(SDL_GetError()));
  return false;
}

void AudioDevice::Close() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (initialised_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
  }
}

namespace {
// On an empty ring both outputs keep their old values.
bool PopPair(audio_detail::SpscRing<std::pair<int64_t, int64_t>>& ring, int64_t& frame, int64_t& nanos) {
  std::pair<int64_t, int64_t> t;
  if (!ring.Pop(t)) return false;
  frame = t.first;
  nanos = t.second;
  return true;
}
}  // namespace

bool AudioDevice::PopBufferTiming(int64_t& frame, int64_t& nanos) { return PopPair(timing_->ring, frame, nanos); }

bool AudioDevice::PopPosition(int64_t& endFrame, int64_t& nanos) { return PopPair(timing_->positions, endFrame, nanos); }

void AudioDevice::OnFrameEnd() {
  // The dummy driver is excluded so that a stopped dummy is not reopened every frame.
  if (device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED && driver_ != "dummy") {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (OpenWith("dummy")) {
      Log::Info("audio: the output device was lost; continuing silently on the dummy driver");
    } else {
      Log::Error("audio: the output device was lost and the dummy driver failed: " + std::string(SDL_GetError()));
    }
  }
  AudioSystem::OnFrameEnd();
}

}  // namespace platform::sdl
