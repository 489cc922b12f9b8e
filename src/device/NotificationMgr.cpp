/*
 * Loads the reminder table, asks for notification permission and schedules one repeating
 * notification per row. The constructor runs the steps in order: read and check the rows,
 * initialise the service, then start a routine that waits for the answer. When permission is
 * granted, each row goes through SendAndroidNotification, which registers its channel, computes
 * the first firing and picks a service call by the notification's current status. dictNotifies is
 * the shared state; the sending methods find their row in it by type.
 */
#include "device/NotificationMgr.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

#include "core/GameMgr.h"
#include "data/CSVSerializer.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

namespace {
constexpr const char* kTable = "dataNotification";

// A value without a member name still gets a readable text, such as "NotificationType 7" for 7, so
// that error messages can be built for it.
std::string TypeName(NotificationType type) {
  return std::string(EnumName(type).value_or("NotificationType " + std::to_string(static_cast<int>(type))));
}
}  // namespace

NotificationMgr::NotificationMgr(GameMgr* gameMgr_, platform::Component* host, platform::LocalNotifications* service)
    : gameMgr(gameMgr_), host_(host), service_(service ? service : &platform::LocalNotifications::Default()) {
  // The table comes first because it can throw, and a bad table then stops construction before the
  // service is touched. The routine started last is a member coroutine, so this object must stay
  // alive while it waits.
  LoadContentNotify();
  InitNotify();
  platform::StartRoutine(Host(), RequestNotificationAndroidPermission());
}

platform::Component& NotificationMgr::Host() const {
  if (host_) return *host_;
  if (gameMgr) return *gameMgr;
  throw std::logic_error("NotificationMgr has neither a GameMgr nor a host for its permission routine");
}

void NotificationMgr::LoadContentNotify() {
  dictNotifies.clear();
  const std::string text = UltilsFuntion::LoadTextFile(kTable);
  std::vector<ContentNotification> rows;
  // Empty text leaves no rows, so the load ends in the NotiDaily1 error below.
  if (!text.empty()) rows = CSVSerializer::Deserialize<ContentNotification>(text, kTable);
  for (auto& row : rows) {
    for (const auto& [type, existing] : dictNotifies)
      if (type == row.type)
        throw platform::LoadError(std::string(kTable) + ": type " + TypeName(row.type) + " appears twice");
    dictNotifies.emplace_back(row.type, std::move(row));
  }
  platform::Log::Info("Notification count: " + std::to_string(dictNotifies.size()));
  // This log line is also the check that the row exists: Content throws std::out_of_range without
  // it, which is turned into the LoadError used for table faults.
  try {
    platform::Log::Info(Content(NotificationType::NotiDaily1).content);
  } catch (const std::out_of_range&) {
    throw platform::LoadError(std::string(kTable) + ": no row of type NotiDaily1");
  }
}

void NotificationMgr::InitNotify() { service_->Initialize(); }

platform::Routine NotificationMgr::RequestNotificationAndroidPermission() {
  // Any final status other than Allowed ends the routine with nothing scheduled.
  auto request = service_->RequestPermission();
  while (request->status() == platform::PermissionStatus::RequestPending) co_await platform::NextFrame{};
  if (request->status() == platform::PermissionStatus::Allowed) SendAllNotification();
}

void NotificationMgr::SendAllNotification() {
  for (const auto& [type, row] : dictNotifies) SendAndroidNotification(type);
}

void NotificationMgr::SendNotify(NotificationType type) { SendAndroidNotification(type); }

// The reference points into dictNotifies, so it must not be kept across LoadContentNotify, which
// clears the vector.
const NotificationMgr::ContentNotification& NotificationMgr::Content(NotificationType type) const {
  for (const auto& [t, row] : dictNotifies)
    if (t == type) return row;
  throw std::out_of_range(std::string(kTable) + " has no row of type " + TypeName(type));
}

std::chrono::system_clock::time_point NotificationMgr::FireTime(std::chrono::system_clock::time_point now,
                                                                const ContentNotification& row) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // At 20:15 a row for 08:00:00 fires tomorrow, since 8 < 20, and a row for 21:00:00 fires today.
  // The day may run past the month's end: mktime turns 32 January into 1 February.
  if (row.timeHours < local.tm_hour) local.tm_mday += 1;
  local.tm_hour = row.timeHours;
  local.tm_min = row.timeMinutes;
  local.tm_sec = row.timeSeconds;
  // -1 makes mktime work out daylight saving for the target date; keeping the current flag could
  // shift the firing by an hour when the clocks change overnight.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

void NotificationMgr::RegisterAndroidNotificationChanel(NotificationType type) {
  const auto& row = Content(type);
  (void)service_->GetChannel(row.idChannel);
  platform::NotificationChannel channel;
  channel.id = row.idChannel;
  channel.name = row.chanelName;
  channel.description = row.chanelDescription;
  channel.importance = platform::NotificationImportance::Default;
  channel.canBypassDnd = true;
  channel.canShowBadge = true;
  channel.enableLights = false;
  channel.enableVibration = true;
  channel.lockScreenVisibility = platform::LockScreenVisibility::Public;
  service_->RegisterChannel(channel);
}

void NotificationMgr::SendAndroidNotification(NotificationType type) {
  // The channel has to exist before Send or Update refers to it by idChannel.
  RegisterAndroidNotificationChanel(type);
  const auto& row = Content(type);
  platform::Notification notification;
  notification.title = row.title;
  notification.text = row.content;
  notification.fireTime = FireTime(service_->Now(), row);
  // The table gives hours, so 24 becomes 86400 seconds; llround takes the nearest second instead
  // of cutting off a fraction.
  notification.repeatInterval = std::chrono::seconds(std::llround(static_cast<double>(row.intervalTime) * 3600.0));
  if (!row.smallIcon.empty()) notification.smallIcon = row.smallIcon;
  if (!row.largeIcon.empty()) notification.largeIcon = row.largeIcon;
  // Asking by the row's fixed id lets a repeated start update a pending reminder instead of
  // sending it again. Send takes the channel before the id, Update the id before the channel.
  switch (service_->CheckStatus(row.id)) {
    case platform::NotificationStatus::Unavailable:
    case platform::NotificationStatus::Unknown:
      service_->Send(notification, row.idChannel, row.id);
      break;
    case platform::NotificationStatus::Scheduled:
      service_->Update(notification, row.id, row.idChannel);
      break;
    case platform::NotificationStatus::Delivered:
      service_->Cancel(row.id);
      break;
  }
}

void NotificationMgr::SendIOSNotification(NotificationType) {}

// co_return is what makes this a coroutine, so callers get a valid Routine that finishes without
// waiting.
platform::Routine NotificationMgr::RequestPermissionIOS() { co_return; }

}  // namespace VantorFramework
