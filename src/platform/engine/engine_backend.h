#pragma once
// The seam between the engine and a platform. A backend is one table of operations (this
// class, one implementation per backend folder: headless/, sdl/); the Engine owns it and
// reaches the platform through it alone:
//   time       NextFrameSeconds, CalendarNow, serviceClock
//   SDKs       sdks (makers of the SDK implementations; an empty maker gives the stand-in)
//   audio      OpenAudio, CloseAudio
//   frames     PumpInput, Present, Wake
//   lifecycle  SetLifecycleListener (pause and resume)
//   storage    DataDir, AssetRoot, FontPath
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class AudioEngine;
class LocalNotifications;
class ServiceClock;
namespace ads {
class FirstAdNetwork;
class SecondAdNetwork;
}  // namespace ads
namespace analytics {
class AnalyticsSdk;
class EngineAnalytics;
}  // namespace analytics
namespace attribution {
class AttributionSdk;
}
namespace consent {
class ConsentSdk;
}
namespace remoteconfig {
class RemoteConfigSdk;
}

/// How a backend makes the SDK implementations. A maker left empty gives the desktop
/// stand-in, configured from the service settings.
struct SdkFactory {
  template <class T>
  using Maker = std::function<std::unique_ptr<T>()>;
  Maker<ads::FirstAdNetwork> firstAdNetwork;
  Maker<ads::SecondAdNetwork> secondAdNetwork;
  Maker<consent::ConsentSdk> consent;
  Maker<remoteconfig::RemoteConfigSdk> remoteConfig;
  Maker<analytics::AnalyticsSdk> analytics;
  Maker<analytics::EngineAnalytics> engineAnalytics;
  Maker<attribution::AttributionSdk> attribution;
  Maker<LocalNotifications> notifications;
};

/// The application leaving the foreground and coming back.
enum class LifecycleEvent { Pause, Resume };

class EngineBackend {
 public:
  virtual ~EngineBackend() = default;
  /// "headless", "sdl", ...: for log lines.
  virtual const char* name() const = 0;

  // ---- time ----
  /// Seconds of the frame about to run. The one time authority: the engine's wall and game
  /// clocks advance by exactly this.
  virtual double NextFrameSeconds() = 0;
  /// The calendar date and time (analytics lines, notification times).
  virtual std::chrono::system_clock::time_point CalendarNow() = 0;
  /// The time on which the service stand-ins deliver their callbacks.
  virtual ServiceClock& serviceClock() = 0;

  // ---- SDKs ----
  virtual const SdkFactory& sdks() = 0;

  // ---- audio ----
  /// Starts the output of `audio` (a device pulling its mixer, or offline rendering). False
  /// when nothing could be opened; the game then runs silent.
  virtual bool OpenAudio(AudioEngine& audio) = 0;
  /// Stops the output; the mixer is no longer called afterwards.
  virtual void CloseAudio() = 0;

  // ---- frames and input ----
  /// Before a frame: hands the platform's input events to the engine (Input::Inject*).
  virtual void PumpInput() = 0;
  /// After a frame: shows it (and paces the loop).
  virtual void Present() = 0;
  /// Any thread: work was posted to the main thread; a loop sleeping until its next due time
  /// wakes now.
  virtual void Wake() {}

  // ---- lifecycle ----
  /// The engine's listener for pause and resume; called on the main thread.
  virtual void SetLifecycleListener(std::function<void(LifecycleEvent)> listener) = 0;

  // ---- storage and fonts ----
  /// The player's data folder.
  virtual std::filesystem::path DataDir() = 0;
  /// The folder resources are read from.
  virtual std::filesystem::path AssetRoot() = 0;
  /// The text font (regular or bold).
  virtual std::filesystem::path FontPath(bool bold) = 0;
};

/// The running backend's calendar (the system clock when no engine runs on this thread).
std::chrono::system_clock::time_point CalendarNow();

/// The asset root by the program's one rule (platform/engine/files/asset_root.h) for --assets
/// as given (may be empty), with a log line saying where it was found. Throws AssetRootError.
/// Every backend's AssetRoot comes from this.
std::filesystem::path ResolveAssetRoot(const std::string& option);
/// The font file: DejaVu Sans (or Sans Bold), which ships in the assets' fonts/.
std::filesystem::path FindFont(const std::filesystem::path& assetRoot, bool bold);

}  // namespace platform
