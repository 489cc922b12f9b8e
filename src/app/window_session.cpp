#include <cstdio>

#include "app/session.h"

namespace loopcrew_app {

int RunWindow(const SessionOptions& options) {
  std::printf("loopcrew: the game window is not built yet; starting the engine headless instead (see `loopcrew play`)\n");
  return RunHeadless(options);
}

}  // namespace loopcrew_app
