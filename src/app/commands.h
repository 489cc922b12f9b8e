#pragma once
// Sub-commands of the loopcrew program; each returns the process exit status.
#include <string>

namespace loopcrew_app {
/// `loopcrew tables read --type T FILE`: one JSON object per record on standard output.
int TablesRead(const std::string& type, const std::string& file);
/// `loopcrew tables check DIR`: every shipped table in DIR, one JSON line per record.
int TablesCheck(const std::string& dir);
/// `loopcrew notifications schedule`: schedules the daily reminders and prints each one, with
/// the resource root already set.
int NotificationsSchedule();
/// The same with the player's data folder and the asset root (--assets) set first (empty: the
/// defaults).
int NotificationsSchedule(const std::string& dataDir, const std::string& assetRoot);
}  // namespace loopcrew_app
