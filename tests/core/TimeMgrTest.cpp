/*
 * Checks when TimeMgr considers a new day to have begun. IsNewDay compares two given dates and is
 * tested by table. IsDailyRefresh reads the last date from the preference store and takes the
 * current time itself, so its test stores shifted dates and asks again.
 */
#include "core/TimeMgr.h"

#include <gtest/gtest.h>

#include "CoreFixture.h"

using VantorFramework::DateTime;
using VantorFramework::PrefKeyDeclare;
using VantorFramework::PrefsMgr;
using VantorFramework::TimeMgr;

TEST(TimeMgr, IsNewDayTable) {
  const DateTime now{2024, 3, 15, 10, 30, 0};
  struct Case {
    const char* what;
    DateTime last;
    bool expected;
  };
  // What counts is a later calendar date, not 24 hours: 23:59:59 yesterday is a new day after only
  // ten and a half hours, while a stored date ahead of now is not.
  const Case cases[] = {
      {"fresh installation", DateTime::MinValue(), true},
      {"earlier the same day", {2024, 3, 15, 0, 0, 1}, false},
      {"the same second", now, false},
      {"clock turned back", {2024, 3, 16, 9, 0, 0}, false},
      {"later the same day", {2024, 3, 15, 11, 0, 0}, false},
      {"yesterday", {2024, 3, 14, 23, 59, 59}, true},
      {"same day of another month", {2024, 2, 15, 10, 0, 0}, true},
      {"same day and month a year ago", {2023, 3, 15, 10, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TimeMgr::IsNewDay(c.last, now), c.expected);
  }
}

class TimeMgrStoreTest : public CoreFixture {};

TEST_F(TimeMgrStoreTest, DailyRefreshReadsTheStoredDate) {
  // Nothing has been stored yet, as on a fresh installation, so a refresh is due.
  EXPECT_TRUE(TimeMgr::IsDailyRefresh());
  TimeMgr::SaveTimeClaimReward(PrefKeyDeclare::DailyRefresh);
  const DateTime saved = PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh);
  EXPECT_NE(saved, DateTime::MinValue());
  // Compared with IsNewDay and not with a fixed false, because midnight may pass between the save
  // and the check.
  EXPECT_EQ(TimeMgr::IsDailyRefresh(), TimeMgr::IsNewDay(saved, TimeMgr::GetCurrentTime()));
  PrefsMgr::SetValue<DateTime>(PrefKeyDeclare::DailyRefresh, TimeMgr::GetCurrentTime().AddDays(1));
  EXPECT_FALSE(TimeMgr::IsDailyRefresh());
  PrefsMgr::SetValue<DateTime>(PrefKeyDeclare::DailyRefresh, TimeMgr::GetCurrentTime().AddDays(-1));
  EXPECT_TRUE(TimeMgr::IsDailyRefresh());
}
