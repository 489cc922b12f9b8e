#pragma once
// Application services: identity, network reachability, frame rate, full screen, quit, and
// where the player's data lives.
#include <filesystem>
#include <string>

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
 public:
  static std::string version();          ///< "1.1.0"
  static int versionCode();              ///< 110
  static std::string identifier();       ///< the application identifier
  /// A real check on the desktop (a routed, non-loopback interface is up); tests can pin it.
  static NetworkReachability internetReachability();
  static void SetReachabilityOverride(NetworkReachability value);
  static void ClearReachabilityOverride();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool fullScreen();
  static void SetFullScreen(bool on);
  /// Asks the backend to end the main loop.
  static void Quit();
  static bool quitRequested();
  /// Opens a URL through the platform (logged on the headless backend).
  static void OpenURL(const std::string& url);
  /// The player's data folder ($XDG_DATA_HOME/loopcrew, or as set by --data-dir); created on demand.
  static const std::filesystem::path& persistentDataPath();
  static void SetPersistentDataPath(std::filesystem::path dir);
  /// True on the headless backend (no window, stepped clock).
  static bool isHeadless();
  static void SetHeadless(bool on);
};

}  // namespace platform
