// The table grammar, header mapping, conversions and the key/value form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/CSVSerializer.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "data_test_util.h"

namespace {

using Rows = CSVSerializer::Rows;

// Cells are plain text at this stage, and rows may differ in length because the parser does not
// pad them.
struct ParseCase {
  const char* name;
  std::string text;
  Rows rows;
};

class ParseCSVTest : public testing::TestWithParam<ParseCase> {};

// A separator ends the cell before it, and an empty cell after the last one is dropped: "a,b,"
// gives two cells, "c,," gives c and one empty cell, and a lone "," gives a single empty cell.
TEST_P(ParseCSVTest, SplitsRowsAndCells) {
  EXPECT_EQ(CSVSerializer::ParseCSV(GetParam().text, ','), GetParam().rows);
}

// Inside quotes, separators and line breaks are text, a doubled or backslashed quote gives one
// quote, and a backslash followed by n gives a line break; other backslashes stay as written. The
// separator after a closing quote is consumed with it, so text that follows the quote directly
// starts a new cell: "ab"cd gives ab and cd. An unclosed quote takes the rest of the text as its
// cell, or gives no cell if nothing follows. Blank lines make no row.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseCSVTest,
    testing::Values(
        ParseCase{"LineEndsAndBlankLines", "h1,h2\nc,d\r\n\n\ne,f", {{"h1", "h2"}, {"c", "d"}, {"e", "f"}}},
        ParseCase{"QuotedSpecials",
                  "\"x,y\",\"two\nlines\",\"say \"\"hi\"\"\",\"back\\\"slash\"",
                  {{"x,y", "two\nlines", "say \"hi\"", "back\"slash"}}},
        ParseCase{"BackslashNOnlyInsideQuotes", "\"a\\nb\",c\\nd", {{"a\nb", "c\\nd"}}},
        ParseCase{"OtherBackslashesKept", "\"a\\tb\\\\x\"", {{"a\\tb\\\\x"}}},
        ParseCase{"BackslashQuoteDoesNotClose", "\"a\\\",b", {{"a\",b"}}},
        ParseCase{"TrailingCommaDropsLastEmptyCell", "a,b,\nc,,\n,", {{"a", "b"}, {"c", ""}, {""}}},
        ParseCase{"TextAfterClosingQuoteStartsCell", "\"ab\"cd,e", {{"ab", "cd", "e"}}},
        ParseCase{"TextBeforeQuoteStays", "x\"a,b\"", {{"xa,b"}}},
        ParseCase{"QuoteThenSeparatorConsumedOnce", "\"a\",b\n\"c\",", {{"a", "b"}, {"c"}}},
        ParseCase{"EmptyQuotedCell", "\"\",\"\"", {{"", ""}}},
        ParseCase{"UnterminatedQuoteKeepsText", "a,\"open\nstill", {{"a", "open\nstill"}}},
        ParseCase{"UnterminatedEmptyQuoteGivesNothing", "a\n\"", {{"a"}}},
        ParseCase{"NoTrimming", " a , b ", {{" a ", " b "}}},
        ParseCase{"LoneCarriageReturnEndsRow", "a\rb", {{"a"}, {"b"}}},
        ParseCase{"EmptyText", "", {}},
        ParseCase{"OnlyLineBreaks", "\r\n\n\r", {}},
        ParseCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFid,x\n1,2", {{"id", "x"}, {"1", "2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCSV, UsesTheGivenSeparator) {
  // With ';' as separator the comma is ordinary text. No separator follows the closing quote of
  // "e", so the next cell starts right there and keeps its comma.
  EXPECT_EQ(CSVSerializer::ParseCSV("a;\"b;c\";d\n\"e\",f", ';'), (Rows{{"a", "b;c", "d"}, {"e", ",f"}}));
}

TEST(ParseCSV, RecordsTheLineOnWhichEachRowStarts) {
  const auto parsed = CSVSerializer::Parse("h\n\n\"x\ny\",1\r\nz\n", ',');
  EXPECT_EQ(parsed.rows, (Rows{{"h"}, {"x\ny", "1"}, {"z"}}));
  EXPECT_EQ(parsed.lines, (std::vector<int>{1, 3, 5}));
}

// A record with every kind the conversions know.
struct AllKinds {
  std::string s;
  int32_t i = 0;
  int64_t l = 0;
  int16_t h = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  ModePlay m = ModePlay::Mode1;
  std::vector<int32_t> ai;
  std::vector<std::string> as;
  platform::PrefabPtr p;

  // A function-local static, so the table is built on first use and shared by later calls. It ties
  // each header name to a member, and a member left out of it could not be filled by name.
  static const CsvFieldTable<AllKinds>& CsvFields() {
    static const CsvFieldTable<AllKinds> fields{
        CsvMember("s", &AllKinds::s),   CsvMember("i", &AllKinds::i),   CsvMember("l", &AllKinds::l),
        CsvMember("h", &AllKinds::h),   CsvMember("f", &AllKinds::f),   CsvMember("d", &AllKinds::d),
        CsvMember("b", &AllKinds::b),   CsvMember("m", &AllKinds::m),   CsvMember("ai", &AllKinds::ai),
        CsvMember("as", &AllKinds::as), CsvMember("p", &AllKinds::p),
    };
    return fields;
  }
};

// Turns a value into text so that one expected string can cover every kind. Strings get quotes,
// which makes an empty one visible, and numbers use 17 significant digits, enough to tell any two
// different doubles apart.
std::string Show(const CsvValue& v) {
  switch (v.type) {
    case CsvValue::Type::String: return "'" + v.text + "'";
    case CsvValue::Type::Integer: return std::to_string(v.integer);
    case CsvValue::Type::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", v.number);
      return buf;
    }
    case CsvValue::Type::Bool: return v.flag ? "true" : "false";
    case CsvValue::Type::Enum: return v.text;
    case CsvValue::Type::Array: {
      std::string out = "[";
      // Before the first item the text is just the bracket, so a length above 1 means a separating
      // space is due.
      for (const auto& item : v.items) out += (out.size() > 1 ? " " : "") + Show(item);
      return out + "]";
    }
    case CsvValue::Type::None: break;
  }
  return "none";
}

// Throws on an unknown name. SetValueTest calls it outside its EXPECT_THROW, so a misspelt field
// in the table cannot pass for an expected refusal.
const CsvField<AllKinds>& FieldNamed(std::string_view name) {
  for (const auto& f : AllKinds::CsvFields())
    if (f.name == name) return f;
  throw std::logic_error("no field " + std::string(name));
}

struct ConvertCase {
  const char* field;
  std::string text;
  std::string expected;  // Show() of the stored value, or "error"
};

class SetValueTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(SetValueTest, ConvertsOrRefuses) {
  const auto& c = GetParam();
  const auto& field = FieldNamed(c.field);
  // A new record for each case, so the value read back can come only from this SetValue or from a
  // default.
  AllKinds record;
  if (c.expected == "error") {
    EXPECT_THROW(CSVSerializer::SetValue(record, field, c.text), CsvError) << c.field << " <- '" << c.text << "'";
  } else {
    CSVSerializer::SetValue(record, field, c.text);
    // The value is read through the same field entry that stored it. For f, the text 0.1 must come
    // back as 0.10000000000000001, the double nearest to 0.1, and not as the widened float
    // 0.10000000149011612.
    EXPECT_EQ(Show(field.get(record)), c.expected) << c.field << " <- '" << c.text << "'";
  }
}

// Outer spaces are dropped for numbers, flags and mode names but kept for strings. An i takes
// whole numbers only, so "2.0" is refused, while l and h also take fractions and round halves to
// even: 2.5 gives 2 and 3.5 gives 4. An f accepts commas between digits; 1e39 is too large and
// refused, but 1e-50 quietly becomes 0. Modes go by exact name or by number, counting from 0. An
// empty item is an error in a list of integers and an empty string in a list of strings.
INSTANTIATE_TEST_SUITE_P(
    Conversions, SetValueTest,
    testing::Values(ConvertCase{"s", " keep  spaces ", "' keep  spaces '"},  //
                    ConvertCase{"i", "42", "42"}, ConvertCase{"i", " -7 ", "-7"}, ConvertCase{"i", "+5", "5"},
                    ConvertCase{"i", "-2147483648", "-2147483648"}, ConvertCase{"i", "2.0", "error"},
                    ConvertCase{"i", "2147483648", "error"}, ConvertCase{"i", "1e3", "error"},
                    ConvertCase{"i", "12a", "error"}, ConvertCase{"i", "+-1", "error"},
                    ConvertCase{"i", "1,000", "error"},  //
                    ConvertCase{"f", " 1.5 ", "1.5"}, ConvertCase{"f", "1,000.25", "1000.25"},
                    ConvertCase{"f", "-2.5e2", "-250"}, ConvertCase{"f", ".5", "0.5"}, ConvertCase{"f", "5.", "5"},
                    ConvertCase{"f", "0.1", "0.10000000000000001"}, ConvertCase{"f", "1e39", "error"},
                    ConvertCase{"f", "1e-50", "0"}, ConvertCase{"f", "abc", "error"},
                    ConvertCase{"f", "1.2.3", "error"}, ConvertCase{"f", "nan", "error"},
                    ConvertCase{"f", ",5", "error"}, ConvertCase{"f", "1e", "error"},  //
                    ConvertCase{"d", "1e39", "9.9999999999999994e+38"}, ConvertCase{"f", "1e-40", "9.9999999999999993e-41"}, ConvertCase{"d", "x", "error"},
                    ConvertCase{"l", "9223372036854775807", "9223372036854775807"}, ConvertCase{"l", "2.5", "2"},
                    ConvertCase{"l", "3.5", "4"}, ConvertCase{"l", "-2.5", "-2"}, ConvertCase{"l", "1.0e19", "error"},
                    ConvertCase{"l", "9223372036854775808", "error"},  //
                    ConvertCase{"h", "32767", "32767"}, ConvertCase{"h", "32768", "error"},
                    ConvertCase{"h", "1.5", "2"}, ConvertCase{"h", "40000.0", "error"},  //
                    ConvertCase{"b", "TRUE", "true"}, ConvertCase{"b", " false ", "false"},
                    ConvertCase{"b", "1", "error"}, ConvertCase{"b", "yes", "error"},  //
                    ConvertCase{"m", "Mode1", "Mode1"}, ConvertCase{"m", "0", "Mode1"},
                    ConvertCase{"m", " Mode3 ", "Mode3"}, ConvertCase{"m", "4", "Mode5"},
                    // A number naming no member (5 past Mode5) is refused rather than stored:
                    // it would select a mode that has no loop time, beats or stage.
                    ConvertCase{"m", "5", "error"},  //
                    ConvertCase{"m", "mode1", "error"},
                    ConvertCase{"m", "Mode1x", "error"},  //
                    ConvertCase{"ai", "1,2,3", "[1 2 3]"}, ConvertCase{"ai", "7", "[7]"},
                    ConvertCase{"ai", "1,,2", "error"}, ConvertCase{"as", "a,,b", "['a' '' 'b']"},
                    ConvertCase{"as", ",", "['' '']"},  //
                    ConvertCase{"p", "Some/Prefab", "error"}));

TEST(SetValue, EmptyTextStoresNothing) {
  AllKinds record;
  record.i = 9;
  record.s = "kept";
  // An empty cell means "no value", so the member keeps what it had. This holds for strings too,
  // so a table cannot blank out a default, and for p, which refuses other text.
  for (const char* name : {"i", "s", "m", "p", "b"}) CSVSerializer::SetValue(record, FieldNamed(name), "");
  EXPECT_EQ(record.i, 9);
  EXPECT_EQ(record.s, "kept");
}

TEST(Deserialize, ReadsRecordsInRowOrderWithDefaultsForMissingCells) {
  // The first row has two cells more than the header, and they are ignored. The second has only an
  // id, so its other members keep their defaults.
  const auto beats = CSVSerializer::Deserialize<DataBeat>(
      "id,prefabPath,isLockByAds,modeType\nb1,P/one,true,Mode2,extra,cells\nb2\n", "beats");
  ASSERT_EQ(beats.size(), 2u);
  EXPECT_EQ(beats[0].id, "b1");
  EXPECT_EQ(beats[0].prefabPath, "P/one");
  EXPECT_TRUE(beats[0].isLockByAds);
  EXPECT_EQ(beats[0].modeType, ModePlay::Mode2);
  EXPECT_EQ(beats[1].id, "b2");
  EXPECT_EQ(beats[1].prefabPath, "");
  EXPECT_FALSE(beats[1].isLockByAds);
  EXPECT_EQ(beats[1].modeType, ModePlay::Mode1);
}

TEST(Deserialize, HeaderRowAloneGivesNoRecords) {
  // The header counts as a row, so this is a valid empty table and not the "no rows" error.
  EXPECT_TRUE(CSVSerializer::Deserialize<DataMode>("mode,timeLoop\n").empty());
}

TEST(Deserialize, TextWithoutRowsIsAnError) {
  // Blank lines make no rows, so a text of nothing but line breaks is refused just like an empty
  // one.
  for (const char* text : {"", "\n\r\n"}) {
    try {
      CSVSerializer::Deserialize<DataMode>(text, "dataMode");
      // Records the failure without leaving the test, so the other text is still tried.
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const CsvError& e) {
      EXPECT_EQ(e.where().table, "dataMode");
      EXPECT_NE(std::string(e.what()).find("no rows"), std::string::npos) << e.what();
    }
  }
}

TEST(Deserialize, HeaderFoldingFillsOnlyLowerCaseFieldNames) {
  // "I_D" folds to "id"; "PrefabPath" folds to "prefabpath", which names no field.
  const auto beats =
      CSVSerializer::Deserialize<DataBeat>("I_D,PrefabPath,iconOnPath\nx,wrong,icon\n");
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].id, "x");
  EXPECT_EQ(beats[0].prefabPath, "");
  // Filled despite its capitals: a header that equals the field name exactly does not depend on
  // folding.
  EXPECT_EQ(beats[0].iconOnPath, "icon");
}

TEST(Deserialize, LeftmostColumnWinsTheFoldedName) {
  // Neither header is written exactly as the field name, so both claim it only through folding,
  // and the first claim stands. An exact "id" in second place would instead end the read as a
  // duplicate, as the first case of DuplicateHeaderTest shows.
  const auto beats = CSVSerializer::Deserialize<DataBeat>("ID,Id\nleft,right\n");
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].id, "left");
}

struct HeaderErrorCase {
  const char* header;
  // Counted from 1, and names the later of the two colliding headers.
  int column;
};

class DuplicateHeaderTest : public testing::TestWithParam<HeaderErrorCase> {};

TEST_P(DuplicateHeaderTest, EndsTheRead) {
  try {
    CSVSerializer::Deserialize<DataBeat>(std::string(GetParam().header) + "\na,b,c\n", "beats");
    FAIL() << "no error for header " << GetParam().header;
  } catch (const CsvError& e) {
    // The header is row 0, so data rows are numbered from 1.
    EXPECT_EQ(e.where().row, 0);
    EXPECT_EQ(e.where().line, 1);
    EXPECT_EQ(e.where().column, GetParam().column);
    EXPECT_NE(std::string(e.what()).find("duplicate header"), std::string::npos) << e.what();
  }
}

// "Id" already holds the name id through folding, so the exact "id" in column 2 collides with it.
// Empty headers count as names as well: in "a,,,b" columns 2 and 3 are both empty, and the error
// falls on 3.
INSTANTIATE_TEST_SUITE_P(Headers, DuplicateHeaderTest,
                         testing::Values(HeaderErrorCase{"Id,id", 2}, HeaderErrorCase{"id,x,id", 3},
                                         HeaderErrorCase{"a,,,b", 3}));

TEST(Deserialize, ConversionErrorNamesTableRowLineAndColumn) {
  try {
    CSVSerializer::Deserialize<DataBeat>("id,timeDelayPlay\nok,1\n\nbad,2.x\n", "dataBeats");
    FAIL() << "no error";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.where().table, "dataBeats");
    EXPECT_EQ(e.where().row, 2);
    EXPECT_EQ(e.where().line, 4);
    EXPECT_EQ(e.where().column, 2);
    EXPECT_EQ(e.where().field, "timeDelayPlay");
    EXPECT_STREQ(e.what(), "dataBeats: row 2 (line 4), column 2 'timeDelayPlay': '2.x' is not a decimal number");
  }
}

TEST(Deserialize, TemplateReferenceCellEndsTheRead) {
  // The column may exist as long as its cells are empty. A template cannot be read from cell text,
  // which is why the path has a column of its own, prefabPath.
  EXPECT_NO_THROW(CSVSerializer::Deserialize<DataBeat>("id,guyPrefab\nx,\n"));
  try {
    CSVSerializer::Deserialize<DataBeat>("id,guyPrefab\nx,Guys/One\n", "dataBeats");
    FAIL() << "no error";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.where().field, "guyPrefab");
    EXPECT_EQ(e.where().column, 2);
  }
}

TEST(Deserialize, FromRowsHasNoLineNumbers) {
  try {
    // Ready-made rows carry no text positions, so the line is reported as 0 and the message leaves
    // out its "(line n)" part.
    CSVSerializer::Deserialize<DataMode>(Rows{{"mode"}, {"Mode9"}}, "modes");
    FAIL() << "no error";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.where().row, 1);
    EXPECT_EQ(e.where().line, 0);
    // Checks only how the message begins; whatever follows the reason is left open.
    EXPECT_EQ(std::string(e.what()).rfind("modes: row 1, column 1 'mode': 'Mode9' is not a member name", 0), 0u)
        << e.what();
  }
}

TEST(DeserializeIdValue, FillsFieldsByKeyAndLogsMissingOnes) {
  data_test::LogCapture log;
  // Each row fills one field, with the key in column 0 and the value in column 1. Spaces after a
  // key are dropped, a row with an empty key is skipped, and a key that names no field passes
  // without a word. A field for which no key turns up keeps its default and is logged.
  const auto mode = CSVSerializer::DeserializeIdValue<DataMode>("key,value\nmode  ,Mode3\n,ignored\nother,1\n", 0, 1);
  EXPECT_EQ(mode.mode, ModePlay::Mode3);
  EXPECT_EQ(mode.timeLoop, 0.f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Miss timeLoop"}));
}

TEST(DeserializeIdValue, HasNoFolding) {
  data_test::LogCapture log;
  // "Mode" fills nothing here and the field is logged as missing, whereas the same word as a
  // column header would have been folded to match.
  const auto mode = CSVSerializer::DeserializeIdValue<DataMode>("k,v\nMode,Mode2\ntimeLoop,2.5\n", 0, 1);
  EXPECT_EQ(mode.mode, ModePlay::Mode1);
  EXPECT_EQ(mode.timeLoop, 2.5f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Miss mode"}));
}

TEST(DeserializeIdValue, MissingValueCellKeepsTheDefault) {
  data_test::LogCapture log;
  // The value column is 2, and the mode row ends at column 1, so the default stays. Its key was
  // present, though, so nothing is logged. For timeLoop the x in column 1 is passed over and the 3
  // is taken.
  const auto mode = CSVSerializer::DeserializeIdValue<DataMode>("k,v,w\nmode,Mode2\ntimeLoop,x,3\n", 0, 2);
  EXPECT_EQ(mode.mode, ModePlay::Mode1);
  EXPECT_EQ(mode.timeLoop, 3.f);
  EXPECT_TRUE(log.lines.empty());
}

struct IdValueErrorCase {
  const char* name;
  std::string text;
  // Counted with the header as row 0, so the third text line is row 2.
  int row;
  const char* reason;
};

class IdValueErrorTest : public testing::TestWithParam<IdValueErrorCase> {};

TEST_P(IdValueErrorTest, EndsTheRead) {
  data_test::LogCapture log;
  try {
    // Key and value sit in columns 1 and 2, behind a numbering column, so these cases also show
    // that the column indexes count from 0.
    CSVSerializer::DeserializeIdValue<DataMode>(GetParam().text, 1, 2, "settings");
    FAIL() << "no error";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.where().row, GetParam().row) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
}

// The key "mode " loses its trailing space before duplicates are looked for, so it collides with
// "mode". The row "lonely" has a single cell and so nothing in key column 1, which is an error,
// unlike a key cell that exists but is empty. A bad value is reported with the same reason as in a
// normal table.
INSTANTIATE_TEST_SUITE_P(KeyValue, IdValueErrorTest,
                         testing::Values(IdValueErrorCase{"DuplicateKey", "#,k,v\n1,mode,Mode1\n2,mode ,Mode2\n", 2,
                                                          "duplicate key"},
                                         IdValueErrorCase{"RowWithoutKeyCell", "#,k,v\n1,mode,Mode1\nlonely\n", 2,
                                                          "no key cell"},
                                         IdValueErrorCase{"BadValue", "#,k,v\n1,mode,Mode1\n2,timeLoop,fast\n", 2,
                                                          "'fast' is not a decimal number"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
