// The typed preference store over a temporary key-value store.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "data/DateTime.h"
#include "data/PrefsMgr.h"
#include "data_test_util.h"
#include "platform/prefs_store.h"

namespace {

using namespace VantorFramework;

// Runs PrefsMgr against a real key-value store in a temporary folder, then checks key formatting
// and the DateTime text it stores. PrefsMgr is static and reaches the store through the
// process-wide default, so the fixture installs one before each test; the tests write through one
// side and read through the other. Calling Open again uses the same path and so stands for a
// restart. The hooks and the default store outlive a test unless TearDown clears them.
class PrefsMgrTest : public testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override {
    // The hooks capture locals of a test by reference, so one left set would point at dead
    // variables in the next test.
    PrefsMgr::onSoundChanged = nullptr;
    PrefsMgr::onMusicChanged = nullptr;
    // Runs before the member dir is destroyed, so the store is let go while its folder still
    // exists.
    platform::PrefsStore::SetDefault(nullptr);
  }
  void Open() { platform::PrefsStore::SetDefault(std::make_unique<platform::PrefsStore>(dir.path() / "prefs.sqlite")); }
  platform::PrefsStore& store() { return platform::PrefsStore::Default(); }

  data_test::TempDir dir;
};

TEST_F(PrefsMgrTest, FreshInstallationReadsEveryDefault) {
  EXPECT_TRUE(PrefsMgr::IsSoundOn());
  EXPECT_TRUE(PrefsMgr::IsMusicOn());
  EXPECT_TRUE(PrefsMgr::IsVibrateOn());
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstEnterGameplay));
  EXPECT_EQ(PrefsMgr::GetValue<int>(CurrencyType::Gold), 0);
  EXPECT_EQ(PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh), DateTime::MinValue());
  EXPECT_FALSE(store().HasKey("Sound"));  // reading never writes
}

TEST_F(PrefsMgrTest, SwitchesStoreOneOrZeroAndTellTheirHook) {
  std::optional<bool> heardSound, heardMusic;
  PrefsMgr::onSoundChanged = [&](bool on) { heardSound = on; };
  PrefsMgr::onMusicChanged = [&](bool on) { heardMusic = on; };

  PrefsMgr::IsSoundOn(false);
  // The fallback 7 is neither 0 nor 1, so a missing entry cannot pass for a stored switch.
  EXPECT_EQ(store().GetInt("Sound", 7), 0);
  EXPECT_FALSE(PrefsMgr::IsSoundOn());
  EXPECT_EQ(heardSound, false);
  EXPECT_FALSE(heardMusic.has_value());

  // Off, then on: the hook and the store must both end with the last call.
  PrefsMgr::IsMusicOn(false);
  PrefsMgr::IsMusicOn(true);
  EXPECT_EQ(store().GetInt("Music", 7), 1);
  EXPECT_EQ(heardMusic, true);

  PrefsMgr::onSoundChanged = nullptr;
  PrefsMgr::IsSoundOn(true);  // with no hook, storing is all
  PrefsMgr::IsVibrateOn(false);
  EXPECT_EQ(store().GetInt("Sound", 7), 1);
  EXPECT_EQ(store().GetInt("Vibrate", 7), 0);

  // Drops the open store first, so the values read next come from the file.
  platform::PrefsStore::SetDefault(nullptr);  // values survive a restart
  Open();
  EXPECT_TRUE(PrefsMgr::IsSoundOn());
  EXPECT_TRUE(PrefsMgr::IsMusicOn());
  EXPECT_FALSE(PrefsMgr::IsVibrateOn());
}

TEST_F(PrefsMgrTest, OnlyTheStoredIntegerOneReadsTrue) {
  const struct {
    int stored;
    bool read;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  // 2 and -1 read false, so the switch compares with 1 and does not test for non-zero.
  for (const auto& c : cases) {
    store().SetInt("Music", c.stored);
    EXPECT_EQ(PrefsMgr::IsMusicOn(), c.read) << "stored " << c.stored;
  }
}

TEST_F(PrefsMgrTest, AddValueAddsToTheDefaultThenToTheStoredValue) {
  // Nothing is stored yet, so the default 0 is the base: 0 + 5 = 5, then 5 + 5 = 10.
  PrefsMgr::AddValue(CurrencyType::Gold, 5);
  EXPECT_EQ(store().GetInt("gold", -1), 5);
  PrefsMgr::AddValue(CurrencyType::Gold, 5);
  EXPECT_EQ(PrefsMgr::GetValue<int>(CurrencyType::Gold), 10);
  // 10 plus the largest int would overflow; the sum stops at the largest int.
  PrefsMgr::AddValue(CurrencyType::Gold, std::numeric_limits<int>::max());
  EXPECT_EQ(PrefsMgr::GetValue<int>(CurrencyType::Gold), std::numeric_limits<int>::max());
  PrefsMgr::AddValue(PrefKeyDeclare::DailyRefresh, DateTime{2030, 1, 1, 0, 0, 0});  // not a number: nothing
  EXPECT_FALSE(store().HasKey("DailyRefresh"));
}

TEST_F(PrefsMgrTest, DateAndTimeRoundTripsAsLocalText) {
  const DateTime leapEve{2024, 2, 29, 23, 59, 58};
  PrefsMgr::SetValue(PrefKeyDeclare::DailyRefresh, leapEve);
  EXPECT_EQ(store().GetString("DailyRefresh", ""), "2024-02-29 23:59:58");
  EXPECT_EQ(PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh), leapEve);

  // The text holds whole seconds, so equality needs Now to carry no fraction of a second.
  const DateTime now = DateTime::Now();
  PrefsMgr::SetValue(PrefKeyDeclare::DailyRefresh, now);
  EXPECT_EQ(PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh), now);
}

TEST_F(PrefsMgrTest, StoredTextThatIsNoDateIsAnErrorForTheCaller) {
  // 2023 has no 29 February, and the T separator is refused. Empty text throws too, whereas a
  // missing entry gives the default.
  for (const char* text : {"yesterday", "2023-02-29 10:00:00", "2024-01-01T10:00:00", ""}) {
    store().SetString("DailyRefresh", text);
    EXPECT_THROW(PrefsMgr::GetValue<DateTime>(PrefKeyDeclare::DailyRefresh), std::runtime_error) << text;
  }
}

TEST_F(PrefsMgrTest, KeysOfDifferentEnumerationsAreDifferentEntries) {
  // CurrencyType::Gold and PrefKeyDeclare::FirstPlay share the number 0.
  PrefsMgr::SetValue(CurrencyType::Gold, 3);
  // Were the two keys one entry, this would read Gold's 3, which is not 1 and so false.
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_EQ(PrefConfig::KeyPrefs().at(PrefKeyDeclare::FirstPlay).key, "FirstPlay");
  EXPECT_EQ(PrefConfig::KeyPrefs().at(CurrencyType::Gold).key, "gold");
}

TEST_F(PrefsMgrTest, UnknownKeyAndWrongTypeAreErrors) {
  EXPECT_THROW(PrefsMgr::GetValue<int>(static_cast<PrefKeyDeclare>(42)), std::out_of_range);
  // Sound is stored as an integer, yet reading it as int throws: the type declared for the key
  // decides, not the stored form.
  EXPECT_THROW(PrefsMgr::GetValue<int>(PrefKeyDeclare::Sound), std::logic_error);
}

TEST(PrefsKeyFormat, ReplacesPlaceholdersAndDoubledBraces) {
  const struct {
    const char* format;
    std::vector<std::string> paras;
    const char* expected;  // nullptr: an error
  } cases[] = {
      {"Sound", {}, "Sound"},
      {"Sound", {"extra"}, "Sound"},
      {"level_{0}", {"3"}, "level_3"},
      {"{1}-{0}", {"a", "b"}, "b-a"},
      {"{{0}}", {}, "{0}"},
      {"{0}", {}, nullptr},
      {"a}b", {}, nullptr},
      {"{x}", {"1"}, nullptr},
      {"{0", {"1"}, nullptr},
  };
  // A surplus parameter is ignored, but a placeholder without one, a lone brace or a non-numeric
  // index throws.
  for (const auto& c : cases) {
    if (c.expected) {
      EXPECT_EQ(PrefsMgr::FormatKey(c.format, c.paras), c.expected) << c.format;
    } else {
      EXPECT_THROW(PrefsMgr::FormatKey(c.format, c.paras), std::invalid_argument) << c.format;
    }
  }
}

TEST(DateTimeText, ParsesOnlyWhatItWritesAndOrdersChronologically) {
  EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
  EXPECT_EQ(DateTime::Parse("0001-01-01 00:00:00"), DateTime::MinValue());
  // Each text breaks one rule: month 13, 31 April, hour 24, year 0, a one-digit month, a trailing
  // character.
  for (const char* bad : {"2024-13-01 00:00:00", "2024-04-31 00:00:00", "2024-01-01 24:00:00", "0000-01-01 00:00:00",
                          "2024-1-01 00:00:00", "2024-01-01 00:00:00Z"})
    EXPECT_FALSE(DateTime::Parse(bad).has_value()) << bad;
  // The earlier date has the larger month, day and time, so the comparison must start with the
  // year.
  EXPECT_LT((DateTime{2023, 12, 31, 23, 59, 59}), (DateTime{2024, 1, 1, 0, 0, 0}));
  EXPECT_EQ((DateTime{2023, 12, 31, 8, 30, 0}.AddDays(1)), (DateTime{2024, 1, 1, 8, 30, 0}));
  EXPECT_EQ((DateTime{2024, 3, 1, 0, 0, 0}.AddDays(-1)), (DateTime{2024, 2, 29, 0, 0, 0}));
}

}  // namespace
