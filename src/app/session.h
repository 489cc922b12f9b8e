#pragma once
// Running the game: in a window (SDL) or headless with a stepped clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

struct ScriptAction;

/// A session script played against either backend's clock, the same way: actions at their
/// times as fingers on the screen, an unlock holding the rest until its video has ended.
class ScriptRun {
 public:
  ScriptRun(std::vector<ScriptAction> actions, double secondsAfter);
  ~ScriptRun();
  /// False once the last action and the seconds after it are done.
  bool Running(double wall) const;
  /// Before a frame that starts at `wall`: the actions due, the pointer events due.
  void BeforeFrame(double wall);
  /// A frame of `dt` shortened so the session ends on its time.
  double Limit(double wall, double dt) const;
  /// After a frame, at `wall`: follows an unlock's video.
  void AfterFrame(double wall);
  /// Actions that found nothing to press.
  int missed() const;
  size_t actionCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Throws ScriptError unless `seconds` (--seconds) is from 0 to kLongestSession.
void CheckSecondsAfter(double seconds);
/// Reads and checks a script against the catalogue and the stage (empty file name: none).
/// Throws ScriptError naming the line.
std::vector<ScriptAction> ReadScript(const std::string& file);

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
