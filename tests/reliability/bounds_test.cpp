// Outside input and long runs stay bounded: what a reader takes in, what a session holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/screenshot.h"
#include "support/test_world.h"

namespace {

TEST(LongRun, AScriptedPointerLetsGoOfTheEventsItInjected) {
  lc_test::TestWorld tw;
  platform::headless::PointerScript pointers;
  size_t most = 0;
  for (int tap = 0; tap < 20000; ++tap) {
    const double at = tap * 0.1;
    pointers.Press(at, {10, 10});
    pointers.Release(at + 0.05, {10, 10});
    pointers.Pump(at);
    most = std::max(most, pointers.held());
  }
  pointers.Pump(1e9);
  EXPECT_TRUE(pointers.done());
  EXPECT_LE(most, 4u);
  EXPECT_EQ(pointers.held(), 0u);
}

}  // namespace
