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
#include <string>

namespace platform {
class Engine;
}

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

/// Opens the window and steps the engine once per displayed frame until the application
/// quits or the window closes. Returns the process exit status (2 when no window could open,
/// with the reason on standard error).
int RunWindow(Engine& engine, const WindowOptions& options);

}  // namespace platform::sdl
