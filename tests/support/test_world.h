#pragma once
// TestWorld: a headless engine for one test. It becomes the current Engine and World, serves
// assets from the repository's assets/ folder, captures every log line (and keeps standard
// error quiet), and steps frames with chosen durations.
//
//   lc_test::TestWorld tw;
//   auto& go = tw.Create("Player");
//   go.AddComponent<MyComponent>();
//   tw.Step();              // one frame of 1/60 s
//   tw.Run(2.0);            // two seconds in frames of 1/60 s
//   EXPECT_TRUE(tw.Errors().empty());
//
// When the TestWorld goes, every object is torn down and its OnDeactivate and OnDestroyed run:
// declare what those hooks touch (journals, counters) before the TestWorld.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace lc_test {

class TestWorld {
 public:
  static constexpr double kFrame = 1.0 / 60;

  TestWorld() = default;
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  platform::Engine& engine() { return engine_; }
  platform::World& world() { return engine_.world(); }

  /// Runs `frames` frames of `dt` seconds each.
  void Step(double dt = kFrame, int frames = 1);
  /// Runs `seconds` in frames of `dt` (the last one shortened to add up exactly).
  void Run(double seconds, double dt = kFrame);
  /// A new active object (top level, or a child of `parent`).
  platform::GameObject& Create(std::string name, platform::Transform* parent = nullptr);

  struct LogLine {
    bool isError;
    std::string text;
  };
  /// Every line logged since the world was made, in order.
  std::vector<LogLine> LogLines() const;
  /// The error lines only.
  std::vector<std::string> Errors() const;
  /// Lines (plain or error) containing `text`.
  int CountLines(std::string_view text) const;

 private:
  // Installs the log capture before the engine exists and removes it after the engine's
  // teardown (members are destroyed in reverse order).
  struct Capture {
    explicit Capture(TestWorld& tw);
    ~Capture();
  };
  mutable std::mutex mutex_;  // lines may be logged from other threads
  std::vector<LogLine> lines_;
  Capture capture_{*this};
  platform::Engine engine_;
};

}  // namespace lc_test
