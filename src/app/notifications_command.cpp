// `loopcrew notifications schedule`: one start of the reminder scheduler, then what it left
// with the notification service.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/commands.h"
#include "device/NotificationMgr.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/notifications.h"
#include "platform/resources.h"
#include "platform/services/notifications_desktop.h"

namespace loopcrew_app {

namespace {

// NotificationMgr is built with a component pointer; this empty type fills that place on an object
// of the command's own.
struct CommandHost : platform::Component {};

std::string LocalText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  // localtime_r fills the caller's struct, where localtime would share one static buffer between
  // calls. For a four-digit year the formatted text takes 19 characters and a terminator, so it
  // fits the 32 bytes.
  localtime_r(&seconds, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// There is no default case, so a compiler can warn when an enumerator is added without one. A
// value outside the enumerators reaches the last return.
const char* StatusText(platform::NotificationStatus status) {
  switch (status) {
    case platform::NotificationStatus::Scheduled:
      return "scheduled";
    case platform::NotificationStatus::Delivered:
      return "showing";
    case platform::NotificationStatus::Unknown:
      return "unknown";
    case platform::NotificationStatus::Unavailable:
      break;
  }
  return "unavailable";
}

}  // namespace

int NotificationsSchedule() {
  platform::Application::SetHeadless(true);
  platform::Engine engine;
  auto& host = engine.world().CreateObject("NotificationsCommand").AddComponent<CommandHost>();
  auto& service = platform::LocalNotifications::Default();
  VantorFramework::NotificationMgr mgr(nullptr, &host, &service);
  // The permission answer arrives in a later frame; a few frames settle the routine.
  for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);

  if (auto* desktop = dynamic_cast<platform::DesktopNotifications*>(&service)) {
    std::printf("notifications file: %s\n", desktop->file().c_str());
    const bool allowed = desktop->permissionSetting() == platform::PermissionStatus::Allowed;
    std::printf("permission: %s\n", allowed ? "allowed" : "not granted (nothing scheduled)");
  }
  // One snapshot serves the whole loop. Since found points into it, held must stay unmodified
  // while rows are printed. Rows are matched by id, and if two entries shared an id the later one
  // would be shown.
  const auto held = service.ScheduledNotifications();
  for (const auto& [type, row] : mgr.dictNotifies) {
    const std::string name(EnumName(type).value_or("?"));
    const platform::ScheduledNotification* found = nullptr;
    for (const auto& n : held)
      if (n.id == row.id) found = &n;
    if (!found) {
      std::printf("%s id %d: not scheduled\n", name.c_str(), row.id);
      continue;
    }
    const auto& n = found->notification;
    // Integer division drops the remainder: a count of 86400 prints as 24h, one of 5400 as 1h.
    std::printf("%s id %d on '%s' at %s every %lldh, %s: %s - %s\n", name.c_str(), row.id, found->channel.c_str(),
                LocalText(n.fireTime).c_str(), static_cast<long long>(n.repeatInterval.count() / 3600),
                StatusText(found->status), n.title.c_str(), n.text.c_str());
  }
  return 0;
}

// The asset root and data path are set first because the overload called last starts the engine.
// An empty dataDir leaves the data path as it was.
int NotificationsSchedule(const std::string& dataDir, const std::string& assetRoot) {
  platform::Resources::SetRoot(platform::ResolveAssetRoot(assetRoot));
  if (!dataDir.empty()) platform::Application::SetPersistentDataPath(dataDir);
  return NotificationsSchedule();
}

}  // namespace loopcrew_app
