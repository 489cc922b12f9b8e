#pragma once
// The desktop backend on SDL2: the game window (input, present, pacing), the audio device,
// minimise and restore as pause and resume, the steady clock for the service stand-ins, the
// system calendar.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine_backend.h"
#include "platform/sdl/audio_clock.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/window.h"

namespace platform {
class Engine;
}

namespace platform::sdl {

class SdlBackend final : public EngineBackend {
 public:
  struct Options {
    std::filesystem::path dataDir;    ///< empty: the player's data folder
    std::filesystem::path assetRoot;  ///< --assets as given; empty: the rule's other places
    WindowOptions window;
  };
  explicit SdlBackend(Options options);
  ~SdlBackend() override;

  /// Opens the window; false with the reason in `error`.
  bool OpenWindow(std::string& error);

  const char* name() const override { return "sdl"; }
  /// How far the audio output played since the last frame (the wall clock while nothing
  /// consumes audio).
  double NextFrameSeconds() override;
  std::chrono::system_clock::time_point CalendarNow() override { return std::chrono::system_clock::now(); }
  ServiceClock& serviceClock() override;
  const SdkFactory& sdks() override { return sdks_; }
  bool OpenAudio(AudioEngine& audio) override;
  void CloseAudio() override;
  void PumpInput() override;
  void Present() override;
  /// Pushes a user event, which ends the window's idle wait.
  void Wake() override;
  void SetLifecycleListener(std::function<void(LifecycleEvent)> listener) override;
  std::filesystem::path DataDir() override { return options_.dataDir; }
  std::filesystem::path AssetRoot() override { return assetRoot_; }
  std::filesystem::path FontPath(bool bold) override { return FindFont(assetRoot_, bold); }

  GameWindow& window() { return window_; }
  AudioDevice& audio() { return audio_; }
  const AudioFollowingClock& clock() const { return clock_; }
  const Options& options() const { return options_; }

 private:
  static int WatchEvents(void* self, ::SDL_Event* e);
  using Clock = std::chrono::steady_clock;

  Options options_;
  std::filesystem::path assetRoot_;
  SdkFactory sdks_;
  GameWindow window_;
  AudioDevice audio_;
  bool audioAdded_ = false;
  std::function<void(LifecycleEvent)> lifecycle_;
  bool watching_ = false;
  bool minimised_ = false;
  Clock::time_point frameStart_{};
  std::atomic<uint32_t> wakeEvent_{0};  // the registered user event; 0 before the window opens
  AudioFollowingClock clock_;
};

/// Steps the engine once per displayed frame until the application quits, the window closes,
/// the window options' seconds have passed or `beforeFrame` (called before each frame) returns
/// false; then writes the window's screenshot if asked. Returns the exit status.
int RunMainLoop(Engine& engine, SdlBackend& backend, const std::function<bool()>& beforeFrame = {});

}  // namespace platform::sdl
