// Daily reminders scheduled through the desktop notification stand-in, with a fixed clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "device/NotificationMgr.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/services/notifications_desktop.h"
#include "support/test_dir.h"

using VantorFramework::NotificationMgr;
using SysClock = std::chrono::system_clock;
namespace fs = std::filesystem;

namespace {

// Runs NotificationMgr against the desktop notification service and compares what it schedules
// with fixed UTC times. Each Start plays one launch: a new service on the same state file, a new
// manager, three engine frames, then the service's list. The schedule passes from one launch to
// the next only through that file. The rows come from a table under the Resources root, so a
// changed table needs WriteTable, which also clears the cache. Host is an empty component that the
// manager receives as its host.
struct Host : platform::Component {};

// Builds a time from UTC fields. tm counts years from 1900 and months from 0, so March 2026
// becomes 126 and 2; timegm ignores the local time zone.
SysClock::time_point At(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return SysClock::from_time_t(timegm(&t));
}

const char* kHeader =
    "type,idChannel,id,chanelName,chanelDescription,title,subtitle,content,isRepeat,timeHours,timeMinutes,"
    "timeSeconds,intervalTime,smallIcon,largeIcon\n";

// Seen from a 09:00 clock, the three rows cover an earlier hour (08:30), a later one (19:00) and
// the same hour (09:10). Only the first title varies, so a test can tell whether a changed table
// was read.
std::string Table(const std::string& morningTitle) {
  return std::string(kHeader) + "NotiDaily1,daily,1,Daily,Daily reminders," + morningTitle +
         ",,Wake the crew,true,8,30,0,24,icon_small,icon_large\n"
         "NotiDaily2,daily,2,Daily,Daily reminders,Evening,,One more loop,true,19,0,0,24,,\n"
         "NotiDaily3,daily,3,Daily,Daily reminders,Late morning,,Beats are waiting,true,9,10,0,24,,\n";
}

class NotificationMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fire times are worked out in local time; with the zone set to UTC they agree with the values
    // from At.
    setenv("TZ", "UTC", 1);
    tzset();
    platform::Log::SetQuiet(true);
    root_ = lc_test::FreshTestDir("lc-notify");
    fs::create_directories(root_ / "assets");
    // The root must be set before the manager loads the table through Resources.
    platform::Resources::SetRoot(root_ / "assets");
    WriteTable(Table("Morning"));
    // The engine's world owns the component; host_ only borrows it and is valid while engine_
    // lives.
    host_ = &engine_.world().CreateObject("host").AddComponent<Host>();
  }
  void TearDown() override { fs::remove_all(root_); }

  void WriteTable(const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // anything loads it.
    std::ofstream(root_ / "assets" / "dataNotification.csv") << text;
    // Without this a second start could get the table text cached by the first.
    platform::Resources::ClearCache();
  }
  fs::path StateFile() const { return root_ / "data" / "notifications.json"; }

  // One application start: a fresh service on the same file, the manager, a few frames.
  std::vector<platform::ScheduledNotification> Start(
      SysClock::time_point now, platform::PermissionStatus permission = platform::PermissionStatus::Allowed) {
    // The clock returns the same instant however many frames run.
    platform::DesktopNotifications service(StateFile(), [now] { return now; });
    // Set before the manager exists, so it meets the chosen answer from the beginning.
    if (service.permissionSetting() != permission) service.SetPermissionSetting(permission);
    // Declared after service, so it is destroyed first and its pointer to the service never
    // dangles.
    NotificationMgr mgr(nullptr, host_, &service);
    // Gives work that is spread over frames time to finish before the list is read.
    for (int i = 0; i < 3; ++i) engine_.Step(1.0 / 60);
    return service.ScheduledNotifications();
  }

  platform::Engine engine_;
  Host* host_ = nullptr;
  fs::path root_;
};

TEST(NotificationFireTime, OnlyTheHourDecidesBetweenTodayAndTomorrow) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    SysClock::time_point now;
    int hour, minute;
    SysClock::time_point expected;
  };
  // At 09:00 hour 8 has passed, so 08:30 moves to tomorrow. At 09:40 a row for 09:10 stays today
  // although it is past, because minutes are not compared. The last two cases carry the day into a
  // new month and a new year.
  const std::vector<Case> cases = {
      {At(2026, 3, 10, 9, 0), 8, 30, At(2026, 3, 11, 8, 30)}, {At(2026, 3, 10, 9, 0), 19, 0, At(2026, 3, 10, 19, 0)},
      {At(2026, 3, 10, 9, 0), 9, 10, At(2026, 3, 10, 9, 10)}, {At(2026, 3, 10, 9, 40), 9, 10, At(2026, 3, 10, 9, 10)},
      {At(2026, 3, 31, 23, 59), 5, 0, At(2026, 4, 1, 5, 0)},  {At(2026, 12, 31, 12, 0), 0, 0, At(2027, 1, 1, 0, 0)},
  };
  for (const auto& c : cases) {
    ContentNotification row;
    row.timeHours = c.hour;
    row.timeMinutes = c.minute;
    EXPECT_EQ(NotificationMgr::FireTime(c.now, row), c.expected) << c.hour << ":" << c.minute;
  }
}

TEST_F(NotificationMgrTest, FirstStartSchedulesEveryRowOnItsChannel) {
  const auto list = Start(At(2026, 3, 10, 9, 0));
  ASSERT_EQ(list.size(), 3u);
  // In order of id: 08:30 falls on the next day, the other two on the same day.
  const SysClock::time_point expected[] = {At(2026, 3, 11, 8, 30), At(2026, 3, 10, 19, 0), At(2026, 3, 10, 9, 10)};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(list[i].status, platform::NotificationStatus::Scheduled);
    EXPECT_EQ(list[i].channel, "daily");
    EXPECT_EQ(list[i].notification.fireTime, expected[i]) << i;
    // The table's intervalTime of 24 is counted in hours.
    EXPECT_EQ(list[i].notification.repeatInterval, std::chrono::hours(24));
  }
  EXPECT_EQ(list[0].notification.title, "Morning");
  EXPECT_EQ(list[0].notification.text, "Wake the crew");
  EXPECT_EQ(list[0].notification.smallIcon, "icon_small");
  EXPECT_EQ(list[0].notification.largeIcon, "icon_large");
  EXPECT_EQ(list[1].notification.smallIcon, "") << "an empty icon leaves the service's default";

  // A second service on the same file shows that the channel was saved to disk and not only held
  // in memory.
  platform::DesktopNotifications reread(StateFile());
  const auto channel = reread.GetChannel("daily");
  ASSERT_TRUE(channel.has_value());
  EXPECT_EQ(channel->name, "Daily");
  EXPECT_EQ(channel->description, "Daily reminders");
  // The table gives only the channel's id, name and description; the importance and the flags
  // below do not come from it.
  EXPECT_EQ(channel->importance, platform::NotificationImportance::Default);
  EXPECT_TRUE(channel->canBypassDnd);
  EXPECT_TRUE(channel->canShowBadge);
  EXPECT_FALSE(channel->enableLights);
  EXPECT_TRUE(channel->enableVibration);
  EXPECT_EQ(channel->lockScreenVisibility, platform::LockScreenVisibility::Public);
}

TEST_F(NotificationMgrTest, SecondStartUpdatesByIdAndSchedulesTheFiredOneAfresh) {
  // Only the state file it leaves behind matters here, so the list is ignored.
  Start(At(2026, 3, 10, 9, 0));
  WriteTable(Table("Good morning"));
  // 09:10 fired by 09:40; a fired desktop notification counts as dismissed at the next start
  // (as a phone's shade would have it), so the start schedules it anew instead of cancelling it.
  const auto list = Start(At(2026, 3, 10, 9, 40));
  // Still three entries: a row whose id is already known replaces its entry instead of adding
  // another.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].notification.title, "Good morning");
  EXPECT_EQ(list[0].notification.fireTime, At(2026, 3, 11, 8, 30));
  EXPECT_EQ(list[0].status, platform::NotificationStatus::Scheduled);
  EXPECT_EQ(list[1].id, 2);
  EXPECT_EQ(list[1].notification.fireTime, At(2026, 3, 10, 19, 0));
  EXPECT_EQ(list[1].status, platform::NotificationStatus::Scheduled);
  EXPECT_EQ(list[2].id, 3);
  // Hour 9 equals the clock's hour, so the fire time is 09:10 today, thirty minutes ago, and the
  // new entry counts as delivered at once.
  EXPECT_EQ(list[2].status, platform::NotificationStatus::Delivered) << "09:10 today is already past";

  // A third start does the same, without duplicates.
  const auto third = Start(At(2026, 3, 10, 9, 50));
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[2].id, 3);
  EXPECT_EQ(third[2].status, platform::NotificationStatus::Delivered);
}

TEST_F(NotificationMgrTest, NothingIsScheduledWithoutPermission) {
  // The rounds share one state file, so each later round starts from the refusal saved by the one
  // before.
  for (auto answer : {platform::PermissionStatus::Denied, platform::PermissionStatus::DeniedDontAskAgain,
                      platform::PermissionStatus::NotificationsBlockedForApp}) {
    EXPECT_TRUE(Start(At(2026, 3, 10, 9, 0), answer).empty()) << static_cast<int>(answer);
  }
}

TEST_F(NotificationMgrTest, ABrokenTableIsAClearError) {
  struct Case {
    std::string table;
    std::string message;
  };
  // An empty file and a table without the first reminder give the same message. The repeated
  // NotiDaily2 has a new id, 9, so it is the type that must be unique.
  const std::vector<Case> cases = {
      {"", "no row of type NotiDaily1"},
      {std::string(kHeader) + "NotiDaily2,daily,2,D,D,T,,C,true,19,0,0,24,,\n", "no row of type NotiDaily1"},
      {Table("A") + "NotiDaily2,daily,9,D,D,T,,C,true,19,0,0,24,,\n", "NotiDaily2 appears twice"},
  };
  platform::DesktopNotifications service(StateFile());
  for (const auto& c : cases) {
    WriteTable(c.table);
    try {
      // The table is checked in the constructor, so no frame is needed to get the error.
      NotificationMgr mgr(nullptr, host_, &service);
      ADD_FAILURE() << "accepted: " << c.table;
    } catch (const platform::LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(NotificationMgrTest, ADamagedStateFileIsSetAsideAndTheScheduleRebuilt) {
  // SetUp does not create the data folder, and the stream below would not create it either.
  fs::create_directories(StateFile().parent_path());
  std::ofstream(StateFile()) << "{ not json";
  std::vector<std::string> errors;
  // Quiet mode, set in SetUp, does not keep lines from the listener.
  platform::Log::SetListener([&](bool isError, std::string_view line) {
    if (isError) errors.emplace_back(line);
  });
  const auto list = Start(At(2026, 3, 10, 9, 0));
  // The listener holds a reference to errors, so it is removed before that vector goes out of
  // scope.
  platform::Log::SetListener(nullptr);
  EXPECT_EQ(list.size(), 3u);
  // The damage is reported once, and the start still schedules all three rows.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("damaged"), std::string::npos);
  int asides = 0;
  // The folder also holds the rebuilt state file, so the damaged copy is recognised by its name.
  for (const auto& entry : fs::directory_iterator(StateFile().parent_path()))
    asides += entry.path().filename().string().find(".damaged-") != std::string::npos;
  EXPECT_EQ(asides, 1);
}

}  // namespace
