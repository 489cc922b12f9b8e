// loopcrew: the game window by default, or a sub-command (play, tables, notifications).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "app/commands.h"
#include "app/session.h"
#include "platform/engine/files/asset_root.h"
#include "platform/resources.h"

// Parses the command line, then runs one command and returns its exit status. Options are bound to
// variables first, parsing fills them, and the second try block picks the command from the
// sub-command that was given. The window and the headless run share one SessionOptions, so both
// read the same fields. Exceptions from a command become a message on standard error and a status,
// with asset failures kept apart from other faults.
int main(int argc, char** argv) {
  CLI::App cli{"LoopCrew: drag beat characters onto the stage and play them in time"};
  // Zero is allowed because a call without a sub-command opens the window. This and the
  // fallthrough setting below must come before add_subcommand, since a sub-command inherits them
  // from its parent when it is created.
  cli.require_subcommand(0, 1);
  // --data-dir and --assets may also follow the sub-command (loopcrew play --data-dir DIR).
  cli.fallthrough();

  loopcrew_app::SessionOptions options;
  cli.add_option("--data-dir", options.dataDir, "Folder of the player's data (settings, logs)");
  cli.add_option("--assets", options.assetRoot, "Asset folder (default: $LOOPCREW_ASSETS, the build's checkout, the installed one)");

  // The window plays a script too (demos, end-to-end tests), in real time.
  cli.add_option("--script", options.script, "Window: play this session script in real time, from the home screen");
  cli.add_option("--voice-log", options.voiceLog, "Window: write one JSON line per voice command performed");
  cli.add_option("--seconds", options.seconds, "Window, with --script: seconds to run on after the last action");
  auto* play = cli.add_subcommand("play", "Run a session headless: stepped clock, offline audio, no window");
  // Bound to the same field as the window's --script. An option after play is matched against
  // play's own list first and only then falls through to the parent.
  play->add_option("--script", options.script, "Session script (one action a line)");
  play->add_option("--record", options.record, "Write the mixed audio to this WAV file");
  play->add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file");
  play->add_option("--frame-times", options.frameTimes, "fps:N or jitter:MIN-MAX[,stall:MS/EVERY][,seed:N]");
  play->add_option("--voice-log", options.voiceLog, "Write one JSON line per voice command performed");
  play->add_option("--seconds", options.seconds, "Wall-clock seconds to run on after the last action (or in all, without a script)");

  auto* tables = cli.add_subcommand("tables", "Read authored tables with the game's own reader");
  tables->require_subcommand(1);
  std::string tableType, tableFile, tableDir;
  auto* tablesRead = tables->add_subcommand("read", "Print each record of one table as a JSON line");
  tablesRead->add_option("--type", tableType, "DataBeat, DataMode or ContentNotification")->required();
  tablesRead->add_option("file", tableFile, "CSV file")->required();
  auto* tablesCheck = tables->add_subcommand("check", "Read every shipped table in a folder");
  tablesCheck->add_option("dir", tableDir, "Folder holding the tables (default: the asset folder)");

  auto* notifications = cli.add_subcommand("notifications", "The daily reminder notifications");
  notifications->require_subcommand(1);
  auto* notificationsSchedule =
      notifications->add_subcommand("schedule", "Schedule the daily reminders and print each one");

  try {
    // CLI11 also throws for --help, so the handler prints the text and ends the program before any
    // command starts.
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version are successes; every other parse error is a usage error.
    return cli.exit(e) == 0 ? loopcrew_app::kExitOk : loopcrew_app::kExitUsage;
  }

  try {
    // Testing the innermost sub-commands is enough, because tables and notifications each require
    // one.
    if (*tablesRead) return loopcrew_app::TablesRead(tableType, tableFile);
    if (*tablesCheck)
      return loopcrew_app::TablesCheck(
          tableDir.empty() ? platform::FindAssetRoot(platform::ProcessAssetRootInputs(options.assetRoot)).path.string() : tableDir);
    if (*notificationsSchedule) return loopcrew_app::NotificationsSchedule(options.dataDir, options.assetRoot);
    if (*play) return loopcrew_app::RunHeadless(options);
    return loopcrew_app::RunWindow(options);
  } catch (const platform::AssetRootError& e) {
    std::fprintf(stderr, "loopcrew: %s\n", e.what());
    return loopcrew_app::kExitAsset;
  } catch (const platform::LoadError& e) {
    std::fprintf(stderr, "loopcrew: an asset could not be read: %s\n", e.what());
    return loopcrew_app::kExitAsset;
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one stays last; placed earlier, it could take
    // asset failures and turn status 4 into 1.
    std::fprintf(stderr, "loopcrew: %s\n", e.what());
    return loopcrew_app::kExitInternal;
  }
}
