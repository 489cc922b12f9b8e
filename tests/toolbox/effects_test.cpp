// The counting-text effect and pooled particle bursts on the stepped game clock.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/ui.h"
#include "resources/MyParticle.h"
#include "resources/SimplePool.h"
#include "resources/UltilEffect.h"
#include "util/UltilsFuntion.h"
#include "support/test_dir.h"

using namespace VantorFramework;
namespace fs = std::filesystem;

namespace {

struct Host : platform::Component {};

// Checks the arithmetic without a clock: StepCount says how many values come before the target,
// and StepValue works out the one at a given index. The target is never part of the list, so 0 to
// 1000 in 20 steps ends at 950.
TEST(CountingText, StepsAndRounding) {
  struct Case {
    int start, target, limit;
    std::vector<int> shown;
  };
  std::vector<int> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(50 * i);
  // The count is the smaller of the distance and the limit: 0 to 5 with limit 10 gives 5 steps,
  // not 10. Equal ends, a falling range and a zero or negative limit give no steps. Halves round
  // to the even neighbour, which is why 2.5 goes down and 3.5 goes up.
  const std::vector<Case> cases = {
      {0, 1000, 20, twenty}, {0, 5, 10, {0, 1, 2, 3, 4}},
      {0, 5, 2, {0, 2}},  // 2.5 shows 2
      {1, 6, 2, {1, 4}},  // 3.5 shows 4
      {5, 5, 10, {}},        {10, 0, 5, {}},
      {0, 10, 0, {}},        {0, 10, -3, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> shown;
    const long long steps = UltilEffect::StepCount(c.start, c.target, c.limit);
    for (long long i = 0; i < steps; ++i) shown.push_back(UltilEffect::StepValue(c.start, c.target, steps, i));
    EXPECT_EQ(shown, c.shown) << c.start << ".." << c.target;
  }
}

// Every step was once worked out in advance: 1e8 steps cost 400 MB before the first showed.
TEST(CountingText, AHugeCountHoldsNoListOfItsSteps) {
  platform::Engine engine;
  auto& host = engine.world().CreateObject("host").AddComponent<Host>();
  UltilEffect effect(nullptr, &host);
  std::string last;
  auto heap = [] {
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small blocks and mapped large ones
  };
  const size_t before = heap();
  // With the limit equal to the distance there are 100000000 steps over 10 seconds, so a stored
  // list of ints would far exceed the 1 MiB of growth allowed below.
  auto handle = effect.EffectIncreaseText([&](const std::string& t) { last = t; }, 0, 100000000, 10.f, 100000000, "{0}");
  engine.Step(0.05);
  EXPECT_LT(heap(), before + (size_t{1} << 20));
  EXPECT_NE(last, "");
  // The routine's callback writes to last, which is destroyed before the engine, so the routine is
  // stopped while the string still exists.
  platform::StopRoutine(handle);
}

TEST(CountingText, CompositeFormatting) {
  struct Case {
    std::string format;
    int value;
    std::string text;
  };
  // Doubled braces stand for literal ones, so "{{{0}}}" reads as an open brace, the value and a
  // close brace. D pads the digits and leaves the sign out of the width, giving -05 for D2; N
  // groups thousands and takes the number of decimals after it.
  const std::vector<Case> cases = {
      {"{0}", 42, "42"},
      {"Gold: {0:N0}", 1234567, "Gold: 1,234,567"},
      {"{0:D4}", 42, "0042"},
      {"{0:d2}", -5, "-05"},
      {"{{{0}}}", 7, "{7}"},
      {"x{0}y{0}", 3, "x3y3"},
      {"{0:N2}", 1000, "1,000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(UltilEffect::FormatValue(c.format, c.value), c.text) << c.format;
  // In order: an index other than 0, an unknown format letter, a brace left open, a close brace
  // with no partner, and a width that is not a number.
  for (const char* bad : {"{1}", "{0:X}", "{0", "0}", "{0:Dx}"})
    EXPECT_THROW(UltilEffect::FormatValue(bad, 1), std::invalid_argument) << bad;
}

TEST(CountingText, CountsOnTheGameClockAndEndsOnTheTarget) {
  platform::Engine engine;
  auto& host = engine.world().CreateObject("host").AddComponent<Host>();
  auto& label = engine.world().CreateObject("label").AddComponent<platform::Text>();
  UltilEffect effect(nullptr, &host);
  std::vector<std::string> shown;
  int ticks = 0;
  // Repeats of the text just shown are dropped, so the size of the list depends on the distinct
  // values and not on how many frames the engine ran.
  effect.EffectIncreaseText(
      [&](const std::string& t) {
        if (shown.empty() || shown.back() != t) shown.push_back(t);
      },
      0, 1000, 2.f, 20, "{0} pts", [&] { ++ticks; });
  auto handle = effect.EffectIncreaseText(label, 0, 5, 1.f, 10, "{0}");
  EXPECT_EQ(label.text, "0") << "the start value shows at once";
  // 50 frames of 0.05 s make 2.5 s, past the end of both the 2 s and the 1 s count.
  for (int i = 0; i < 50; ++i) engine.Step(0.05);
  // Twenty steps from 0 to 950 plus the closing 1000 make 21 entries.
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown[1], "50 pts");
  EXPECT_EQ(shown.back(), "1000 pts");
  EXPECT_EQ(ticks, 20) << "no tick for the final value";
  EXPECT_EQ(label.text, "5");
  EXPECT_FALSE(platform::IsRoutineRunning(handle));
  // A bad format is refused by the call itself, before a frame has run.
  EXPECT_THROW(effect.EffectIncreaseText(label, 0, 5, 1.f, 10, "{1}"), std::invalid_argument);
}

// Builds an emitter at (3, 4) with a disc of radius 1 that spawns a prefab loaded from a JSON file
// in the test's own folder. The emitter's own ParticleSystem does not play on awake, so what the
// tests see comes from MySpawnParticle.
class BurstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetQuiet(true);
    root_ = lc_test::FreshTestDir("lc-burst");
    platform::Resources::SetRoot(root_);
    // Each test writes its prefabs into a new root, so entries cached under the same names by an
    // earlier test must not be served.
    platform::Resources::ClearCache();
    platform::RegisterRenderComponents();
    // The prefab names its components by string, so the types have to be registered before
    // LoadPrefab runs.
    platform::ComponentRegistry::Instance().Register<MyParticle>("MyParticle");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when it is loaded below.
    std::ofstream(root_ / "Spark.json") << R"({"name": "Spark", "components": [
      {"type": "MyParticle", "minSpeed": 1, "maxSpeed": 2},
      {"type": "ParticleSystem", "startLifetime": 1.5, "playOnAwake": false}]})";
    spark_ = platform::Resources::LoadPrefab("Spark");
    ASSERT_NE(spark_, nullptr);
    auto& emitter = engine_.world().CreateObject("Emitter");
    emitter.transform().localPosition = {3, 4, 0};
    auto& ps = emitter.AddComponent<platform::ParticleSystem>();
    ps.shapeRadius = 1;
    ps.playOnAwake = false;
    engine_.world().CreateObject("SpawnPoint", &emitter.transform());
    spawner_ = &emitter.AddComponent<MySpawnParticle>();
    spawner_->particlePrefab = spark_;
  }
  void TearDown() override {
    // The pool is static while its objects belong to engine_'s world, so it is emptied here,
    // before the engine member is destroyed.
    SimplePool::Reset();
    fs::remove_all(root_);
  }
  // Finds spawned copies by the " (" after the prefab's name. Particles waiting in the pool are
  // still roots and are counted too, so the result is the number ever created, not the number in
  // flight.
  std::vector<platform::GameObject*> Sparks() {
    std::vector<platform::GameObject*> out;
    for (auto* go : engine_.world().Roots())
      if (go->name().starts_with("Spark (")) out.push_back(go);
    return out;
  }

  platform::Engine engine_;
  fs::path root_;
  platform::PrefabPtr spark_;
  MySpawnParticle* spawner_ = nullptr;
};

TEST_F(BurstTest, AOneShotBurstSpawnsItsCountOverASecondInsideTheDisc) {
  // Equal bounds take the chance out of the particle count.
  spawner_->minEmision = 4;
  spawner_->maxEmision = 4;
  spawner_->Play(0);
  EXPECT_TRUE(spawner_->isPlaying);
  ASSERT_EQ(Sparks().size(), 1u) << "the first particle comes at once";
  const auto first = Sparks()[0]->transform().position();
  EXPECT_LE((first - platform::Vec3(3, 4, 0)).Length(), 1.0001f);
  for (int i = 0; i < 5; ++i) engine_.Step(0.1);
  const auto flown = Sparks()[0]->transform().position() - first;
  EXPECT_GT(flown.x, 0.f) << "flies ahead along its x axis";
  EXPECT_LT(flown.x, 10.f);
  EXPECT_NEAR(flown.y, 0, 1e-4);
  // This brings the clock to 3 s. The last spawn comes within the first second and lives 1.5 s, so
  // it is back in the pool by about 2.5 s; the first is still alive when the last appears, which
  // forces four separate objects.
  for (int i = 0; i < 25; ++i) engine_.Step(0.1);
  EXPECT_EQ(Sparks().size(), 4u) << "all four lived at once, so none was reused";
  EXPECT_FALSE(spawner_->isPlaying);
  EXPECT_EQ(SimplePool::Find(spark_)->WaitingCount(), 4u) << "each particle went back after its lifetime";
}

TEST_F(BurstTest, AParticleOfSpeedZeroStaysWhereItWasSpawned) {
  // Unlike Spark, this prefab gives no speeds, so the component keeps its default ones.
  std::ofstream(root_ / "Still.json") << R"({"name": "Still", "components": [
      {"type": "MyParticle"},
      {"type": "ParticleSystem", "startLifetime": 1.5, "playOnAwake": false}]})";
  spawner_->particlePrefab = platform::Resources::LoadPrefab("Still");
  spawner_->minEmision = spawner_->maxEmision = 1;
  spawner_->Play(0);
  platform::GameObject* still = nullptr;
  for (auto* go : engine_.world().Roots())
    if (go->name().starts_with("Still (")) still = go;
  ASSERT_NE(still, nullptr);
  const auto at = still->transform().position();
  for (int i = 0; i < 5; ++i) engine_.Step(0.1);
  EXPECT_EQ(still->transform().position(), at);
}

TEST_F(BurstTest, StopEndsTheBurstAndALoopKeepsSpawning) {
  spawner_->minEmision = 10;
  spawner_->maxEmision = 11;
  spawner_->Play(0);
  // Stops 0.3 s into a burst that would spread over a second; the further second of frames below
  // would reveal any late spawn.
  for (int i = 0; i < 3; ++i) engine_.Step(0.1);
  spawner_->Stop();
  EXPECT_FALSE(spawner_->isPlaying);
  const size_t stopped = Sparks().size();
  for (int i = 0; i < 10; ++i) engine_.Step(0.1);
  EXPECT_EQ(Sparks().size(), stopped);

  spawner_->isLoop = true;
  spawner_->Play(0.25f);
  for (int i = 0; i < 40; ++i) engine_.Step(0.1);
  EXPECT_TRUE(spawner_->isPlaying);
  EXPECT_GE(Sparks().size(), 2u) << "a looping emitter reuses pooled particles";
  // Deactivating the object must end a loop that would otherwise go on without limit.
  spawner_->gameObject().SetActive(false);
  EXPECT_FALSE(spawner_->isPlaying);
}

}  // namespace
