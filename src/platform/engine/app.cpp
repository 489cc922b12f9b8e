// Application services on the desktop: identity, reachability from the interface table, the
// player's data folder, and the flags the backends read.
#include "platform/app.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"

namespace platform {
namespace {

// Answers application-wide questions from one process-wide state object that S() hands out. The
// override, the handlers and the data path are guarded by its mutex, while the frame rate and the
// flags are separate atomics read and written without it. Handlers are copied under the lock and
// called after its release, so a handler may call back into these functions without deadlock. The
// data folder is chosen and created lazily, on the first request for its path.
struct AppState {
  std::mutex mutex;
  std::optional<NetworkReachability> reachabilityOverride;
  std::function<void(const std::string&)> openUrl;
  std::function<void(bool)> pause;
  std::filesystem::path dataPath;  // empty until first asked for or set
  bool dataPathCreated = false;  // the creation was tried for dataPath
  std::atomic<int> targetFrameRate{-1};
  std::atomic<bool> fullScreen{false};
  std::atomic<bool> quit{false};
  std::atomic<bool> headless{false};
};

// A function-local static is built on the first call, and only once even when threads race, so
// callers need no set-up order.
AppState& S() {
  static AppState s;
  return s;
}

// Picks a path without creating it: an absolute $XDG_DATA_HOME first, then $HOME, then the
// temporary directory. With HOME=/home/player and no XDG variable the result is
// /home/player/.local/share/loopcrew. An empty variable counts as unset.
std::filesystem::path DefaultDataPath() {
  // XDG says a relative $XDG_DATA_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "loopcrew";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/loopcrew";
  // With an error_code the lookup does not throw when the system has no usable temporary
  // directory.
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec) / "loopcrew-data";
}

// Tells whether an address could reach beyond this machine and its link. Private ranges such as
// 192.168.x.x pass; address families other than IPv4 and IPv6 do not.
bool IsRoutable(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    const bool loopback = (a >> 24) == 127, linkLocal = (a >> 16) == 0xA9FE, any = a == 0;
    return !loopback && !linkLocal && !any;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a);
  }
  return false;
}

}  // namespace

std::string Application::version() { return "1.1.0"; }
int Application::versionCode() { return 110; }

std::string Application::identifier() {
  const char* id = std::getenv("LOOPCREW_APP_ID");
  return id && *id ? id : "com.loopcrew.app";
}

NetworkReachability Application::internetReachability() {
  {
    // The lock covers only the override; the slower walk over the interfaces runs without it.
    std::lock_guard lock(S().mutex);
    if (S().reachabilityOverride) return *S().reachabilityOverride;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool reachable = false;
  for (ifaddrs* i = list; i && !reachable; i = i->ifa_next) {
    const unsigned flags = i->ifa_flags;
    // An interface may have no address at all, so ifa_addr is tested before IsRoutable reads
    // through it. The first match ends the loop by its condition, not by a return, so the list is
    // still freed below.
    reachable = i->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && IsRoutable(i->ifa_addr);
  }
  freeifaddrs(list);
  // The desktop cannot tell a carrier network from a local one; both count as a local network.
  return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Application::SetReachabilityOverride(NetworkReachability value) {
  std::lock_guard lock(S().mutex);
  S().reachabilityOverride = value;
}

void Application::ClearReachabilityOverride() {
  std::lock_guard lock(S().mutex);
  S().reachabilityOverride.reset();
}

int Application::targetFrameRate() { return S().targetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate.store(fps); }
bool Application::fullScreen() { return S().fullScreen.load(); }
void Application::SetFullScreen(bool on) { S().fullScreen.store(on); }
void Application::Quit() { S().quit.store(true); }
bool Application::quitRequested() { return S().quit.load(); }
bool Application::isHeadless() { return S().headless.load(); }
void Application::SetHeadless(bool on) { S().headless.store(on); }

void Application::OpenURL(const std::string& url) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(S().mutex);
    handler = S().openUrl;
  }
  if (handler)
    handler(url);
  else
    Log::Info("Application.OpenURL: " + url);
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(S().mutex);
  S().openUrl = std::move(handler);
}

void Application::SetPauseHandler(std::function<void(bool)> handler) {
  std::lock_guard lock(S().mutex);
  S().pause = std::move(handler);
}

// The handler runs on a thread that has a current engine. A call from elsewhere, such as a
// platform callback thread, is posted to the main thread, where the same check is made again.
void Application::RaisePause(bool paused) {
  if (!Engine::CurrentOrNull()) {
    PostToMainThread([paused] { RaisePause(paused); });
    return;
  }
  std::function<void(bool)> handler;
  {
    std::lock_guard lock(S().mutex);
    handler = S().pause;
  }
  if (handler) handler(paused);
}

// The reference names the stored path itself, so a caller that keeps it sees the effect of a later
// SetPersistentDataPath.
const std::filesystem::path& Application::persistentDataPath() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  if (s.dataPath.empty()) s.dataPath = DefaultDataPath();
  if (!s.dataPathCreated) {
    std::error_code ec;
    std::filesystem::create_directories(s.dataPath, ec);
    // Tried once per path, so a read-only disk gives one line and not one per call.
    s.dataPathCreated = true;
    if (ec) Log::Error("Application: cannot create the data folder " + s.dataPath.string() + ": " + ec.message());
  }
  return s.dataPath;
}

void Application::SetPersistentDataPath(std::filesystem::path dir) {
  std::lock_guard lock(S().mutex);
  S().dataPath = std::move(dir);
  // Makes the next persistentDataPath create the new folder. Setting an empty path brings the
  // default back there.
  S().dataPathCreated = false;
}

}  // namespace platform
