// A third backend, written here, is the whole seam: the engine takes its frame durations,
// paths, font, audio output, lifecycle, SDK makers and service time from it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_dir.h"
#include "platform/analytics_sdk.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/service_clock.h"
#include "platform/frame.h"
#include "platform/resources.h"
#include "platform/services/service_worker.h"

namespace {

namespace fs = std::filesystem;
using platform::LifecycleEvent;

// One list shared by the backend and the SDK double, so a test can compare the order of calls
// across both.
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
};

// Journals the calls whose order matters and answers the rest from fixed values or public fields
// that a test can set. It keeps the journal by reference, so the journal must outlive it.
class TestBackend final : public platform::EngineBackend {
 public:
  TestBackend(Journal& j, fs::path data, fs::path assets) : j_(j), data_(std::move(data)), assets_(std::move(assets)) {}
  ~TestBackend() override { j_.Add("backend gone"); }
  const char* name() const override { return "test"; }
  double NextFrameSeconds() override {
    j_.Add("frame");
    // Hands out the queued durations first and then 0.5 s for every later frame, so time advances
    // by known amounts.
    return frames_.empty() ? 0.5 : Take();
  }
  std::chrono::system_clock::time_point CalendarNow() override { return std::chrono::system_clock::time_point(std::chrono::hours(1)); }
  platform::ServiceClock& serviceClock() override { return clock_; }
  // Returns a reference to the field, so a maker that a test installs after the engine is built
  // can still be found.
  const platform::SdkFactory& sdks() override { return sdks_; }
  bool OpenAudio(platform::AudioEngine&) override {
    j_.Add("open audio");
    return true;
  }
  void CloseAudio() override { j_.Add("close audio"); }
  void PumpInput() override { j_.Add("input"); }
  void Present() override { j_.Add("present"); }
  // Keeps the engine's listener so that a test can raise lifecycle events by calling it directly.
  void SetLifecycleListener(std::function<void(LifecycleEvent)> listener) override { lifecycle_ = std::move(listener); }
  fs::path DataDir() override { return data_; }
  fs::path AssetRoot() override { return assets_; }
  fs::path FontPath(bool bold) override { return assets_ / (bold ? "bold.ttf" : "regular.ttf"); }

  std::vector<double> frames_;
  platform::SdkFactory sdks_;
  std::function<void(LifecycleEvent)> lifecycle_;
  platform::SteppedServiceClock clock_;

 private:
  // Needs a non-empty queue; NextFrameSeconds checks that before calling.
  double Take() {
    const double d = frames_.front();
    frames_.erase(frames_.begin());
    return d;
  }
  Journal& j_;
  fs::path data_, assets_;
};

// The journal is declared before the engine because the backend still writes to it while the
// engine is being destroyed.
struct BackendSeam : ::testing::Test {
  fs::path dir = lc_test::FreshTestDir("backend");
  Journal journal;
  // Borrowed from the engine, which owns the backend; the pointer dangles once the engine is
  // reset.
  TestBackend* backend = nullptr;
  std::unique_ptr<platform::Engine> engine;
  // The engine sets these process-wide from its backend; the next test gets them back.
  const fs::path savedRoot = platform::Resources::Root();
  // Member initialisers run before the test body, so both paths are read before Make lets an
  // engine change them.
  const fs::path savedData = platform::Application::persistentDataPath();
  // Called by the tests and not by the constructor, so a test can set up process-wide state before
  // the engine exists.
  void Make() {
    fs::create_directories(dir / "assets");
    auto owned = std::make_unique<TestBackend>(journal, dir / "data", dir / "assets");
    backend = owned.get();
    // Both values are exact in binary, so two frames add up to 0.375 without rounding.
    backend->frames_ = {0.25, 0.125};
    engine = std::make_unique<platform::Engine>(std::move(owned));
  }
  ~BackendSeam() override {
    // The engine goes first, while the journal can still take its last lines. The pause handler is
    // cleared because it may refer to locals of a finished test.
    engine.reset();
    platform::Application::SetPauseHandler(nullptr);
    platform::Resources::SetRoot(savedRoot);
    platform::Application::SetPersistentDataPath(savedData);
  }
};

TEST_F(BackendSeam, AFrameIsTheBackendsInputThenItsDurationThenItsPresent) {
  Make();
  engine->RunFrame();
  engine->RunFrame();
  // The comparison covers everything journalled since construction, so it also shows that audio
  // was not opened on the way.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"input", "frame", "present", "input", "frame", "present"}));
  EXPECT_DOUBLE_EQ(platform::Time::unscaledTimeAsDouble(), 0.375);
  EXPECT_DOUBLE_EQ(platform::Time::timeAsDouble(), 0.375);
}

TEST_F(BackendSeam, PathsFontAndCalendarComeFromTheBackend) {
  Make();
  EXPECT_EQ(platform::Application::persistentDataPath(), dir / "data");
  EXPECT_EQ(platform::Resources::Root(), dir / "assets");
  EXPECT_EQ(platform::CalendarNow(), std::chrono::system_clock::time_point(std::chrono::hours(1)));
}

TEST_F(BackendSeam, TheBackendsLifecycleRaisesTheApplicationsPauseAndResume) {
  std::vector<bool> seen;
  platform::Application::SetPauseHandler([&](bool paused) { seen.push_back(paused); });
  Make();
  // Calling the stored listener only works because the engine registered one; an empty
  // std::function would throw here.
  backend->lifecycle_(LifecycleEvent::Pause);
  backend->lifecycle_(LifecycleEvent::Resume);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

struct CountingAnalytics : platform::analytics::AnalyticsSdk {
  Journal& j;
  explicit CountingAnalytics(Journal& journal) : j(journal) {}
  ~CountingAnalytics() override { j.Add("analytics gone"); }
  void LogEvent(const std::string& name, const std::vector<platform::analytics::Parameter>&) override { j.Add("event " + name); }
};

TEST_F(BackendSeam, TheSdksAreTheBackendsAndEndWithTheEngineBeforeTheBackend) {
  Make();
  // The maker goes in after construction but before the first call to Default, which is when the
  // SDK gets made.
  backend->sdks_.analytics = [this] { return std::make_unique<CountingAnalytics>(journal); };
  platform::analytics::AnalyticsSdk::Default().LogEvent("x", {});
  // Drops the "event x" line so that the next comparison sees only what Shutdown does.
  journal.lines.clear();
  engine->Shutdown();
  // Shutdown empties the slot, so the next engine starts with none of this one's services.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"close audio", "analytics gone"}));
  journal.lines.clear();
  engine.reset();
  // Destroying the engine closes audio a second time, so a backend must accept CloseAudio more
  // than once. The SDK is already gone by then, and the backend ends last.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"close audio", "backend gone"}));
}

TEST_F(BackendSeam, ServiceTasksRunInTheStepThatReachesThemInDueOrder) {
  Make();
  std::vector<std::string> ran;
  platform::services::ServiceWorker a("a"), b("b");
  a.Post(0.3, [&] { ran.push_back("a 0.3"); });
  b.Post(0.2, [&] {
    ran.push_back("b 0.2");
    // Timed from its own due time, not from the step that ran it.
    b.Post(0.1, [&] { ran.push_back("b 0.2+0.1"); });
  });
  a.Post(0.0, [&] { ran.push_back("a 0"); });
  engine->RunFrame();  // to 0.25
  // The frame reaches 0.25, which covers the tasks due at 0 and 0.2 in due order, not in the order
  // of posting. The follow-up falls due at 0.2 + 0.1 = 0.3 and has to wait for the second frame.
  EXPECT_EQ(ran, (std::vector<std::string>{"a 0", "b 0.2"}));
  EXPECT_EQ(a.Pending(), 1u);
  engine->RunFrame();  // to 0.375
  EXPECT_EQ(ran, (std::vector<std::string>{"a 0", "b 0.2", "a 0.3", "b 0.2+0.1"}));
  // Posted at 0.375, so it would be due at 1.375. The two frames after Stop last 0.5 s each and
  // reach exactly that time, so the task would run if Stop had not dropped it.
  a.Post(1.0, [&] { ran.push_back("dropped"); });
  a.Stop();
  engine->RunFrame();
  engine->RunFrame();
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_EQ(a.Pending(), 0u);
}

TEST(FindFont, BothFontsShipWithTheAssets) {
  // The game opens no system font: what FindFont names must be in the shipped assets.
  for (const bool bold : {false, true}) {
    const fs::path font = platform::FindFont(LC_ASSET_ROOT, bold);
    EXPECT_TRUE(fs::is_regular_file(font)) << font;
    // A size floor as well as an existence check, so that an empty or placeholder file does not
    // pass for a font.
    EXPECT_GT(fs::file_size(font), 100000u) << font;
  }
}

}  // namespace
