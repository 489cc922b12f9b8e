#pragma once
// Running the game: in a window (SDL) or headless with a stepped clock.
#include <functional>
#include <string>

namespace platform {
class Engine;
}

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

/// Registers the component types and the game's answer to pause and resume.
void Prepare(bool headless);
/// Declared after a session's Engine, so it runs first on every way out: closes the voice log
/// and the recording, then shuts the engine down while it still exists.
struct SessionEnd {
  platform::Engine& engine;
  ~SessionEnd();
};
/// The game in a window; with no display it says so in one line and returns kExitNoDisplay.
int RunWindow(const SessionOptions& options);
/// A headless session driven by a script and a frame-time profile.
int RunHeadless(const SessionOptions& options);
/// How many character slots the stage layout ("Scenes/Home") holds, read from the asset root.
int StageSlotCount();

}  // namespace loopcrew_app
