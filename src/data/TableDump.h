#pragma once
// The authored tables as JSON lines, for `loopcrew tables read` and `loopcrew tables check`.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// One table file read with the game's reader: one JSON object per record (fields in
/// declaration order, enumerations by member name, template references left out), or the one
/// error line that names the file, row, column and reason.
struct TableDump {
  std::string file;
  std::vector<std::string> lines;
  std::string error;
  bool ok() const { return error.empty(); }
};

/// The record types a table can be read as.
inline constexpr std::string_view kTableTypes[] = {"DataBeat", "DataMode", "ContentNotification"};

/// Reads `file` as records of `type` (one of kTableTypes; any other is an error).
TableDump DumpTableFile(std::string_view type, const std::filesystem::path& file);

/// Reads every shipped table in `dir`: "dataBeats.csv" (DataBeat), "dataMode.csv" (DataMode)
/// and "dataNotification.csv" (ContentNotification), in that order. Beyond the reader's own
/// errors it refuses what the game's loaders refuse: a missing table, a repeated beat id, mode
/// or notification type, a beat whose mode has no loop period, and no NotiDaily1 row.
std::vector<TableDump> CheckTables(const std::filesystem::path& dir);
