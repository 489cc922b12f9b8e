// The tables as JSON lines, as `loopcrew tables read` and `tables check` print them.
#include <gtest/gtest.h>

#include "data/TableDump.h"
#include "data_test_util.h"

namespace {

// Checks how one CSV table becomes JSON lines or a single error, and how CheckTables does this for
// the three tables of a folder, in the order beats, modes, notifications. A result carries its
// lines and its error, and the tests ask ok() before trusting the lines. Exact output is compared
// on fixture tables, while broken input is written to temporary folders. CheckTables also applies
// rules within and between tables, such as unique ids and a loop period for each mode in use. The
// last test searches the printed text of the real assets, so it depends on the exact JSON
// spelling.
TEST(TableDump, PrintsFieldsInDeclarationOrderWithoutTemplateReferences) {
  const auto dump = DumpTableFile("DataBeat", data_test::Fixture("data_catalogue/dataBeats.csv"));
  ASSERT_TRUE(dump.ok()) << dump.error;
  // ASSERT ends the test here, before the indexing below could run past the end.
  ASSERT_EQ(dump.lines.size(), 5u);
  EXPECT_EQ(dump.lines[0],
            R"({"id":"beat_a","prefabPath":"Beats/GuyA","iconOnPath":"Icons/a","timeDelayPlay":0.25,)"
            R"("isLockByAds":true,"modeType":"Mode2"})");
  // The comma in iconOnPath is part of the value, so the reader must not split the cell there.
  EXPECT_EQ(dump.lines[2],
            R"({"id":"beat_c","prefabPath":"Beats/Missing","iconOnPath":"Sheets/beats,icon_c","timeDelayPlay":1.5,)"
            R"("isLockByAds":true,"modeType":"Mode2"})");
  EXPECT_EQ(dump.lines[3],
            R"({"id":"beat_d","prefabPath":"Beats/GuyA","iconOnPath":"Icons/d","timeDelayPlay":0.0,)"
            R"("isLockByAds":false,"modeType":"Mode1"})");
}

TEST(TableDump, NotificationRowsKeepTheirTexts) {
  const auto dump = DumpTableFile("ContentNotification", data_test::Fixture("data_catalogue/dataNotification.csv"));
  ASSERT_TRUE(dump.ok()) << dump.error;
  ASSERT_EQ(dump.lines.size(), 1u);
  // In a raw literal \n is two characters, the JSON escape for a line break inside the text. The
  // whole number 24 prints as 24.0 in a decimal field.
  EXPECT_EQ(dump.lines[0],
            R"({"type":"NotiDaily1","idChannel":"daily","id":101,"chanelName":"Daily",)"
            R"("chanelDescription":"Daily reminders, once a day","title":"Time to jam!","subtitle":"",)"
            R"("content":"Your crew is waiting.\nCome back!","isRepeat":true,"timeHours":19,"timeMinutes":30,)"
            R"("timeSeconds":0,"intervalTime":24.0,"smallIcon":"","largeIcon":"icon_large"})");
}

TEST(TableDump, FloatsPrintAsTheirShortestText) {
  data_test::TempDir dir;
  // 0.1 has no exact binary form; a float widened to double would print as 0.10000000149011612.
  const auto file = dir.Write("modes.csv", "mode,timeLoop\nMode4,0.1\n");
  const auto dump = DumpTableFile("DataMode", file);
  ASSERT_TRUE(dump.ok()) << dump.error;
  EXPECT_EQ(dump.lines, (std::vector<std::string>{R"({"mode":"Mode4","timeLoop":0.1})"}));
}

TEST(TableDump, ReaderErrorGivesOneLineAndNoRecords) {
  data_test::TempDir dir;
  const auto file = dir.Write("modes.csv", "mode,timeLoop\nMode1,2\nMode2,2,5\nMode3,fast\n");
  const auto dump = DumpTableFile("DataMode", file);
  EXPECT_TRUE(dump.lines.empty());
  EXPECT_EQ(dump.error, file.string() + ": row 3 (line 4), column 2 'timeLoop': 'fast' is not a decimal number");
}

TEST(TableDump, MissingFileAndUnknownTypeAreErrors) {
  data_test::TempDir dir;
  EXPECT_NE(DumpTableFile("DataMode", dir.path() / "none.csv").error.find("missing table"), std::string::npos);
  // The file exists, so the error can only come from the type name.
  const auto file = dir.Write("t.csv", "id\nx\n");
  EXPECT_NE(DumpTableFile("DataThing", file).error.find("unknown table type 'DataThing'"), std::string::npos);
}

TEST(TableCheck, ReadsTheThreeShippedTablesInOrder) {
  const auto dumps = CheckTables(data_test::Fixture("data_catalogue"));
  ASSERT_EQ(dumps.size(), 3u);
  for (const auto& d : dumps) EXPECT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(dumps[0].lines.size(), 5u);
  // The contents prove the order: beats first, then these two modes, then the single notification.
  EXPECT_EQ(dumps[1].lines, (std::vector<std::string>{R"({"mode":"Mode1","timeLoop":2.0})",
                                                      R"({"mode":"Mode2","timeLoop":1.5})"}));
  EXPECT_EQ(dumps[2].lines.size(), 1u);
}

// `tables check` reads an asset root: a link out of it is refused as ".." is; one that stays
// inside reads. `tables read` follows a link the user names, as asked.
TEST(TableCheck, ALinkLeadingOutOfTheFolderIsRefused) {
  data_test::TempDir outside, root;
  const auto catalogue = data_test::Fixture("data_catalogue");
  // The link's target is a valid table, so the refusal must come from where it lies, not from what
  // it holds.
  const auto modes = outside.Write("modes.csv", "mode,timeLoop\nMode1,2.0\nMode2,1.5\n");
  std::filesystem::copy_file(catalogue / "dataBeats.csv", root.path() / "dataBeats.csv");
  std::filesystem::copy_file(catalogue / "dataNotification.csv", root.path() / "shared.csv");
  std::filesystem::create_symlink(modes, root.path() / "dataMode.csv");
  // A relative target is resolved from the link's own folder, so this link stays inside root.
  std::filesystem::create_symlink("shared.csv", root.path() / "dataNotification.csv");
  const auto dumps = CheckTables(root.path());
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_FALSE(dumps[1].ok());
  EXPECT_NE(dumps[1].error.find("dataMode.csv leads outside"), std::string::npos) << dumps[1].error;
  EXPECT_NE(dumps[1].error.find("refused"), std::string::npos) << dumps[1].error;
  EXPECT_TRUE(dumps[2].ok()) << dumps[2].error;
  // The same link that CheckTables refused reads here, because the caller named the path.
  EXPECT_TRUE(DumpTableFile("DataMode", root.path() / "dataMode.csv").ok());
}

// One broken folder: a null text leaves that file unwritten, and expected is a part of the
// message, not all of it.
struct CheckCase {
  const char* name;
  const char* beats;
  const char* modes;
  const char* notifications;
  int failedTable;  // index in the check's order: beats, modes, notifications
  const char* expected;
};

class TableCheckErrorTest : public testing::TestWithParam<CheckCase> {};

TEST_P(TableCheckErrorTest, NamesTheTableAndWhatIsWrong) {
  data_test::TempDir dir;
  const auto& c = GetParam();
  if (c.beats) dir.Write("dataBeats.csv", c.beats);
  if (c.modes) dir.Write("dataMode.csv", c.modes);
  if (c.notifications) dir.Write("dataNotification.csv", c.notifications);
  const auto dumps = CheckTables(dir.path());
  ASSERT_EQ(dumps.size(), 3u);
  // One bad table must not hide the others: all three results are present, and the two not at
  // fault still read.
  for (int i = 0; i < 3; ++i) {
    if (i == c.failedTable) {
      EXPECT_TRUE(dumps[i].lines.empty());
      EXPECT_NE(dumps[i].error.find(c.expected), std::string::npos) << dumps[i].error;
    } else {
      EXPECT_TRUE(dumps[i].ok()) << dumps[i].error;
    }
  }
}

// The smallest set that passes: beat b1 uses Mode1, Mode1 has a period, and a NotiDaily1 row
// exists. Each case below replaces or drops one table. Columns left out of the header are
// accepted.
const char* kBeats = "id,modeType\nb1,Mode1\n";
const char* kModes = "mode,timeLoop\nMode1,2\n";
const char* kNotes = "type,content\nNotiDaily1,hello\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, TableCheckErrorTest,
    testing::Values(CheckCase{"MissingTable", kBeats, kModes, nullptr, 2, "dataNotification.csv: missing table"},
                    CheckCase{"DuplicateBeat", "id\nb1\nb1\n", kModes, kNotes, 0,
                              "row 2, field 'id': beat id 'b1' is already at row 1"},
                    CheckCase{"BeatOfModeWithoutPeriod", "id,modeType\nb1,Mode1\nb2,Mode4\n", kModes, kNotes, 0,
                              "row 2, field 'modeType': Mode4 has no row in dataMode.csv"},
                    CheckCase{"DuplicateMode", kBeats, "mode,timeLoop\nMode1,2\nMode1,3\n", kNotes, 1,
                              "row 2, field 'mode': mode Mode1 is already at row 1"},
                    CheckCase{"NoFirstReminder", kBeats, kModes, "type\nNotiDaily2\n", 2, "no NotiDaily1 row"},
                    CheckCase{"BadEnum", kBeats, kModes, "type\nDaily1\n", 2,
                              "row 1 (line 2), column 1 'type': 'Daily1' is not a member name"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The game offers five modes; each needs a loop period and at least one beat.
TEST(TableCheck, ShippedTablesReadAndCoverEveryMode) {
  const auto dumps = CheckTables(LC_ASSET_ROOT);
  ASSERT_EQ(dumps.size(), 3u);
  // A failed table has no lines, so going on would blame the modes for a reading error.
  for (const auto& d : dumps) ASSERT_TRUE(d.ok()) << d.error;
  for (const char* mode : {"Mode1", "Mode2", "Mode3", "Mode4", "Mode5"}) {
    // The closing quote is part of the tag, so Mode1 would not match a longer name such as Mode10.
    const std::string tag = std::string("\"modeType\":\"") + mode + "\"";
    int beats = 0;
    for (const auto& line : dumps[0].lines) beats += line.find(tag) != std::string::npos;
    EXPECT_GT(beats, 0) << mode << " has no beat";
    int periods = 0;
    // Position 1 is right after the opening brace, so this counts rows whose first field is this
    // mode; each comparison adds 0 or 1.
    for (const auto& line : dumps[1].lines) periods += line.find(std::string("\"mode\":\"") + mode + "\"") == 1;
    EXPECT_EQ(periods, 1) << mode << " needs one loop period";
  }
}

}  // namespace
