#pragma once
// Desktop audio output: an SDL2 device pulling the engine's mixer on SDL's audio thread.
// Implemented: 48 kHz float stereo with 256-frame buffers (SDL converts if the hardware
// differs); the dummy driver when no device opens or the device is lost (one log line each),
// so the game keeps running silently; SDL_AUDIODRIVER (e.g. "disk") is honoured.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/audio/audio_engine.h"

namespace platform::sdl {

/// The audio system of the desktop backend: add it to the engine like any AudioSystem.
class AudioDevice : public AudioSystem {
 public:
  static constexpr int kBufferFrames = 256;
  AudioDevice();
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// Opens the output; false only when even the dummy driver cannot open.
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }
  /// The SDL driver in use ("pulseaudio", "alsa", "dummy", "disk", ...).
  const std::string& driver() const { return driver_; }
  /// Frames per device buffer as obtained.
  int bufferFrames() const { return bufferFrames_; }
  /// Oldest unread (first frame, steady-clock nanoseconds) of a buffer handed to the device;
  /// false when none is waiting. For latency measurements.
  bool PopBufferTiming(int64_t& frame, int64_t& nanos);
  /// Oldest unread (frame pulled up to, steady-clock nanoseconds) of a callback; false when none
  /// is waiting. The window's clock follows these.
  bool PopPosition(int64_t& endFrame, int64_t& nanos);

  void OnFrameEnd() override;

  struct Timing;

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  bool OpenWith(const char* driverName);

  uint32_t device_ = 0;
  Mixer* mixer_ = nullptr;
  std::string driver_;
  int bufferFrames_ = kBufferFrames;
  bool initialised_ = false;
  std::unique_ptr<Timing> timing_;
};

}  // namespace platform::sdl
