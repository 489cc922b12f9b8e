#pragma once
// Sub-commands of the loopcrew program; each returns the process exit status.
#include <string>

namespace loopcrew_app {

/// The exit status of every command: one per kind of failure (the README lists them).
enum Exit : int {
  kExitOk = 0,
  kExitInternal = 1,   ///< a fault of the program itself
  kExitUsage = 2,      ///< a bad option, script or frame-time profile
  kExitMissed = 3,     ///< a headless action found nothing to press
  kExitAsset = 4,      ///< an asset or table could not be read
  kExitOutput = 5,     ///< a recording, voice log or screenshot was not written
  kExitNoDisplay = 6,  ///< no display for the game window
};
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
