#pragma once
// The headless backend: no window, offline audio rendered in step with the frames, and one
// stepped clock for everything, the frames' durations from a profile, the service stand-ins'
// timers and the calendar. A session is then a pure function of its script, frame profile and
// seeds.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/engine/engine_backend.h"
#include "platform/engine/service_clock.h"

namespace platform {
class AudioSystem;
}

namespace platform::headless {

/// 2026-01-01 00:00 UTC: the calendar of a headless session starts here.
inline constexpr std::chrono::seconds kCalendarStart{1767225600};

class HeadlessBackend final : public EngineBackend {
 public:
  struct Options {
    std::filesystem::path dataDir;    ///< empty: the data folder as set
    std::filesystem::path assetRoot;  ///< --assets as given; empty: the rule's other places
    /// Seconds of each frame; empty: 1/60.
    std::function<double()> frames;
    SdkFactory sdks;
  };
  explicit HeadlessBackend(Options options);
  ~HeadlessBackend() override;

  const char* name() const override { return "headless"; }
  double NextFrameSeconds() override;
  /// kCalendarStart plus the session's seconds.
  std::chrono::system_clock::time_point CalendarNow() override;
  ServiceClock& serviceClock() override { return clock_; }
  const SdkFactory& sdks() override { return options_.sdks; }
  /// Renders the mixer offline, each frame the samples of that frame's duration.
  bool OpenAudio(AudioEngine& audio) override;
  void CloseAudio() override;
  void PumpInput() override {}
  void Present() override {}
  void SetLifecycleListener(std::function<void(LifecycleEvent)> listener) override { lifecycle_ = std::move(listener); }
  std::filesystem::path DataDir() override { return options_.dataDir; }
  std::filesystem::path AssetRoot() override { return assetRoot_; }
  std::filesystem::path FontPath(bool bold) override { return FindFont(assetRoot_, bold); }

  /// The session leaves the foreground or comes back (a script's background/foreground).
  void RaiseLifecycle(LifecycleEvent e) {
    if (lifecycle_) lifecycle_(e);
  }

 private:
  Options options_;
  std::filesystem::path assetRoot_;
  SteppedServiceClock clock_;
  std::unique_ptr<AudioSystem> audio_;
  std::function<void(LifecycleEvent)> lifecycle_;
};

}  // namespace platform::headless
