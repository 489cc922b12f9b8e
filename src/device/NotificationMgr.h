#pragma once
// Daily reminder notifications from the table "dataNotification", scheduled through the
// local-notification service once the player allows it. Each start refreshes the schedule:
// known ids are updated, a reminder showing right now is cleared and left for a later start.
#include <chrono>
#include <utility>
#include <vector>

#include "data/ContentNotification.h"
#include "data/NotificationType.h"
#include "platform/frame.h"
#include "platform/notifications.h"
#include "platform/scene.h"

namespace VantorFramework {

class GameMgr;

/// Schedules the table's reminders; see the file comment.
class NotificationMgr {
 public:
  /// One row of the table.
  using ContentNotification = ::ContentNotification;

  /// Loads the table, initialises the service and starts the permission routine on `host`
  /// (the GameMgr when none is given), through `service` (the default service when null).
  explicit NotificationMgr(GameMgr* gameMgr, platform::Component* host = nullptr,
                           platform::LocalNotifications* service = nullptr);

  /// The back reference.
  GameMgr* gameMgr = nullptr;
  /// One entry per table row, in table order.
  std::vector<std::pair<NotificationType, ContentNotification>> dictNotifies;

  /// Reads "dataNotification" afresh; a repeated type or a table without NotiDaily1 throws.
  void LoadContentNotify();
  /// Initialises the notification service.
  void InitNotify();
  /// Waits frame by frame for the permission answer; schedules everything when allowed.
  platform::Routine RequestNotificationAndroidPermission();
  /// SendAndroidNotification for every row, in table order.
  void SendAllNotification();
  /// Schedules one reminder.
  void SendNotify(NotificationType type);
  /// Registers the row's channel, then sends, updates or clears notification `id` by its status.
  void SendAndroidNotification(NotificationType type);
  /// Creates or updates the row's channel with the fixed channel settings.
  void RegisterAndroidNotificationChanel(NotificationType type);
  /// Nothing on this platform.
  void SendIOSNotification(NotificationType type);
  /// Nothing on this platform.
  platform::Routine RequestPermissionIOS();

  /// The row of `type`; throws std::out_of_range when the table has none.
  const ContentNotification& Content(NotificationType type) const;
  /// The first firing: today at the row's time of day, or tomorrow when its hour is earlier
  /// than the current local hour (minutes are not compared).
  static std::chrono::system_clock::time_point FireTime(std::chrono::system_clock::time_point now,
                                                        const ContentNotification& row);

 private:
  platform::Component& Host() const;
  platform::Component* host_ = nullptr;
  platform::LocalNotifications* service_ = nullptr;
};

}  // namespace VantorFramework
