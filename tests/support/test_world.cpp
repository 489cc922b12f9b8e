/*
 * Feeds the platform log into a mutex-guarded list that tests query, and drives frames on the
 * engine. Capture sets up quiet logging, the listener, headless mode and the asset root before the
 * engine member is built, and removes the listener once the engine is gone. Queries take the
 * listener's lock and return copies or a count, so results stay valid while other threads keep
 * logging.
 */
#include "test_world.h"

#include "platform/app.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace lc_test {

TestWorld::Capture::Capture(TestWorld& tw) {
  platform::Log::SetQuiet(true);
  platform::Log::SetListener([&tw](bool isError, std::string_view line) {
    std::lock_guard lock(tw.mutex_);
    tw.lines_.push_back({isError, std::string(line)});
  });
  platform::Application::SetHeadless(true);
  platform::Resources::SetRoot(LC_ASSET_ROOT);
}

TestWorld::Capture::~Capture() {
  // The listener holds a reference to the TestWorld, whose lines_ and mutex_ are destroyed right
  // after this.
  platform::Log::SetListener(nullptr);
  platform::Log::SetQuiet(false);
}

void TestWorld::Step(double dt, int frames) {
  for (int i = 0; i < frames; ++i) engine_.Step(dt);
}

void TestWorld::Run(double seconds, double dt) { engine_.Run(seconds, dt); }

platform::GameObject& TestWorld::Create(std::string name, platform::Transform* parent) {
  return world().CreateObject(std::move(name), parent);
}

std::vector<TestWorld::LogLine> TestWorld::LogLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> TestWorld::Errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.isError) out.push_back(l.text);
  return out;
}

int TestWorld::CountLines(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace lc_test
