// Whole-file helpers and records through XML.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/FileUltil.h"
#include "data/XMLSerializerUltil.h"
#include "platform/files.h"
#include "support/test_dir.h"

using namespace VantorFramework;
namespace fs = std::filesystem;

enum class Mood : int32_t { Calm = 0, Wild = 1 };
// Gives the serializer the names it writes and accepts for Mood, so the XML holds "Wild" rather
// than 1. The specialization must stand ahead of any use that would instantiate the general
// template.
template <>
struct EnumMembers<Mood> {
  static constexpr std::array<EnumMember, 2> members{{{"Calm", 0}, {"Wild", 1}}};
};

struct Loop {
  std::string clip;
  float seconds = 0;
  bool operator==(const Loop&) const = default;
  // Names the record's element and ties each child element to a member. The table is a
  // function-local static, built on the first call and shared afterwards; a member left out of it
  // would not reach the XML.
  static const XmlFieldTable<Loop>& XmlFields() {
    static const XmlFieldTable<Loop> table{"Loop",
                                           {XmlMember("clip", &Loop::clip), XmlMember("seconds", &Loop::seconds)}};
    return table;
  }
};

// Holds a field of each kind the tests send through XML: numbers, text, a flag, an enum, a nested
// record, and lists of plain values and of records. The initializers matter, since a field absent
// from the XML keeps them.
struct Beat {
  int id = 0;
  std::string name;
  float volume = 1;
  double tempo = 0;
  bool locked = false;
  int64_t plays = 0;
  Mood mood = Mood::Calm;
  std::vector<std::string> tags;
  std::vector<int> steps;
  Loop loop;
  std::vector<Loop> layers;
  bool operator==(const Beat&) const = default;
  static const XmlFieldTable<Beat>& XmlFields() {
    static const XmlFieldTable<Beat> table{
        "Beat",
        {XmlMember("id", &Beat::id), XmlMember("name", &Beat::name), XmlMember("volume", &Beat::volume),
         XmlMember("tempo", &Beat::tempo), XmlMember("locked", &Beat::locked), XmlMember("plays", &Beat::plays),
         XmlMember("mood", &Beat::mood), XmlMember("tags", &Beat::tags), XmlMember("steps", &Beat::steps),
         XmlMember("loop", &Beat::loop), XmlMember("layers", &Beat::layers)}};
    return table;
  }
};

namespace {

// The values are picked to be easy to lose. Outer spaces and markup characters need keeping and
// escaping, 0.1f and 1/3 need enough digits to read back bit for bit, 1 << 40 does not fit in 32
// bits, and the empty middle tag must survive as an item of its own.
TEST(XmlSerializer, ARecordRoundTripsExactly) {
  Beat beat;
  beat.id = -7;
  beat.name = "  Kick & <Snare> \"one\"  ";
  beat.volume = 0.1f;
  beat.tempo = 1.0 / 3;
  beat.locked = true;
  beat.plays = 1LL << 40;
  beat.mood = Mood::Wild;
  beat.tags = {"low", "", "punchy"};
  beat.steps = {1, 0, 1};
  beat.loop = {"Sounds/kick", 2.5f};
  beat.layers = {{"a", 1}, {"b", 0.3f}};
  const std::string xml = XMLSerializerUltil::SerializeXML(beat);
  EXPECT_NE(xml.find("<mood>Wild</mood>"), std::string::npos) << xml;
  EXPECT_EQ(XMLSerializerUltil::DeserializeXML<Beat>(xml), beat) << xml;
  EXPECT_EQ(XMLSerializerUltil::DeserializeXML<Beat>("<Beat><id>3</id></Beat>").name, "")
      << "absent fields keep defaults";
}

// A reader turns a raw carriage return into a line feed; each line ending comes back as written.
TEST(XmlSerializer, LineEndingsInTextRoundTripExactly) {
  for (const char* name : {"a\rb", "a\r\nb", "\r", "a\n\rb\r\r"}) {
    Beat beat;
    beat.name = name;
    // The same text goes through as a plain field and as a list item, so both ways of writing text
    // are checked.
    beat.tags = {name};
    const Beat back = XMLSerializerUltil::DeserializeXML<Beat>(XMLSerializerUltil::SerializeXML(beat));
    EXPECT_EQ(back.name, name);
    EXPECT_EQ(back.tags, beat.tags);
  }
}

TEST(XmlSerializer, DamagedOrMismatchingXmlIsAClearError) {
  struct Case {
    std::string xml;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"<Beat><id>3</id>", "malformed XML at line 1"},
      {"<Beat>\n<id>3</i>\n</Beat>", "malformed XML at line 2"},
      {"", "malformed XML"},
      {"<Loop><clip>x</clip></Loop>", "root element is <Loop>, expected <Beat>"},
      {"<Beat><id>three</id></Beat>", "Beat/id: 'three' is not an integer"},
      {"<Beat><id>99999999999</id></Beat>", "Beat/id: '99999999999' is out of range"},
      {"<Beat><mood>Sleepy</mood></Beat>", "Beat/mood: 'Sleepy' is not a member name"},
      {"<Beat><locked>yes</locked></Beat>", "Beat/locked: 'yes' is not true or false"},
      {"<Beat><tempo>fast</tempo></Beat>", "Beat/tempo: 'fast' is not a number"},
      {"<Beat><colour>red</colour></Beat>", "Beat/colour: no field of that name"},
      {"<Beat><id>1</id><id>2</id></Beat>", "Beat/id: appears twice"},
      {"<Beat><layers><item><clip>a</clip></item><loop/></layers></Beat>", "Beat/layers/item[2]: unexpected <loop>"},
      {"<Beat><name><b>x</b></name></Beat>", "Beat/name: expected text, found <b>"},
  };
  for (const auto& c : cases) {
    try {
      XMLSerializerUltil::DeserializeXML<Beat>(c.xml);
      // Reached when nothing was thrown; an exception of another type passes the handler and fails
      // the test as well.
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const XmlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  Beat bad;
  // The length of 5 takes in "bell" and the control character 1. XML 1.0 cannot carry that
  // character even as a reference, so writing has to fail rather than produce text no reader
  // accepts.
  bad.name = std::string("bell\x01", 5);
  EXPECT_THROW(XMLSerializerUltil::SerializeXML(bad), XmlError);
}

class FileUltilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lc_test::FreshTestDir("lc-files");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Joins with the path operator, so an empty argument gives the root folder with a trailing
  // separator, which the bad-path test uses as a path without a file name.
  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
  fs::path root_;
};

TEST_F(FileUltilTest, WriteCreatesMissingFoldersAndReplacesWhole) {
  const auto file = Path("a/b/c/data.bin");
  EXPECT_FALSE(FileUltil::IsFileExists(file));
  // The bytes include 0 and 255, so a write that treated the data as text or stopped at a zero
  // would show.
  FileUltil::WriteFile(file, std::vector<uint8_t>{0, 1, 2, 255}, false);
  EXPECT_TRUE(FileUltil::IsFileExists(file));
  EXPECT_EQ(FileUltil::ReadFileByte(file), (std::vector<uint8_t>{0, 1, 2, 255}));
  // Either value of the flag must leave exactly the new content, with nothing of the earlier bytes
  // left.
  for (bool replace : {true, false}) {
    FileUltil::WriteFile(file, "short", replace);
    EXPECT_EQ(FileUltil::ReadFile(file), "short") << replace;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / "a/b/c")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"data.bin"}) << "no temporary file is left beside it";
}

TEST_F(FileUltilTest, BadPathsAreRefusedWithTheirName) {
  struct Case {
    std::string path;
    std::string message;
  };
  // A bare name is refused even though it could be resolved against the working directory; the
  // check after the loop makes sure nothing was created there.
  const std::vector<Case> cases = {
      {"data.txt", "'data.txt': the path has no folder part"},
      {Path("dir/"), "the path names a folder, not a file"},
  };
  for (const auto& c : cases) {
    try {
      FileUltil::WriteFile(c.path, "x", true);
      ADD_FAILURE() << c.path;
    } catch (const platform::FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(fs::exists("data.txt"));
  EXPECT_THROW(FileUltil::ReadFile(Path("missing.txt")), platform::FileError);
  EXPECT_THROW(FileUltil::ReadFileByte(Path("")), platform::FileError);
  // A folder already holds the target name, so the write cannot put a file in its place and must
  // report that.
  fs::create_directories(root_ / "blocked");
  EXPECT_THROW(FileUltil::WriteFile(Path("blocked"), "x", true), platform::FileError);
}

TEST_F(FileUltilTest, DeletesAreQuietForMissingThings) {
  const auto file = Path("keep/one.txt");
  FileUltil::WriteFile(file, "1", true);
  FileUltil::WriteFile(Path("keep/sub/two.txt"), "2", true);
  FileUltil::DeleteFile(file);
  EXPECT_FALSE(FileUltil::IsFileExists(file));
  EXPECT_NO_THROW(FileUltil::DeleteFile(file));
  // The folder still holds sub/two.txt here, so the delete has to be recursive.
  FileUltil::DeleteFolder(Path("keep"));
  EXPECT_FALSE(fs::exists(root_ / "keep"));
  EXPECT_NO_THROW(FileUltil::DeleteFolder(Path("keep")));
}

}  // namespace
