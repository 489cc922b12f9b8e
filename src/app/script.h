#pragma once
// Session scripts and frame-time profiles for headless runs.
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace loopcrew_app {

/// A malformed script or profile; the message names the line (or the profile) and the reason.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ActionKind { Mode, Drop, Tap, Mute, Solo, Remove, Swipe, Restart, Settings, Close, Home, Unlock, Background, Foreground };

/// One line of a session script: at wall-clock `time`, do `kind` with its arguments.
struct ScriptAction {
  double time = 0;
  ActionKind kind = ActionKind::Mode;
  int number = -1;    ///< mode (1-5) or slot index
  std::string beat;   ///< beat id for drop and unlock
  int line = 0;
};

/// The longest wall-clock time a session may run, in seconds: a week. Action times and
/// --seconds past it are refused.
constexpr double kLongestSession = 7 * 24 * 3600;
/// The largest script file read.
constexpr size_t kMaxScriptBytes = 16u << 20;

/// Parses a script; actions come out in file order, which must not go back in time.
std::vector<ScriptAction> ParseScript(std::string_view text, const std::string& name);
/// Reads and parses a script file; a folder, an unreadable file or one larger than
/// kMaxScriptBytes is a ScriptError.
std::vector<ScriptAction> LoadScript(const std::string& file);
const char* ActionName(ActionKind kind);

/// Frame durations: "fps:N", or "jitter:MIN-MAX" in ms with optional ",stall:MS/EVERY" (a frame
/// of MS every EVERY seconds) and ",seed:N".
class FrameProfile {
 public:
  static FrameProfile Parse(std::string_view text);
  /// The next frame's duration in seconds.
  double Next();

 private:
  bool fixed_ = true;
  double fixedDt_ = 1.0 / 60;
  double minMs_ = 0, maxMs_ = 0;
  double stallMs_ = 0, stallEvery_ = 0;
  double clock_ = 0, nextStall_ = 0;
  std::mt19937_64 rng_{1};
};

}  // namespace loopcrew_app
