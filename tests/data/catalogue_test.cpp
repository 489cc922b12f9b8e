// The beat and mode catalogue over fixture tables served from a temporary asset root.
#include <gtest/gtest.h>

#include "core/GeneralVariables.h"
#include "data/GameDataMgr.h"
#include "data_test_util.h"
#include "platform/resources.h"

namespace {

using namespace VantorFramework;

// Points the process-wide asset root at fixture tables and puts it back afterwards. A change of
// root goes through UseRoot, which also empties the cache; without that, a table loaded under the
// old root could be served again.
class CatalogueTest : public testing::Test {
 protected:
  void SetUp() override {
    previousRoot = platform::Resources::Root();
    UseRoot(data_test::Fixture("data_catalogue"));
    // The selected mode is static and outlives a test, so it is reset on both sides of each one.
    GeneralVariables::modeSelected = ModePlay::Mode1;
  }
  void TearDown() override {
    GeneralVariables::modeSelected = ModePlay::Mode1;
    UseRoot(previousRoot);
  }
  static void UseRoot(const std::filesystem::path& root) {
    platform::Resources::SetRoot(root);
    platform::Resources::ClearCache();
  }

  std::filesystem::path previousRoot;
  data_test::LogCapture log;
};

TEST_F(CatalogueTest, ModesListTheirBeatsInTableOrder) {
  // The constructor alone fills the dictionaries from the current asset root, and it does so
  // without a GameMgr.
  GameDataMgr data(nullptr);
  EXPECT_EQ(data.dictModePlayBeats.at(ModePlay::Mode2), (std::vector<std::string>{"beat_a", "beat_c", "beat_e"}));
  EXPECT_EQ(data.dictModePlayBeats.at(ModePlay::Mode1), (std::vector<std::string>{"beat_b", "beat_d"}));
  // Only the modes that own beats have an entry here: two entries, with 3 + 2 = 5 beats between
  // them.
  EXPECT_EQ(data.dictModePlayBeats.size(), 2u);
  EXPECT_EQ(data.dictDataBeat.size(), 5u);
}

TEST_F(CatalogueTest, RecordsCarryTheirCellsAndDefaults) {
  GameDataMgr data(nullptr);
  const DataBeat& c = data.dictDataBeat.at("beat_c");
  EXPECT_EQ(c.iconOnPath, "Sheets/beats,icon_c");
  EXPECT_FLOAT_EQ(c.timeDelayPlay, 1.5f);
  EXPECT_TRUE(c.isLockByAds);
  const DataBeat& d = data.dictDataBeat.at("beat_d");  // empty lock and mode cells
  EXPECT_FALSE(d.isLockByAds);
  // An empty cell leaves the member at its default of Mode1, which is why beat_d also appears in
  // the list for Mode1.
  EXPECT_EQ(d.modeType, ModePlay::Mode1);
  EXPECT_EQ(d.timeDelayPlay, 0.f);
}

TEST_F(CatalogueTest, TemplatesAreLoadedFromPrefabPath) {
  GameDataMgr data(nullptr);
  ASSERT_NE(data.dictDataBeat.at("beat_a").guyPrefab, nullptr);
  EXPECT_EQ(data.dictDataBeat.at("beat_a").guyPrefab->name(), "GuyA");
  // A missing template does not fail the load. A wrong path and an empty one both leave null, so
  // code that uses guyPrefab has to check it.
  EXPECT_EQ(data.dictDataBeat.at("beat_c").guyPrefab, nullptr);  // no template at that path
  EXPECT_EQ(data.dictDataBeat.at("beat_e").guyPrefab, nullptr);  // no path at all
}

TEST_F(CatalogueTest, LoopPeriodFollowsTheSelectedMode) {
  GameDataMgr data(nullptr);
  EXPECT_FLOAT_EQ(data.GetCurrentTimeLoop(), 2.0f);
  // The mode is read at each call, so a change takes effect without reloading the tables.
  GeneralVariables::modeSelected = ModePlay::Mode2;
  EXPECT_FLOAT_EQ(data.GetCurrentTimeLoop(), 1.5f);
  // The fixture has no row for this mode, and asking for its period throws instead of giving a
  // default.
  GeneralVariables::modeSelected = ModePlay::Mode3;
  EXPECT_THROW(data.GetCurrentTimeLoop(), std::out_of_range);
}

struct BrokenCase {
  const char* name;
  const char* beats;
  const char* modes;  // nullptr: no mode table
  // Only has to occur somewhere in the error text, so the rest of the message may vary.
  const char* expected;
};

class BrokenCatalogueTest : public CatalogueTest, public testing::WithParamInterface<BrokenCase> {};

// Loads the good fixture first, then runs Init against a broken root and expects the old five
// beats and two modes to be there still. In DuplicateMode the new beat table is valid, yet the old
// beats stay, so nothing may be stored until both tables have passed.
TEST_P(BrokenCatalogueTest, FailsInitAndKeepsWhatWasLoaded) {
  GameDataMgr data(nullptr);
  data_test::TempDir root;
  root.Write("dataBeats.csv", GetParam().beats);
  if (GetParam().modes) root.Write("dataMode.csv", GetParam().modes);
  UseRoot(root.path());
  try {
    data.Init();
    FAIL() << "no error";
  } catch (const CsvError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
  EXPECT_EQ(data.dictDataBeat.size(), 5u);
  EXPECT_EQ(data.dictDataMode.size(), 2u);
}

// The 0 in DuplicateMode is the number of Mode1, so it collides with the row above: keys are
// compared after conversion, not as text. A mode table that does not exist gives the same error as
// one without rows.
INSTANTIATE_TEST_SUITE_P(
    Tables, BrokenCatalogueTest,
    testing::Values(BrokenCase{"DuplicateBeat", "id,modeType\nx,Mode1\ny,Mode1\nx,Mode2\n", "mode\nMode1\n",
                               "dataBeats: row 3, field 'id': beat id 'x' is already in the table"},
                    BrokenCase{"DuplicateMode", "id\nx\n", "mode,timeLoop\nMode1,1\n0,2\n",
                               "dataMode: row 2, field 'mode': Mode1 is already in the table"},
                    BrokenCase{"MissingModeTable", "id\nx\n", nullptr, "dataMode: the table has no rows"},
                    BrokenCase{"BadCell", "id,isLockByAds\nx,yes\n", "mode\nMode1\n",
                               "dataBeats: row 1 (line 2), column 2 'isLockByAds': 'yes' is not true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
