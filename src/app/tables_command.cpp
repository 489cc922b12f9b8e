// `loopcrew tables read` and `loopcrew tables check`: the authored tables through the game's
// own reader, one JSON line per record on standard output, errors on standard error.
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "data/TableDump.h"
#include "platform/log.h"

namespace loopcrew_app {

namespace {

/// Prints the records of the tables that read and the error lines of those that did not;
/// kExitAsset when any failed.
int Report(const std::vector<TableDump>& dumps) {
  bool failed = false;
  for (const auto& dump : dumps) {
    if (dump.ok()) {
      for (const auto& line : dump.lines) std::cout << line << '\n';
    } else {
      std::cerr << dump.error << '\n';
      failed = true;
    }
  }
  std::cout.flush();
  return failed ? kExitAsset : kExitOk;
}

}  // namespace

int TablesRead(const std::string& type, const std::string& file) {
  bool known = false;
  for (const auto t : kTableTypes) known = known || t == type;
  if (!known) {
    std::cerr << "tables read: unknown --type '" << platform::Log::Excerpt(type) << "' (DataBeat, DataMode or ContentNotification)\n";
    return kExitUsage;
  }
  return Report({DumpTableFile(type, file)});
}

int TablesCheck(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << dir << ": not a folder\n";
    return kExitUsage;
  }
  return Report(CheckTables(dir));
}

}  // namespace loopcrew_app
