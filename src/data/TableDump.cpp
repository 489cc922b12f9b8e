/*
 * Reads table files by path and turns their records into lines of JSON, or into one error message
 * per file. ReadTable does the work: it reads the text, deserialises it, runs an optional check
 * over the records and formats them. Failures travel as TableFailure up to Attempt, which stores
 * the message in the result, so one bad table does not stop the others. CheckTables adds the rules
 * between rows and between tables; DumpTableFile applies none of them.
 */
#include "data/TableDump.h"

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "data/CSVSerializer.h"
#include "data/ContentNotification.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "platform/resources.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A table that could not be used: the message is the whole error line.
struct TableFailure {
  std::string message;
};

// Tables are read whole; the asset loader's cap holds here too.
constexpr uintmax_t kMaxTableBytes = 16u << 20;

/// The table's text. With `folder`, a file whose real path leaves that folder (a symbolic
/// link) is refused: a checked folder is the asset root.
std::string ReadFile(const fs::path& file, const fs::path* folder = nullptr) {
  // The error_code overloads report through ec instead of throwing
  // std::filesystem::filesystem_error, which Attempt does not catch.
  std::error_code ec;
  if (!fs::exists(file, ec)) throw TableFailure{file.string() + ": missing table (no such file)"};
  if (!fs::is_regular_file(file, ec)) throw TableFailure{file.string() + ": not a regular file"};
  if (folder)
    if (std::string outside = platform::Resources::Outside(file, *folder); !outside.empty()) throw TableFailure{outside};
  // The limit is inclusive: 16777216 bytes pass, one more is refused.
  if (const auto size = fs::file_size(file, ec); !ec && size > kMaxTableBytes)
    throw TableFailure{file.string() + ": " + std::to_string(size) + " bytes, more than the 16 MiB a table may have"};
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) throw TableFailure{file.string() + ": cannot be opened"};
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail bit on text, not the bad bit on in, so it yields an empty string
  // and is left to the parser.
  if (in.bad()) throw TableFailure{file.string() + ": cannot be read"};
  return text.str();
}

Json ToJson(const CsvValue& v) {
  switch (v.type) {
    case CsvValue::Type::String:
      return v.text;
    case CsvValue::Type::Integer:
      return v.integer;
    case CsvValue::Type::Number:
      return v.number;
    case CsvValue::Type::Bool:
      return v.flag;
    case CsvValue::Type::Enum:
      // An enum value that carries no name text is written as its number, so it stays visible in
      // the output.
      return v.text.empty() ? Json(v.integer) : Json(v.text);
    case CsvValue::Type::Array: {
      Json items = Json::array();
      for (const auto& item : v.items) items.push_back(ToJson(item));
      return items;
    }
    case CsvValue::Type::None:
      break;
  }
  return nullptr;
}

template <CsvRecord T>
std::string RecordLine(const T& record) {
  Json object = Json::object();
  for (const auto& field : T::CsvFields()) {
    const CsvValue value = field.get(record);
    // A field of type None is left out of the object rather than written as null; inside an array
    // such an item does become null.
    if (value.type != CsvValue::Type::None) object[std::string(field.name)] = ToJson(value);
  }
  // Indent -1 keeps the record on one line; the replace handler puts U+FFFD in place of invalid
  // UTF-8, where the default handler would throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// Refuses what the game's loaders refuse after a successful read.
template <class T>
using RecordCheck = std::function<void(const std::vector<T>&, const std::string& table)>;

template <CsvRecord T>
std::vector<std::string> ReadTable(const fs::path& file, const RecordCheck<T>& check = {}, const fs::path* folder = nullptr) {
  const std::string text = ReadFile(file, folder);
  std::vector<T> records;
  try {
    records = CSVSerializer::Deserialize<T>(text, file.string());
    // The check runs inside the try so that its CsvError becomes a TableFailure just like a parse
    // error.
    if (check) check(records, file.string());
  } catch (const CsvError& e) {
    throw TableFailure{e.what()};
  }
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const auto& record : records) lines.push_back(RecordLine(record));
  return lines;
}

template <class T, class Key>
void RequireUnique(const std::vector<T>& records, const std::string& table, const char* field, Key T::*key,
                   const std::function<std::string(const T&)>& describe) {
  std::map<Key, size_t> seen;
  for (size_t i = 0; i < records.size(); ++i) {
    // emplace leaves an existing entry alone, so it->second is the row of first use: equal keys in
    // records 1 and 3 report row 3 and name row 1.
    const auto [it, added] = seen.emplace(records[i].*key, i + 1);
    if (!added)
      throw CsvError(CsvWhere().Table(table).Row(static_cast<int>(i + 1)).Field(field),
                     describe(records[i]) + " is already at row " + std::to_string(it->second));
  }
}

template <class E>
std::string MemberText(E value) {
  if (auto name = EnumName(value)) return std::string(*name);
  return std::to_string(static_cast<int32_t>(value));
}

TableDump Attempt(const std::filesystem::path& file, const std::function<std::vector<std::string>()>& read) {
  TableDump out;
  out.file = file.string();
  try {
    out.lines = read();
  } catch (const TableFailure& failure) {
    // The throw skipped the assignment, so lines stays empty; exceptions of other types pass
    // through to the caller.
    out.error = failure.message;
  }
  return out;
}

}  // namespace

TableDump DumpTableFile(std::string_view type, const std::filesystem::path& file) {
  return Attempt(file, [&]() -> std::vector<std::string> {
    if (type == "DataBeat") return ReadTable<DataBeat>(file);
    if (type == "DataMode") return ReadTable<DataMode>(file);
    if (type == "ContentNotification") return ReadTable<ContentNotification>(file);
    throw TableFailure{"unknown table type '" + std::string(type) + "' (DataBeat, DataMode or ContentNotification)"};
  });
}

std::vector<TableDump> CheckTables(const std::filesystem::path& dir) {
  // The mode table is read first so that a beat of a mode without a loop period is caught.
  std::set<ModePlay> modesWithPeriod;
  const TableDump modes = Attempt(dir / "dataMode.csv", [&] {
    return ReadTable<DataMode>(dir / "dataMode.csv", [&](const std::vector<DataMode>& rows, const std::string& table) {
      RequireUnique<DataMode, ModePlay>(rows, table, "mode", &DataMode::mode,
                                        [](const DataMode& m) { return "mode " + MemberText(m.mode); });
      // Reached once the modes have proved unique. Attempt calls its lambda at once, so the set is
      // filled before the beat table is opened.
      for (const auto& m : rows) modesWithPeriod.insert(m.mode);
    }, &dir);
  });
  TableDump beats = Attempt(dir / "dataBeats.csv", [&] {
    return ReadTable<DataBeat>(dir / "dataBeats.csv", [&](const std::vector<DataBeat>& rows, const std::string& table) {
      RequireUnique<DataBeat, std::string>(rows, table, "id", &DataBeat::id,
                                           [](const DataBeat& b) { return "beat id '" + b.id + "'"; });
      // When the mode table failed, the set may be empty, and a beat would be blamed for an error
      // that lies in the other file.
      if (!modes.ok()) return;
      for (size_t i = 0; i < rows.size(); ++i)
        if (!modesWithPeriod.count(rows[i].modeType))
          throw CsvError(CsvWhere().Table(table).Row(static_cast<int>(i + 1)).Field("modeType"),
                         MemberText(rows[i].modeType) + " has no row in dataMode.csv");
    }, &dir);
  });
  TableDump notifications = Attempt(dir / "dataNotification.csv", [&] {
    return ReadTable<ContentNotification>(
        dir / "dataNotification.csv", [](const std::vector<ContentNotification>& rows, const std::string& table) {
          RequireUnique<ContentNotification, NotificationType>(
              rows, table, "type", &ContentNotification::type,
              [](const ContentNotification& n) { return "type " + MemberText(n.type); });
          // One NotiDaily1 row is enough, at any position; an empty table falls through to the
          // error, which names no row because none is at fault.
          for (const auto& n : rows)
            if (n.type == NotificationType::NotiDaily1) return;
          throw CsvError(CsvWhere().Table(table), "no NotiDaily1 row; the notification scheduler requires one");
        }, &dir);
  });
  // The caller gets beats, modes, notifications, although the modes were read first.
  return {std::move(beats), modes, std::move(notifications)};
}
