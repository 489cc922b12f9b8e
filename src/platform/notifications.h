#pragma once
// The local-notification service: channels, scheduled notifications found again by their id,
// status queries and the permission to post. Main thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// How loudly a channel interrupts, on the service's own scale.
enum class NotificationImportance : int { None = 0, Low = 2, Default = 3, High = 4 };

/// What the lock screen shows of a channel's notifications.
enum class LockScreenVisibility : int { Secret = -1, Private = 0, Public = 1 };

/// A channel the user can tune in the device's notification settings.
struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  std::string group;  ///< empty for no group
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = true;
  bool enableLights = false;
  bool enableVibration = true;
  std::vector<int64_t> vibrationPattern;  ///< milliseconds; empty for the default
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Public;
  bool operator==(const NotificationChannel&) const = default;
};

/// The content and timing of one notification.
struct Notification {
  std::string title;
  std::string text;
  std::chrono::system_clock::time_point fireTime{};
  /// Zero for a notification that fires once.
  std::chrono::seconds repeatInterval{0};
  std::string smallIcon;  ///< empty for the service's default
  std::string largeIcon;  ///< empty for none
  bool operator==(const Notification&) const = default;
};

/// What the service knows about a notification id.
enum class NotificationStatus : int { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };

/// The answer to a permission request.
enum class PermissionStatus : int {
  NotRequested,
  RequestPending,
  Allowed,
  Denied,
  DeniedDontAskAgain,
  NotificationsBlockedForApp,
};

/// A permission request; its status leaves RequestPending once the user (or the setting) answers.
class PermissionRequest {
 public:
  PermissionStatus status() const { return status_; }
  void SetStatus(PermissionStatus status) { status_ = status; }

 private:
  PermissionStatus status_ = PermissionStatus::RequestPending;
};

/// A notification the service holds, as listed by ScheduledNotifications.
struct ScheduledNotification {
  int id = 0;
  std::string channel;
  Notification notification;
  NotificationStatus status = NotificationStatus::Scheduled;
};

/// The device's local-notification service.
class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;

  /// Prepares the service; status queries answer Unavailable until it has run.
  virtual void Initialize() = 0;
  /// Asks the user, when the system requires it, for the permission to post.
  virtual std::shared_ptr<PermissionRequest> RequestPermission() = 0;
  /// The channel with this id, if registered.
  virtual std::optional<NotificationChannel> GetChannel(std::string_view id) const = 0;
  /// Creates or updates a channel.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  virtual NotificationStatus CheckStatus(int id) = 0;
  /// Schedules `notification` on `channel` under `id`, replacing any with the same id.
  virtual void Send(const Notification& notification, std::string_view channel, int id) = 0;
  /// Replaces the content and time of the scheduled notification `id`.
  virtual void Update(const Notification& notification, int id, std::string_view channel) = 0;
  /// Removes notification `id`, scheduled or showing.
  virtual void Cancel(int id) = 0;
  /// Everything the service holds, in id order.
  virtual std::vector<ScheduledNotification> ScheduledNotifications() = 0;
  /// The device's clock, which fire times are measured against.
  virtual std::chrono::system_clock::time_point Now() const = 0;

  /// The service of the running application (the desktop stand-in unless replaced).
  static LocalNotifications& Default();
  /// Replaces the default service (tests, the command line); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<LocalNotifications> service);
};

}  // namespace platform
