/*
 * Tests for a new calendar day against a date kept in the prefs, and stamps the current time under
 * a given key.
 */
#include "core/TimeMgr.h"

namespace VantorFramework {

DateTime TimeMgr::GetCurrentTime() { return DateTime::Now(); }

bool TimeMgr::IsDailyRefresh() {
  return IsNewDay(PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh), GetCurrentTime());
}

bool TimeMgr::IsNewDay(const DateTime& last, const DateTime& now) {
  // A clock set back to or before the stored date does not count as a new day.
  if (!(now > last)) return false;
  return now.day != last.day || now.month != last.month || now.year != last.year;
}

void TimeMgr::SaveTimeClaimReward(const PrefKey& key) { PrefsMgr::SetValue<DateTime>(key, GetCurrentTime()); }

}  // namespace VantorFramework
