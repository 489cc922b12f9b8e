#pragma once
// The desktop stand-in for the local-notification service. Channels and notifications live in
// a JSON file in the player's data folder, so a later start finds what an earlier one
// scheduled. A notification whose fire time has passed counts as showing (Delivered) until it
// is cancelled; the answer to a permission request is a setting in the same file.
#include <filesystem>
#include <functional>
#include <map>

#include "platform/notifications.h"

namespace platform {

/// Local notifications kept in a file; see the file comment.
class DesktopNotifications final : public LocalNotifications {
 public:
  /// The time source fire times are measured against.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  /// Reads `file` (a damaged one is set aside with one log line); the clock defaults to the
  /// system clock.
  explicit DesktopNotifications(std::filesystem::path file, Clock clock = {});

  /// Marks the service ready; notifications due meanwhile count as showing.
  void Initialize() override;
  /// Answered in the next frame with the permission setting.
  std::shared_ptr<PermissionRequest> RequestPermission() override;
  /// The stored channel, if any.
  std::optional<NotificationChannel> GetChannel(std::string_view id) const override;
  /// Stores the channel; one without an id is refused with a log line.
  void RegisterChannel(const NotificationChannel& channel) override;
  /// Unavailable before Initialize; Delivered once the fire time has passed.
  NotificationStatus CheckStatus(int id) override;
  /// Stores the notification; an unknown channel is refused with a log line.
  void Send(const Notification& notification, std::string_view channel, int id) override;
  /// Replaces the stored notification, as Send.
  void Update(const Notification& notification, int id, std::string_view channel) override;
  /// Forgets the notification.
  void Cancel(int id) override;
  /// Everything stored, in id order.
  std::vector<ScheduledNotification> ScheduledNotifications() override;
  /// The clock given at construction.
  std::chrono::system_clock::time_point Now() const override;

  /// The answer permission requests get ("permission" in the file; Allowed when absent).
  PermissionStatus permissionSetting() const { return permission_; }
  /// Stores the answer for later requests.
  void SetPermissionSetting(PermissionStatus status);
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Entry {
    std::string channel;
    Notification notification;
    bool delivered = false;
  };
  void Load();
  void Save() const;
  // Marks every entry whose fire time has passed as showing; true when one changed.
  bool Deliver();

  std::filesystem::path file_;
  Clock clock_;
  bool initialized_ = false;
  PermissionStatus permission_ = PermissionStatus::Allowed;
  std::map<std::string, NotificationChannel, std::less<>> channels_;
  std::map<int, Entry> entries_;
};

}  // namespace platform
