// Application services: identity, where the player's data lives, and the reachability pin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/app.h"

namespace fs = std::filesystem;
using platform::Application;

namespace {

/// Sets (or unsets) an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned. A null value means the variable is removed for the scope.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was absent before is removed again, not left behind as an empty string.
  ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Kept as a bare pointer, so the name must outlive the object; the string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Application, Identity) {
  EXPECT_EQ(Application::version(), "1.1.0");
  EXPECT_EQ(Application::versionCode(), 110);
  {
    EnvVar id("LOOPCREW_APP_ID", nullptr);
    EXPECT_EQ(Application::identifier(), "com.loopcrew.app");
  }
  EnvVar id("LOOPCREW_APP_ID", "com.example.other");
  EXPECT_EQ(Application::identifier(), "com.example.other");
}

TEST(Application, PersistentDataPathFollowsXdgThenHomeAndCanBeSet) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path tmp = fs::temp_directory_path() / ("lc-app-" + std::to_string(getpid()));
  // The case table holds c_str() pointers into these strings, so they must live as long as the
  // table.
  const std::string xdg = (tmp / "xdg").string(), home = (tmp / "home").string();
  struct Case {
    const char* xdg;
    fs::path expected;
  } cases[] = {
      {xdg.c_str(), tmp / "xdg" / "loopcrew"},
      {nullptr, tmp / "home" / ".local/share/loopcrew"},
      {"relative/xdg", tmp / "home" / ".local/share/loopcrew"},  // XDG: a relative value is ignored
  };
  for (const auto& c : cases) {
    // The variables are in place before the reset below, so the path is chosen from them.
    EnvVar x("XDG_DATA_HOME", c.xdg), h("HOME", home.c_str());
    Application::SetPersistentDataPath({});  // back to the environment's choice
    EXPECT_EQ(Application::persistentDataPath(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected)) << "created on demand";
  }
  Application::SetPersistentDataPath(tmp / "given");
  EXPECT_EQ(Application::persistentDataPath(), tmp / "given");
  EXPECT_TRUE(fs::is_directory(tmp / "given"));
  // The path set above lies in the folder about to be deleted, so it is dropped first.
  Application::SetPersistentDataPath({});
  fs::remove_all(tmp);
}

TEST(Application, ReachabilityCanBePinnedAndReleased) {
  // The unpinned answer depends on the machine, so it is read first and compared after the
  // release.
  const auto real = Application::internetReachability();
  Application::SetReachabilityOverride(platform::NetworkReachability::NotReachable);
  EXPECT_EQ(Application::internetReachability(), platform::NetworkReachability::NotReachable);
  Application::SetReachabilityOverride(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Application::internetReachability(), platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  Application::ClearReachabilityOverride();
  EXPECT_EQ(Application::internetReachability(), real);
}

}  // namespace
