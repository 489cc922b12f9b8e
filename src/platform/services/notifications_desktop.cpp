/*
 * Keeps channels and notifications in two maps, read from a JSON file at construction and written
 * back whole after a change. No timer runs: a due notification is noticed when Initialize,
 * CheckStatus, Send or ScheduledNotifications calls Deliver, which compares fire times with the
 * clock. A channel must be registered before Send accepts it, and Initialize must run before
 * CheckStatus gives a real answer. The maps have no lock, so calls must not overlap between
 * threads.
 */
#include "platform/services/notifications_desktop.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/service_slot.h"
#include "platform/log.h"

namespace platform {

namespace {

using json = nlohmann::json;
using SysClock = std::chrono::system_clock;

// These names are the file format, used for both writing and reading. Renaming one makes files
// that hold the old name count as damaged.
constexpr std::pair<PermissionStatus, const char*> kPermissionNames[] = {
    {PermissionStatus::NotRequested, "NotRequested"},
    {PermissionStatus::RequestPending, "RequestPending"},
    {PermissionStatus::Allowed, "Allowed"},
    {PermissionStatus::Denied, "Denied"},
    {PermissionStatus::DeniedDontAskAgain, "DeniedDontAskAgain"},
    {PermissionStatus::NotificationsBlockedForApp, "NotificationsBlockedForApp"},
};

const char* PermissionName(PermissionStatus status) {
  for (auto& [value, name] : kPermissionNames)
    if (value == status) return name;
  return "Allowed";
}

// Throws on an unknown name, which Load handles like any other damage to the file.
PermissionStatus PermissionFromName(const std::string& text) {
  for (auto& [value, name] : kPermissionNames)
    if (text == name) return value;
  throw std::runtime_error("unknown permission '" + text + "'");
}

// For people reading the file; Load ignores this text and uses the epoch seconds beside it.
std::string LocalText(SysClock::time_point t) {
  const std::time_t seconds = SysClock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// Drops fractions of a second, so a fire time of 10.7 s comes back from the file as 10 s.
int64_t EpochSeconds(SysClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

json ChannelJson(const NotificationChannel& c) {
  return {{"id", c.id},
          {"name", c.name},
          {"description", c.description},
          {"group", c.group},
          {"importance", static_cast<int>(c.importance)},
          {"canBypassDnd", c.canBypassDnd},
          {"canShowBadge", c.canShowBadge},
          {"enableLights", c.enableLights},
          {"enableVibration", c.enableVibration},
          {"vibrationPattern", c.vibrationPattern},
          {"lockScreenVisibility", static_cast<int>(c.lockScreenVisibility)}};
}

// Only the id is required and throws when missing; other absent fields take the defaults given
// here.
NotificationChannel ChannelFromJson(const json& j) {
  NotificationChannel c;
  c.id = j.at("id").get<std::string>();
  c.name = j.value("name", "");
  c.description = j.value("description", "");
  c.group = j.value("group", "");
  c.importance = static_cast<NotificationImportance>(j.value("importance", 3));
  c.canBypassDnd = j.value("canBypassDnd", false);
  c.canShowBadge = j.value("canShowBadge", true);
  c.enableLights = j.value("enableLights", false);
  c.enableVibration = j.value("enableVibration", true);
  c.vibrationPattern = j.value("vibrationPattern", std::vector<int64_t>{});
  c.lockScreenVisibility = static_cast<LockScreenVisibility>(j.value("lockScreenVisibility", 1));
  return c;
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(clock ? std::move(clock) : Clock([] { return SysClock::now(); })) {
  Load();
}

void DesktopNotifications::Load() {
  // Without a file the service starts empty, with permission Allowed.
  if (!Files::IsFile(file_)) return;
  try {
    const json root = json::parse(Files::ReadText(file_));
    permission_ = PermissionFromName(root.value("permission", "Allowed"));
    for (const auto& c : root.value("channels", json::array())) {
      auto channel = ChannelFromJson(c);
      channels_[channel.id] = std::move(channel);
    }
    for (const auto& n : root.value("notifications", json::array())) {
      Entry e;
      // Channel, fire time and id are required: one entry lacking any of them makes the whole file
      // count as damaged. Of two entries with the same id the later wins.
      e.channel = n.at("channel").get<std::string>();
      e.notification.title = n.value("title", "");
      e.notification.text = n.value("text", "");
      e.notification.fireTime = SysClock::time_point(std::chrono::seconds(n.at("fireTime").get<int64_t>()));
      e.notification.repeatInterval = std::chrono::seconds(n.value("repeatIntervalSeconds", int64_t{0}));
      e.notification.smallIcon = n.value("smallIcon", "");
      e.notification.largeIcon = n.value("largeIcon", "");
      e.delivered = n.value("delivered", false);
      entries_[n.at("id").get<int>()] = std::move(e);
    }
  } catch (const std::exception& e) {
    // The error may come halfway through, so what was already read is cleared too. Moving the file
    // away keeps the next Save from overwriting it.
    channels_.clear();
    entries_.clear();
    permission_ = PermissionStatus::Allowed;
    auto aside = file_;
    aside += ".damaged-" + std::to_string(EpochSeconds(SysClock::now()));
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    Log::Error("notifications: '" + file_.string() + "' is damaged (" + e.what() + "); set aside as '" +
               aside.string() + "', starting empty");
  }
}

// Writes the complete state each time, so callers save once after their last change. The folder is
// created first because the file may be the first thing in it.
void DesktopNotifications::Save() const {
  json channels = json::array();
  for (const auto& [id, c] : channels_) channels.push_back(ChannelJson(c));
  json notifications = json::array();
  for (const auto& [id, e] : entries_)
    notifications.push_back({{"id", id},
                             {"channel", e.channel},
                             {"title", e.notification.title},
                             {"text", e.notification.text},
                             {"fireTime", EpochSeconds(e.notification.fireTime)},
                             {"fireTimeLocal", LocalText(e.notification.fireTime)},
                             {"repeatIntervalSeconds", e.notification.repeatInterval.count()},
                             {"smallIcon", e.notification.smallIcon},
                             {"largeIcon", e.notification.largeIcon},
                             {"delivered", e.delivered}});
  const json root = {
      {"permission", PermissionName(permission_)}, {"channels", channels}, {"notifications", notifications}};
  if (file_.has_parent_path()) Files::CreateDirectories(file_.parent_path());
  Files::WriteAtomic(file_, root.dump(2) + "\n");
}

// Only changes memory; the caller saves when this returns true. An entry is logged at its first
// firing alone, since its delivered mark stays set through later repeats until Send replaces it.
bool DesktopNotifications::Deliver() {
  const auto now = Now();
  bool changed = false;
  for (auto& [id, e] : entries_) {
    if (e.notification.fireTime > now) continue;
    auto& n = e.notification;
    if (!e.delivered) {
      e.delivered = true;
      changed = true;
      Log::Info("notification " + std::to_string(id) + " shown: " + n.title);
    }
    if (n.repeatInterval.count() > 0) {
      // Skips all missed repeats in one step and lands strictly after now. With fire time 100,
      // interval 60 and now 250, the division gives 2, plus 1 is 3, and the next fire time is 280.
      // At exactly 160 it moves to 220.
      const auto behind = (now - n.fireTime) / n.repeatInterval + 1;
      n.fireTime += behind * n.repeatInterval;
      changed = true;
    }
  }
  return changed;
}

// Deliver runs first so that what came due while the program was closed is marked and then removed
// below. A repeating notification that has fired is removed as well, with its future repeats.
void DesktopNotifications::Initialize() {
  initialized_ = true;
  bool changed = Deliver();
  // What fired before this start was seen and dismissed, as a phone's notification shade is:
  // the game then schedules it afresh instead of finding it still showing.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.delivered) {
      ++it;
      continue;
    }
    Log::Info("notification " + std::to_string(it->first) + " dismissed: it fired before this start");
    // Erasing invalidates the iterator, so the loop goes on from the one returned; this is why the
    // loop header has no increment.
    it = entries_.erase(it);
    changed = true;
  }
  if (changed) Save();
}

std::shared_ptr<PermissionRequest> DesktopNotifications::RequestPermission() {
  auto request = std::make_shared<PermissionRequest>();
  // Copied now, so changing the setting before the answer arrives does not affect this request.
  // Without an engine there is no later frame to wait for, and the request is answered before it
  // is returned.
  const PermissionStatus answer = permission_;
  // The answer arrives in a later frame, as a system dialog's would.
  if (Engine::CurrentOrNull())
    PostToMainThread([request, answer] { request->SetStatus(answer); });
  else
    request->SetStatus(answer);
  return request;
}

std::optional<NotificationChannel> DesktopNotifications::GetChannel(std::string_view id) const {
  auto it = channels_.find(id);
  if (it == channels_.end()) return std::nullopt;
  return it->second;
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
  if (channel.id.empty()) {
    Log::Error("notifications: a channel needs an id; '" + channel.name + "' not registered");
    return;
  }
  // Registering an id again replaces the stored channel.
  channels_[channel.id] = channel;
  Save();
}

NotificationStatus DesktopNotifications::CheckStatus(int id) {
  if (!initialized_) return NotificationStatus::Unavailable;
  // Brings the marks up to date before the lookup, so the answer fits the current time, and writes
  // the file only when something changed.
  if (Deliver()) Save();
  auto it = entries_.find(id);
  if (it == entries_.end()) return NotificationStatus::Unknown;
  return it->second.delivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
}

// Replaces an entry with the same id completely, its delivered mark included, so a rescheduled
// notification can fire and be logged again.
void DesktopNotifications::Send(const Notification& notification, std::string_view channel, int id) {
  if (!channels_.count(channel)) {
    Log::Error("notifications: no channel '" + std::string(channel) + "' for notification " + std::to_string(id) +
               "; not scheduled");
    return;
  }
  entries_[id] = Entry{std::string(channel), notification, false};
  // A fire time already past is marked as showing at once. The result is not needed, as the new
  // entry has to be saved either way.
  Deliver();
  Save();
}

void DesktopNotifications::Update(const Notification& notification, int id, std::string_view channel) {
  Send(notification, channel, id);
}

void DesktopNotifications::Cancel(int id) {
  // An unknown id erases nothing and causes no write.
  if (entries_.erase(id)) Save();
}

std::vector<ScheduledNotification> DesktopNotifications::ScheduledNotifications() {
  if (Deliver()) Save();
  std::vector<ScheduledNotification> out;
  for (const auto& [id, e] : entries_)
    out.push_back(
        {id, e.channel, e.notification, e.delivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled});
  return out;
}

SysClock::time_point DesktopNotifications::Now() const { return clock_(); }

void DesktopNotifications::SetPermissionSetting(PermissionStatus status) {
  permission_ = status;
  Save();
}

// A notification service supplied by the engine's backend comes first. Without an engine, without
// a factory, or when the factory returns null, the file-based one is made.
LocalNotifications& LocalNotifications::Default() {
  return ServiceSlot<LocalNotifications>::GetOrMake([]() -> std::unique_ptr<LocalNotifications> {
    if (Engine* e = Engine::CurrentOrNull())
      if (const auto& make = e->backend().sdks().notifications)
        if (auto made = make()) return made;
    // On the backend's calendar, so a headless session's reminders repeat.
    return std::make_unique<DesktopNotifications>(Application::persistentDataPath() / "notifications.json", [] { return CalendarNow(); });
  });
}

void LocalNotifications::SetDefault(std::unique_ptr<LocalNotifications> service) {
  ServiceSlot<LocalNotifications>::Set(std::move(service));
}

}  // namespace platform
