#pragma once
// Running the game: in a window (SDL) or headless with a stepped clock.
#include <functional>
#include <string>

namespace loopcrew_app {

struct SessionOptions {
  std::string dataDir;     ///< empty: the player's data folder (headless: a fresh temporary one)
  std::string assetRoot;   ///< empty: the built-in asset root
  std::string script;
  std::string record;
  std::string screenshot;
  std::string frameTimes = "fps:60";
  std::string voiceLog;
  double seconds = 2.0;
  /// Headless: called after every frame (the soak checks its invariants here).
  std::function<void()> onFrame;
};

/// Sets the asset root, the data folder and the component types (headless: a fresh data
/// folder unless one is given).
void Prepare(const SessionOptions& options, bool headless);
/// Ends a session before its Engine goes: empties the scene (the game's managers let go of
/// their banners and tasks), then ends the service stand-ins, whose worker threads post to the
/// main thread and hold scene objects, and the settings store. Safe to call more than once.
void EndSession();
/// The game in a window; with no display it says so in one line and returns kExitNoDisplay.
int RunWindow(const SessionOptions& options);
/// A headless session driven by a script and a frame-time profile.
int RunHeadless(const SessionOptions& options);
/// How many character slots the stage layout ("Scenes/Home") holds, read from the asset root.
int StageSlotCount();

}  // namespace loopcrew_app
