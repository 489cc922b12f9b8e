#pragma once
// The desktop window on SDL2.
//
// Implemented: a portrait, resizable, high-DPI window; the game frame (1080 x 2520 reference
// aspect) scaled to fit with black letterbox bars; the engine's frame drawn through the
// window's SDL renderer (OpenGL or another GPU backend where there is one, SDL's software
// renderer otherwise; SDL_RENDER_DRIVER picks one), drawn and presented only when it changed;
// while things move, vsync where the renderer has it and pacing to the display's refresh
// (60 Hz when unknown), never above the target frame rate; while nothing changes, a sleep
// until the next input event; the mouse as touch 0, real touches as further fingers, Escape and the
// Android back key as the back key; a read-back of the window into a PNG on exit.
#include <chrono>
#include <memory>
#include <string>

union SDL_Event;

namespace platform::sdl {

/// Why no window can open here, in one line (empty when a display is available).
std::string NoDisplayReason();

struct WindowOptions {
  std::string title = "LoopCrew";
  /// Window height in screen points; 0 picks 90% of the display's usable height.
  int height = 0;
  /// When set, the window's own pixels are read back and written here when the loop ends.
  std::string screenshot;
  /// End the loop after this many seconds of wall time (0: run until quit).
  double seconds = 0;
  /// One log line per delivered pointer event (see Input::SetEventLogging).
  bool logPointerEvents = false;
};

class Window;

/// The game's window: the SDL backend pumps its events and presents each frame through it.
class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  /// False with the reason in `error` when no window or renderer could be made.
  bool Open(const WindowOptions& options, std::string& error);
  /// Hands the window's input events to the engine (SDL_QUIT asks the application to quit).
  void Pump();
  /// Shows the engine's frame if it changed, then waits as the pacing rule says (the frame
  /// began at `frameStart`; the engine has something due in `dueSeconds`).
  void PresentAndPace(std::chrono::steady_clock::time_point frameStart, double dueSeconds);
  /// The window's pixels as shown (bars included), as PNG; false with a log line on failure.
  bool WriteScreenshot(const std::string& path);

 private:
  std::unique_ptr<Window> impl_;
};

}  // namespace platform::sdl
