#pragma once
// Application services: identity, network reachability, frame rate, full screen, quit, and
// where the player's data lives.
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
 public:
  static std::string version();          ///< "1.1.0"
  static int versionCode();              ///< 110
  /// The application identifier: $LOOPCREW_APP_ID when set, else "com.loopcrew.app".
  static std::string identifier();
  /// A real check on the desktop: some non-loopback interface is up and running with a
  /// routable IPv4 or IPv6 address (link-local ones do not count). No traffic is sent.
  /// Tests can pin the answer with the override.
  static NetworkReachability internetReachability();
  /// Pins the answer of internetReachability (tests).
  static void SetReachabilityOverride(NetworkReachability value);
  /// Returns to the real check.
  static void ClearReachabilityOverride();
  /// Frames per second the backend aims for; -1 (the default) is the platform's own rate.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  /// Read by the window backend; false until set.
  static bool fullScreen();
  static void SetFullScreen(bool on);
  /// Asks the backend to end the main loop.
  static void Quit();
  /// True once Quit was called.
  static bool quitRequested();
  /// Opens a URL through the platform (logged on the headless backend).
  static void OpenURL(const std::string& url);
  /// The backend that really opens URLs (the SDL backend sets one); nullptr restores logging.
  static void SetOpenURLHandler(std::function<void(const std::string&)> handler);
  /// The player's data folder: as set by SetPersistentDataPath (--data-dir), else
  /// $XDG_DATA_HOME/loopcrew, else ~/.local/share/loopcrew. Created on first use after a change.
  static const std::filesystem::path& persistentDataPath();
  static void SetPersistentDataPath(std::filesystem::path dir);
  /// The game's answer to leaving the foreground (true) and coming back (false).
  static void SetPauseHandler(std::function<void(bool paused)> handler);
  /// The application leaves the foreground or comes back (the backend's lifecycle events, a
  /// full-screen ad taking the screen and giving it back). The handler runs on the main thread:
  /// at once when called there, else in the next frame.
  static void RaisePause(bool paused);
  /// True on the headless backend (no window, stepped clock).
  static bool isHeadless();
  static void SetHeadless(bool on);
};

}  // namespace platform
