// The game window on SDL's offscreen driver: full screen follows the application's flag and F11,
// except the game's request as it starts, which the window itself meets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app.h"
#include "platform/sdl/window.h"
#include "support/test_world.h"

namespace {

bool WindowIsFullScreen() {
  SDL_Window* w = nullptr;
  for (Uint32 id = 1; id < 8 && !w; ++id) w = SDL_GetWindowFromID(id);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void PressF11() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

TEST(GameWindow, FullScreenFollowsTheFlagAndF11TogglesIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  lc_test::TestWorld tw;
  platform::Application::SetFullScreen(false);
  platform::sdl::GameWindow window;
  std::string error;
  ASSERT_TRUE(window.Open({}, error)) << error;
  window.Pump();
  EXPECT_FALSE(WindowIsFullScreen());

  // The game's request as it starts is met by the portrait window, as a phone's screen is.
  platform::Application::SetFullScreen(true);
  window.Pump();
  EXPECT_FALSE(WindowIsFullScreen()) << "the start's request took the desktop's whole screen";

  PressF11();
  window.Pump();
  EXPECT_TRUE(platform::Application::fullScreen());
  EXPECT_TRUE(WindowIsFullScreen()) << "F11 from the window goes full screen";
  PressF11();
  window.Pump();
  EXPECT_FALSE(platform::Application::fullScreen());
  EXPECT_FALSE(WindowIsFullScreen());
  platform::Application::SetFullScreen(true);
  window.Pump();
  EXPECT_TRUE(WindowIsFullScreen()) << "a later request switches the window";
  platform::Application::SetFullScreen(false);
}

}  // namespace
